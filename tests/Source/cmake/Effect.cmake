# Tests of the effect object and of the VST deliverable.
set(_qv_effect_tests ${CMAKE_CURRENT_SOURCE_DIR}/Effect)

qv_add_test(test_effect
  SOURCES ${_qv_effect_tests}/EffectTest.cpp
  LIBS qv_core)

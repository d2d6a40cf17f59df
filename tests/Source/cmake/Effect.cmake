# Tests of the effect object and of the VST deliverable.
set(_qv_effect_tests ${CMAKE_CURRENT_SOURCE_DIR}/Effect)

qv_add_test(test_effect
  SOURCES ${_qv_effect_tests}/EffectTest.cpp
  LIBS qv_core)

# The deliverable, loaded with dlopen through its exported entry only.
find_package(Boost REQUIRED COMPONENTS filesystem)
qv_add_test(test_vst_deliverable
  SOURCES ${_qv_effect_tests}/VstDeliverableTest.cpp
  LIBS Boost::filesystem ${CMAKE_DL_LIBS})
target_include_directories(test_vst_deliverable PRIVATE ${PROJECT_SOURCE_DIR}/platform/vst)
target_compile_definitions(test_vst_deliverable PRIVATE "QV_VST_MODULE_PATH=\"$<TARGET_FILE:QVR_VST>\"")
add_dependencies(test_vst_deliverable QVR_VST)

# Its dynamic symbol table exports the entry and nothing else.
qv_add_exports_test(test_vst_exports QVR_VST VSTPluginMain main main_macho)

# The effect under load from several threads; the region functions are
# wrapped so that the test sees which region each audio-thread enter meets.
qv_add_test(test_effect_stress
  SOURCES ${_qv_effect_tests}/EffectStressTest.cpp
  LIBS qv_core
  LABELS concurrency)
target_link_options(test_effect_stress PRIVATE
  -Wl,--wrap=_Z21MPEnterCriticalRegionP24OpaqueMPCriticalRegionIDi
  -Wl,--wrap=_Z22MPCreateCriticalRegionPP24OpaqueMPCriticalRegionID)

# The hand-over of values to the audio thread, with real engines.
qv_add_test(test_effect_handover
  SOURCES ${_qv_effect_tests}/HandOverTest.cpp
  LIBS qv_core
  LABELS concurrency)

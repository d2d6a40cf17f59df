qv_add_test(test_dsp_stereo_mod_delay SOURCES ${CMAKE_CURRENT_LIST_DIR}/StereoModDelayTest.cpp LIBS qv_engine)
qv_add_test(test_dsp_fast_sin_concurrency SOURCES ${CMAKE_CURRENT_LIST_DIR}/FastSinConcurrencyTest.cpp
  LIBS qv_engine LABELS concurrency)

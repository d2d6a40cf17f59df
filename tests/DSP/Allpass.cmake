qv_add_test(test_dsp_allpass_delay SOURCES ${CMAKE_CURRENT_LIST_DIR}/AllpassDelayTest.cpp LIBS qv_engine)

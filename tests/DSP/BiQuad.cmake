qv_add_test(test_dsp_biquad SOURCES ${CMAKE_CURRENT_LIST_DIR}/BiQuadTest.cpp LIBS qv_engine)

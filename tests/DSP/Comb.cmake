qv_add_test(test_dsp_comb SOURCES ${CMAKE_CURRENT_LIST_DIR}/CombTest.cpp LIBS qv_engine)

qv_add_test(test_dsp_sample_rate_convert SOURCES ${CMAKE_CURRENT_LIST_DIR}/SampleRateConvertTest.cpp LIBS qv_engine)

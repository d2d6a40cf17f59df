qv_add_test(test_dsp_units_realtime SOURCES ${CMAKE_CURRENT_LIST_DIR}/UnitsRealtimeTest.cpp LIBS qv_engine)

qv_add_test(test_reverb_factory SOURCES ${CMAKE_CURRENT_LIST_DIR}/ReverbBaseTest.cpp LIBS qv_engine)

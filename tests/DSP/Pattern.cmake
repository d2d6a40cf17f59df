qv_add_test(test_pattern SOURCES ${CMAKE_CURRENT_LIST_DIR}/PatternTest.cpp LIBS qv_engine)

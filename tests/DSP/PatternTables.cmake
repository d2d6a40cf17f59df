qv_add_test(test_pattern_tables SOURCES ${CMAKE_CURRENT_LIST_DIR}/PatternTablesTest.cpp LIBS qv_engine)

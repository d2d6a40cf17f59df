qv_add_test(test_fast_paths SOURCES ${CMAKE_CURRENT_LIST_DIR}/FastPathsTest.cpp LIBS qv_engine qv_reference_engine)

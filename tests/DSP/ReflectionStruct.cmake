qv_add_test(test_reflection_struct SOURCES ${CMAKE_CURRENT_LIST_DIR}/ReflectionStructTest.cpp LIBS qv_engine)

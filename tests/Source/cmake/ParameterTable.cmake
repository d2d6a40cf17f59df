# The product's parameter table and its starting programs.
qv_add_test(test_parameter_table
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ParameterTable/ParameterTableTest.cpp
  LIBS qv_core)
qv_add_test(test_parameter_table_threads
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ParameterTable/ProgramCopyThreadsTest.cpp
  LIBS qv_core
  LABELS concurrency)

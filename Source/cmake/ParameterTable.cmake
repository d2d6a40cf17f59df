# The product's parameter table, display callbacks and starting programs.
target_sources(qv_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/ParameterTable.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ParameterNames.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/DisplayModuleFunctions.cpp)
target_link_libraries(qv_core PUBLIC qv_parameter)

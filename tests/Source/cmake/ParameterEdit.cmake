# The parameter-entry panel in the editor of an effect, on the headless back end.
qv_add_test(test_parameter_edit
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Editor/CParameterEditTest.cpp
  LIBS qv_controls qv_editor)
target_include_directories(test_parameter_edit PRIVATE
  ${PROJECT_SOURCE_DIR}/tests/platform/gui
  ${CMAKE_CURRENT_SOURCE_DIR}/Effect)

# The parameter-entry panel in the editor of an effect, on the headless back end.
qv_add_test(test_parameter_edit
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Editor/CParameterEditTest.cpp
  LIBS qv_editor)
target_include_directories(test_parameter_edit PRIVATE
  ${PROJECT_SOURCE_DIR}/tests/platform/gui
  ${CMAKE_CURRENT_SOURCE_DIR}/Effect)

# Host automation on another thread reaches the panel on the window's thread.
qv_add_test(test_parameter_edit_concurrency
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Editor/CParameterEditConcurrencyTest.cpp
  LIBS qv_editor
  LABELS concurrency)
target_include_directories(test_parameter_edit_concurrency PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Effect)

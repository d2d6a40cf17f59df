# The editor's main page, dispatch, refresh, info panel, idle step and wheel
# on the headless back end; QV_MAINPAGE_PNG_DIR=FOLDER keeps the rendered page.
qv_add_test(test_editor_main_page
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Editor/NRVEditorMainPageTest.cpp
  LIBS qv_editor qv_core)
target_include_directories(test_editor_main_page PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/Effect ${CMAKE_CURRENT_SOURCE_DIR}/Editor)

qv_add_test(test_editor_concurrency
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Editor/NRVEditorConcurrencyTest.cpp
  LIBS qv_editor qv_core
  LABELS concurrency)

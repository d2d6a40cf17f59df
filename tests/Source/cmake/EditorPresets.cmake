# The editor's presets and preference dialogs through its window on the
# headless back end.
qv_add_test(test_editor_presets
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Editor/NRVEditorPresetsTest.cpp
  LIBS qv_editor qv_menus)
target_include_directories(test_editor_presets PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/Services ${CMAKE_CURRENT_SOURCE_DIR}/Menus)

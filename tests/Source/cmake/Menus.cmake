# Tests of the preset-folder walker, the file menu and the preset menu over
# temporary preset folders, driven through the headless back end's scripted
# menu choices.
set(_qv_menu_tests ${CMAKE_CURRENT_SOURCE_DIR}/Menus)

qv_add_test(test_preset_walker
  SOURCES ${_qv_menu_tests}/DirectoryIteratorTest.cpp
  LIBS qv_menus)

qv_add_test(test_preset_file_name
  SOURCES ${_qv_menu_tests}/PresetFileNameTest.cpp
  LIBS qv_menus)

qv_add_test(test_preset_menus
  SOURCES ${_qv_menu_tests}/FileOptionMenuTest.cpp ${_qv_menu_tests}/PresetOptionMenuTest.cpp
  LIBS qv_menus)
target_include_directories(test_preset_menus PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform/gui)

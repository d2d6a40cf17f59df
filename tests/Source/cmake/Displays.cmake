# Tests of the frequency display and the reverb display, each in a small
# headless frame of its own.
set(_qv_display_tests ${CMAKE_CURRENT_SOURCE_DIR}/Displays)
qv_add_test(test_displays
  SOURCES ${_qv_display_tests}/FreqDisplayTest.cpp ${_qv_display_tests}/ReverbDisplayTest.cpp
  LIBS qv_displays qv_editor qv_core)
target_include_directories(test_displays PRIVATE ${_qv_display_tests})

# The jog wheel on a headless frame.
qv_add_test(test_wheel
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Controls/CWheelTest.cpp
  LIBS qv_control_wheel)
target_include_directories(test_wheel PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform/gui)

# The jog-wheel control of the parameter-entry panel.
add_library(qv_control_wheel STATIC ${CMAKE_CURRENT_SOURCE_DIR}/Controls/CWheel.cpp)
target_include_directories(qv_control_wheel PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/Controls)
target_link_libraries(qv_control_wheel PUBLIC qv_platform_gui)

# Tests of the product's controls: knobs, sliders, the range slider, the
# multi-handle fader and the level meter, each in a small headless frame.
# Setting QV_CONTROLS_PNG_DIR keeps the rendered frames as PNG files.
set(_qv_control_tests ${CMAKE_CURRENT_SOURCE_DIR}/Controls)

qv_add_test(test_controls
  SOURCES
    ${_qv_control_tests}/EditPairingTest.cpp
    ${_qv_control_tests}/FaderTest.cpp
    ${_qv_control_tests}/KnobTest.cpp
    ${_qv_control_tests}/LevelMeterTest.cpp
    ${_qv_control_tests}/RangeSliderTest.cpp
    ${_qv_control_tests}/SliderTest.cpp
  LIBS qv_editor)
target_include_directories(test_controls PRIVATE ${_qv_control_tests})

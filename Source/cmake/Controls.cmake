# The product's controls: knobs, sliders, the range slider, the multi-handle
# fader and the level meter (other controls of this folder bring their own
# fragments).
set(_qv_controls ${CMAKE_CURRENT_SOURCE_DIR}/Controls)
add_library(qv_controls STATIC
  ${_qv_controls}/CHorizontalRangeSliderEx.cpp
  ${_qv_controls}/CHorizontalSliderEx.cpp
  ${_qv_controls}/CKnobEx.cpp
  ${_qv_controls}/CMultiHandleFader.cpp
  ${_qv_controls}/CVuMeterAnim.cpp)
target_include_directories(qv_controls PUBLIC ${_qv_controls})
target_link_libraries(qv_controls PUBLIC qv_controls_base qv_parameter)

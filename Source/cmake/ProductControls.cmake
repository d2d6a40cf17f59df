# The product's knobs, sliders, range slider, multi-handle fader and level
# meter (Controls/, built into qv_editor with the editor's other controls)
# stand on the multi-value base of QVCore/Controls and the text-cut helper of
# the parameter framework.
target_link_libraries(qv_editor PUBLIC qv_controls_base qv_parameter)

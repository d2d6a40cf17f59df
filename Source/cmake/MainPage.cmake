# The editor's main page, its dispatch, refresh, info panel, idle step and
# wheel stepping (in Editor/, built into qv_editor) draw on the two displays.
target_link_libraries(qv_editor PUBLIC qv_displays)

# The parameter-entry panel (Editor/CParameterEdit.cpp, built into qv_editor)
# stands on the floating-window base of QVCore/Controls.
target_link_libraries(qv_editor PUBLIC qv_auxwindow)

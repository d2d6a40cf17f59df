# Subsystem 3, the editor: the editor object with its frame, pages, text
# field and scaling policies (Editor/), the product's labels and buttons
# (Controls/) and the images the editor draws (Images/).
#
# qv_editor and qv_core need each other (the effect makes its editor, the
# editor drives its effect); both are static, and CMake repeats them on the
# link line. The Audio Unit deliverable links qv_editor_form_au, whose answer
# to GetEditorDeliverable takes the place of the library's VST default.
file(GLOB _qv_editor_sources CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/Editor/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Controls/*.cpp)
list(REMOVE_ITEM _qv_editor_sources ${CMAKE_CURRENT_SOURCE_DIR}/Editor/EditorDeliverableAU.cpp)
list(SORT _qv_editor_sources)

add_library(qv_editor STATIC
  ${_qv_editor_sources}
  ${CMAKE_CURRENT_SOURCE_DIR}/Images/EditorImages.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Images/CompiledImagesNone.cpp)
target_include_directories(qv_editor PUBLIC
  ${CMAKE_CURRENT_SOURCE_DIR}/Editor
  ${CMAKE_CURRENT_SOURCE_DIR}/Controls
  ${CMAKE_CURRENT_SOURCE_DIR}/Images)
target_link_libraries(qv_editor PUBLIC qv_core qv_platform_gui_vst Boost::filesystem)
target_link_libraries(qv_core PUBLIC qv_editor)

add_library(qv_editor_form_au OBJECT ${CMAKE_CURRENT_SOURCE_DIR}/Editor/EditorDeliverableAU.cpp)
target_link_libraries(qv_editor_form_au PUBLIC qv_editor)
if(TARGET QVR_AU)
  target_link_libraries(QVR_AU PRIVATE qv_editor_form_au)
endif()

# Tests of the editor, its pages and its controls, on the toolkit's headless
# back end. test_editor is the VST deliverable's editor, test_editor_au the
# Audio Unit deliverable's (the same setup-page tests with the AU form).
set(_qv_editor_tests ${CMAKE_CURRENT_SOURCE_DIR}/Editor)

qv_add_test(test_editor
  SOURCES ${_qv_editor_tests}/EditorLifecycleTest.cpp ${_qv_editor_tests}/SetupPageTest.cpp
          ${_qv_editor_tests}/EditorPartsTest.cpp
  LIBS qv_editor qv_core)
target_compile_definitions(test_editor PRIVATE "QV_TEST_VERSION=\"${QV_VERSION_STRING}\"")

qv_add_test(test_editor_au
  SOURCES ${_qv_editor_tests}/SetupPageTest.cpp
  LIBS qv_editor_form_au qv_editor qv_core)
target_compile_definitions(test_editor_au PRIVATE QV_TEST_AU_FORM "QV_TEST_VERSION=\"${QV_VERSION_STRING}\"")

qv_add_test(test_editor_controls
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Controls/LabelsAndButtonsTest.cpp
  LIBS qv_editor qv_core)

qv_add_test(test_editor_images
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Images/EditorImagesTest.cpp
  LIBS qv_editor qv_core)

# Texts drawn into the images against what the editor holds (the address
# the link opens, the room-type names), with the generator's own drawing.
qv_add_test(test_editor_drawn_texts
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Images/LinkImageTest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/Images/RoomTypePictureTest.cpp
  LIBS qv_editor qv_core qv_imagegen_draw)
target_include_directories(test_editor_drawn_texts PRIVATE ${_qv_editor_tests})
target_compile_definitions(test_editor_drawn_texts PRIVATE
  "QV_EDITOR_IMAGE_DIR=\"${QV_EDITOR_IMAGE_DIR}\""
  "QV_GUI_FONT_FILE=\"${QV_GUI_FONT_FILE}\""
  "QV_IMAGEGEN_BOLD_FONT=\"${QV_IMAGEGEN_BOLD_FONT}\"")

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

# The image generator runs at build time: it writes every image as a PNG file
# into editor-images/ of the build tree (the folder gui_demo and the tests
# read, and a developer may point QV_EDITOR_IMAGES at a copy to try changes)
# and the same bytes as a source compiled into qv_editor.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QV_IMAGEGEN_CAIRO REQUIRED IMPORTED_TARGET GLOBAL cairo cairo-ft freetype2)
find_file(QV_IMAGEGEN_BOLD_FONT DejaVuSans-Bold.ttf
  PATHS /usr/share/fonts/truetype/dejavu /usr/share/fonts/dejavu /usr/local/share/fonts
  NO_DEFAULT_PATH)
if(NOT QV_IMAGEGEN_BOLD_FONT)
  message(FATAL_ERROR "DejaVuSans-Bold.ttf not found (Debian package fonts-dejavu-core)")
endif()
# qv_imagegen_draw is the drawing (the tests compare drawn texts with it);
# the room-type pictures carry the parameter table's room-type names, which
# the generator takes from ParameterNames.cpp.
file(GLOB _qv_imagegen_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Images/Generator/*.cpp)
list(REMOVE_ITEM _qv_imagegen_sources ${CMAKE_CURRENT_SOURCE_DIR}/Images/Generator/ImageGen.cpp)
list(SORT _qv_imagegen_sources)
add_library(qv_imagegen_draw STATIC ${_qv_imagegen_sources})
target_include_directories(qv_imagegen_draw PUBLIC
  ${CMAKE_CURRENT_SOURCE_DIR}/Images/Generator ${CMAKE_CURRENT_SOURCE_DIR}/Images ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(qv_imagegen_draw PUBLIC PkgConfig::QV_IMAGEGEN_CAIRO)
add_executable(qv_imagegen ${CMAKE_CURRENT_SOURCE_DIR}/Images/Generator/ImageGen.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ParameterNames.cpp)
target_link_libraries(qv_imagegen PRIVATE qv_imagegen_draw)

# The product's web address: the setup page's link opens it and shows it
# without its scheme (the generator draws that text), so one setting gives
# both; the text must fit the link (145 pixels: about 25 characters). It is
# compiled into the editor as a C string and handed to the opener as one
# argument: only the characters of a URL are taken.
set(QV_PRODUCT_WEB_ADDRESS "https://www.quenvale.example" CACHE STRING
  "The product's web address, opened and shown by the setup page's link")
if(NOT QV_PRODUCT_WEB_ADDRESS MATCHES "^https?://[A-Za-z0-9._~:/?#@!$&'()*+,;=%-]+$")
  message(FATAL_ERROR "QV_PRODUCT_WEB_ADDRESS must be an http or https URL of URL characters only: ${QV_PRODUCT_WEB_ADDRESS}")
endif()

set(QV_EDITOR_IMAGE_DIR ${PROJECT_BINARY_DIR}/editor-images CACHE INTERNAL "The generated editor images")
set(_qv_compiled_images ${CMAKE_CURRENT_BINARY_DIR}/CompiledEditorImages.cpp)
add_custom_command(OUTPUT ${_qv_compiled_images}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QV_EDITOR_IMAGE_DIR}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:qv_imagegen> ${QV_EDITOR_IMAGE_DIR} ${QV_GUI_FONT_FILE} ${QV_IMAGEGEN_BOLD_FONT}
          ${QV_PRODUCT_WEB_ADDRESS} ${_qv_compiled_images}
  DEPENDS qv_imagegen
  COMMENT "Drawing the editor's images"
  VERBATIM)

add_library(qv_editor STATIC
  ${_qv_editor_sources}
  ${CMAKE_CURRENT_SOURCE_DIR}/Images/EditorImages.cpp
  ${_qv_compiled_images})
target_include_directories(qv_editor PUBLIC
  ${CMAKE_CURRENT_SOURCE_DIR}/Editor
  ${CMAKE_CURRENT_SOURCE_DIR}/Controls
  ${CMAKE_CURRENT_SOURCE_DIR}/Images)
target_link_libraries(qv_editor PUBLIC qv_core qv_platform_gui_vst qv_controls_base Boost::filesystem)
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/Editor/NRVEditorDispatch.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "QV_PRODUCT_WEB_ADDRESS=\"${QV_PRODUCT_WEB_ADDRESS}\"")
target_link_libraries(qv_core PUBLIC qv_editor)

add_library(qv_editor_form_au OBJECT ${CMAKE_CURRENT_SOURCE_DIR}/Editor/EditorDeliverableAU.cpp)
target_link_libraries(qv_editor_form_au PUBLIC qv_editor)
if(TARGET QVR_AU)
  target_link_libraries(QVR_AU PRIVATE qv_editor_form_au)
endif()

# The Audio Unit adapter and the Audio Unit deliverable QVR_AU.
#
# qv_au_adapter: QVReverbAU on the Audio Unit base layer, over the effect
# core, with its view and view factory (QVRAUCocoaView) and the toolkit's
# platform on the base layer's main run loop (QVRAUToolkitPlatform, which the
# deliverable's entry installs); linked into the deliverable and into the
# adapter's own tests.
#
# QVR_AU: a loadable module laid out as a bundle folder
#   <build>/au/QVR_AU.component/Contents/Info.plist
#   <build>/au/QVR_AU.component/Contents/x86_64-linux/QVR_AU.so
#   <build>/au/QVR_AU.component/Contents/Resources/
# with its own copy of the engine and the effect core, linked statically. It
# exports QVReverbAUEntry and VSTGUIAUViewEntry and nothing else (hidden
# visibility, a version script, and --exclude-libs for the static libraries).

# The component description of the bundle (not the adapter's business).
set(QV_AU_TYPE "aufx")
set(QV_AU_SUBTYPE "QVRb")
set(QV_AU_MANUFACTURER "Qnvl")
set(QV_AU_VERSION_HEX "0x00160015")
math(EXPR QV_AU_VERSION_NUMBER "${QV_AU_VERSION_HEX}" OUTPUT_FORMAT DECIMAL)
# Per-build class-name suffix of the view classes: the bundle identifier
# without its dots, then the Audio Unit version.
string(REPLACE "." "" _qv_au_identifier_plain "${QV_BUNDLE_IDENTIFIER}")
set(QV_AU_CLASS_SUFFIX "${_qv_au_identifier_plain}${QV_AU_VERSION_HEX}" CACHE INTERNAL "The view classes' name suffix")

add_library(qv_au_adapter STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/AU/QVRAUCocoaView.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/AU/QVRAUDialogs.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/AU/QVRAUToolkitPlatform.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/AU/QVReverbAU.cpp)
target_include_directories(qv_au_adapter PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/AU)
target_link_libraries(qv_au_adapter PUBLIC qv_core qv_platform_au)
target_compile_definitions(qv_au_adapter PUBLIC
  "QV_BUNDLE_IDENTIFIER=\"${QV_BUNDLE_IDENTIFIER}\""
  "QV_AU_CLASS_SUFFIX=\"${QV_AU_CLASS_SUFFIX}\"")

set(QV_AU_BUNDLE_DIR ${PROJECT_BINARY_DIR}/au/QVR_AU.component)
set(QV_AU_EXECUTABLE "QVR_AU.so")
file(MAKE_DIRECTORY ${QV_AU_BUNDLE_DIR}/Contents/Resources)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/AU/Info.plist.in ${QV_AU_BUNDLE_DIR}/Contents/Info.plist @ONLY)

add_library(QVR_AU MODULE ${CMAKE_CURRENT_SOURCE_DIR}/AU/QVReverbAUEntry.cpp)
target_link_libraries(QVR_AU PRIVATE qv_au_adapter qv_core qv_platform_cf)
set_target_properties(QVR_AU PROPERTIES
  PREFIX ""
  SUFFIX ".so"
  OUTPUT_NAME "QVR_AU"
  LIBRARY_OUTPUT_DIRECTORY ${QV_AU_BUNDLE_DIR}/Contents/x86_64-linux)
qv_seal_deliverable(QVR_AU ${CMAKE_CURRENT_SOURCE_DIR}/cmake/QVR_AU.map)

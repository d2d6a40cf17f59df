# The VST deliverable QVR_VST: a loadable module with its own copy of the
# engine and the effect core, linked statically. It exports the plug-in entry
# (VSTPluginMain, main_macho and the legacy alias main) and nothing else: our
# code is built with hidden visibility, the version script makes every other
# symbol local, and --exclude-libs keeps the symbols of the static libraries
# out of the dynamic table, so no symbol merges with another copy loaded into
# the same host.
add_library(QVR_VST MODULE
  ${CMAKE_CURRENT_SOURCE_DIR}/VSTEntry.cpp
  $<TARGET_OBJECTS:qv_platform_vst_entry>)
# TinyXML goes in as a static copy as well, so that its global setting (the
# white-space condensing the preference store turns off) stays this module's
# own. Listed right after qv_core, the archive resolves every use before the
# shared library comes in, and --as-needed then drops that. (Debian's static
# Boost.Filesystem is not position-independent; Boost stays shared.)
target_link_libraries(QVR_VST PRIVATE qv_core)
if(QV_TINYXML_STATIC)
  target_link_libraries(QVR_VST PRIVATE ${QV_TINYXML_STATIC})
  target_link_options(QVR_VST PRIVATE -Wl,--as-needed)
endif()
set_target_properties(QVR_VST PROPERTIES
  PREFIX ""
  OUTPUT_NAME "QVR_VST"
  LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/vst
  LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/QVR_VST.map)
target_link_options(QVR_VST PRIVATE
  -Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/cmake/QVR_VST.map
  -Wl,--exclude-libs,ALL)
# Sanitizer runtimes live in the host executable; elsewhere every symbol must
# resolve inside the module or its shared libraries.
if(NOT QV_SANITIZE AND NOT QV_FUZZ)
  target_link_options(QVR_VST PRIVATE -Wl,--no-undefined)
endif()

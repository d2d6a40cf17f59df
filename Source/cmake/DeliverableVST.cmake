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
target_link_libraries(QVR_VST PRIVATE qv_core)
set_target_properties(QVR_VST PROPERTIES
  PREFIX ""
  OUTPUT_NAME "QVR_VST"
  LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/vst)
qv_seal_deliverable(QVR_VST ${CMAKE_CURRENT_SOURCE_DIR}/cmake/QVR_VST.map)

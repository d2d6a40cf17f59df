# The preset menus of the editor and the preset-folder walker: the folder
# listing they share, the file menu with its platform half on our toolkit,
# the preset menu. Linked into the editor.
find_package(Boost REQUIRED COMPONENTS filesystem)

add_library(qv_menus STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/Menus/PathContainsPath.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Menus/PresetFolderListing.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Menus/PresetFileName.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Menus/DirectoryIterator.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Menus/CFileOptionMenu.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Menus/CPresetOptionMenu.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/CFileOptionMenuPlatform/CFileOptionMenuLinux.cpp)
target_include_directories(qv_menus PUBLIC
  ${CMAKE_CURRENT_SOURCE_DIR}/Menus
  ${CMAKE_CURRENT_SOURCE_DIR}/CFileOptionMenuPlatform)
target_link_libraries(qv_menus PUBLIC qv_platform_gui qv_fxp qv_messagebox Boost::filesystem)

# The editor carries out the menus' choices (Editor/NRVEditorPresets.cpp).
if(TARGET qv_editor)
  target_link_libraries(qv_editor PUBLIC qv_menus)
endif()

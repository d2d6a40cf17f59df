# Installing and packaging.
#
#   cmake --install <build> [--prefix P]   (P is /usr/local unless given)
#     P/lib/lxvst/QVR_VST.so                     the VST 2.4 plug-in
#     P/share/Quenvale/Reverb/Presets/*.fxp      the factory presets
#   cpack -G DEB   (in the build folder)
#     quenvale-reverb_<version>_<arch>.deb, which installs the same under /usr.
#
# The share branch is where the preference store looks for the factory
# folder: the first instance that finds P/share/Quenvale/Reverb through
# $XDG_DATA_DIRS stores its Presets/ folder as "PresetPath". No seed
# "Preference.xml" is installed: without one the store starts from its own
# defaults, which is what a seed would hold.
#
# The Audio Unit bundle is not installed: Linux hosts load no Audio Units.

set(QV_INSTALL_PLUGIN_DIR "lib/lxvst" CACHE STRING "Where the VST plug-in goes, relative to the prefix")
# The data branch where the preference store looks for it under a data folder.
set(QV_INSTALL_DATA_DIR "share/Quenvale/Reverb")
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The factory presets, one per built-in program, written by the plug-in itself.
set(QV_FACTORY_PRESETS_DIR ${PROJECT_BINARY_DIR}/factory-presets)
set(_qv_presets_stamp ${PROJECT_BINARY_DIR}/factory-presets.stamp)
add_custom_command(OUTPUT ${_qv_presets_stamp}
  COMMAND ${CMAKE_COMMAND} -DQVRHOST=$<TARGET_FILE:qvrhost> -DPLUGIN=$<TARGET_FILE:QVR_VST>
          -DOUT=${QV_FACTORY_PRESETS_DIR} -DWORK=${PROJECT_BINARY_DIR}/factory-presets-work
          -DSTAMP=${_qv_presets_stamp} -P ${PROJECT_SOURCE_DIR}/cmake/WriteFactoryPresets.cmake
  DEPENDS qvrhost QVR_VST ${PROJECT_SOURCE_DIR}/cmake/WriteFactoryPresets.cmake
  COMMENT "Writing the factory presets"
  VERBATIM)
add_custom_target(qv_factory_presets ALL DEPENDS ${_qv_presets_stamp})

install(TARGETS QVR_VST
  LIBRARY DESTINATION ${QV_INSTALL_PLUGIN_DIR}
  PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(DIRECTORY ${QV_FACTORY_PRESETS_DIR}/
  DESTINATION ${QV_INSTALL_DATA_DIR}/Presets
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
  DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE
  FILES_MATCHING PATTERN "*.fxp")
# The folders of the plug-in and of its data are readable by every user, also
# when the install ran under a strict umask (which the folders made on the
# way to a destination keep).
set(_qv_own_folders "${QV_INSTALL_PLUGIN_DIR}" share/Quenvale ${QV_INSTALL_DATA_DIR} ${QV_INSTALL_DATA_DIR}/Presets)
install(CODE "
  foreach(folder IN ITEMS ${_qv_own_folders})
    file(CHMOD \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${folder}\" PERMISSIONS
         OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endforeach()")

# The Debian package: what `cmake --install --prefix /usr` installs, with the
# dependencies dpkg-shlibdeps finds for the libraries the plug-in links.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "quenvale-reverb")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quenvale")
set(CPACK_PACKAGE_CONTACT "Quenvale Reverb developers <reverb@quenvale.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quenvale Reverb, a stereo algorithmic reverb (VST 2.4 plug-in)")
set(CPACK_PACKAGE_DESCRIPTION
  "A stereo algorithmic reverb with early reflections drawn from 13 room types, a comb\n"
  "bank whose decay is set per frequency band, and an editor of its own. The plug-in\n"
  "goes to /usr/lib/lxvst, where the Linux VST hosts look, and its factory presets to\n"
  "/usr/share/Quenvale/Reverb/Presets.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.quenvale.example/reverb")
include(CPack)

# cmake -DQVRHOST=... -DPLUGIN=... -DOUT=... -DWORK=... -DSTAMP=... -P WriteFactoryPresets.cmake
#
# Writes the factory presets: every built-in program of the plug-in, saved by
# the host tool through the plug-in's own chunk into OUT as "<name>.fxp". The
# plug-in runs with preference and data folders of its own under WORK, so the
# build neither reads nor changes the settings of the user who builds, and no
# "autoload.fxp" of theirs finds its way into the presets.
foreach(var QVRHOST PLUGIN OUT WORK STAMP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "WriteFactoryPresets.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${OUT}" "${WORK}")
file(MAKE_DIRECTORY "${OUT}" "${WORK}/config" "${WORK}/data" "${WORK}/home")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY
          "XDG_CONFIG_HOME=${WORK}/config" "XDG_DATA_HOME=${WORK}/data" "XDG_DATA_DIRS=${WORK}/data"
          "HOME=${WORK}/home"
          "${QVRHOST}" --plugin "${PLUGIN}" --save-programs "${OUT}"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE written
  ERROR_VARIABLE errors)
file(REMOVE_RECURSE "${WORK}")
if(NOT result EQUAL 0)
  file(REMOVE_RECURSE "${OUT}")
  message(FATAL_ERROR "writing the factory presets failed (${result}):\n${written}${errors}")
endif()
file(GLOB presets "${OUT}/*.fxp")
if(NOT presets)
  message(FATAL_ERROR "the host tool wrote no factory preset into ${OUT}")
endif()
file(TOUCH "${STAMP}")

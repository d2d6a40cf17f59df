# Services of the effect core: the message catalogue and version text, the
# preference store and the path helper. Links the message box, the VST base,
# TinyXML and Boost.Filesystem.


target_sources(qv_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/QVRMessage.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/CPreference.cpp
  ${PROJECT_SOURCE_DIR}/QVCore/CBoostPathHelper.cpp)

# The version line shown to the user comes from the build's version setting.
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/QVRMessage.cpp
  APPEND PROPERTY COMPILE_DEFINITIONS "QV_VERSION_STRING=\"${QV_VERSION_STRING}\"")

target_link_libraries(qv_core PUBLIC
  qv_messagebox qv_platform_vst qv_platform_mp qv_platform_text qv_platform_file TinyXML::TinyXML Boost::filesystem)

# Services of the effect core: the message catalogue and version text, the
# preference store and the path helper. Links the message box, the VST base,
# TinyXML and Boost.Filesystem.

find_package(Boost REQUIRED COMPONENTS filesystem)

# TinyXML (Debian's libtinyxml-dev) has no CMake package. Its header turns
# TIXML_USE_STL on; every user of the library compiles with it as well.
if(NOT TARGET TinyXML::TinyXML)
  find_path(TINYXML_INCLUDE_DIR tinyxml.h REQUIRED)
  find_library(TINYXML_LIBRARY NAMES tinyxml REQUIRED)
  add_library(TinyXML::TinyXML UNKNOWN IMPORTED)
  set_target_properties(TinyXML::TinyXML PROPERTIES
    IMPORTED_LOCATION "${TINYXML_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${TINYXML_INCLUDE_DIR}"
    INTERFACE_COMPILE_DEFINITIONS TIXML_USE_STL)
endif()

target_sources(qv_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/QVRMessage.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/CPreference.cpp
  ${PROJECT_SOURCE_DIR}/QVCore/CBoostPathHelper.cpp)

# The version line shown to the user comes from the build's version setting.
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/QVRMessage.cpp
  APPEND PROPERTY COMPILE_DEFINITIONS "QV_VERSION_STRING=\"${QV_VERSION_STRING}\"")

target_link_libraries(qv_core PUBLIC
  qv_messagebox qv_platform_vst qv_platform_mp qv_platform_text TinyXML::TinyXML Boost::filesystem)

# Program and bank chunks and preset files. The .fxp layout, its reader,
# writer and validity test stand alone in qv_fxp (Boost.Filesystem only), so
# that host tools can link them without the effect; the chunk XML and the
# user-facing preset services join qv_core.
find_package(Boost REQUIRED COMPONENTS filesystem)

add_library(qv_fxp STATIC ${CMAKE_CURRENT_SOURCE_DIR}/FxpFile.cpp)
target_include_directories(qv_fxp PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(qv_fxp PUBLIC Boost::filesystem PRIVATE qv_platform_file)

target_sources(qv_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/PresetXML.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/PresetFile.cpp)
# TinyXML::TinyXML is made by Services.cmake; the name resolves when the
# build is generated.
target_link_libraries(qv_core PUBLIC qv_fxp TinyXML::TinyXML)

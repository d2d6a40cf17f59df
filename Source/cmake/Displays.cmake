# The editor's two displays: the frequency display (band ratios, crossovers
# and the cut filters' curve) and the reverb display (envelope, early
# reflections, decay editing).
file(GLOB _qv_display_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Displays/*.cpp)
list(SORT _qv_display_sources)
add_library(qv_displays STATIC ${_qv_display_sources})
target_include_directories(qv_displays PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/Displays)
target_link_libraries(qv_displays PUBLIC qv_controls_base qv_engine qv_parameter qv_platform_gui)

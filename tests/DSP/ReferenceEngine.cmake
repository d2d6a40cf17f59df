# The engine in its plain per-sample form, the reference of the fast paths.
file(GLOB _qv_reference_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/reference/Reference*.cpp)
add_library(qv_reference_engine STATIC ${_qv_reference_sources})
target_link_libraries(qv_reference_engine PUBLIC qv_engine)

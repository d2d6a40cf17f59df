add_executable(bench_displays ${CMAKE_CURRENT_LIST_DIR}/DisplayBench.cpp)
target_link_libraries(bench_displays PRIVATE qv_displays qv_editor benchmark::benchmark)

add_executable(bench_dsp_units ${CMAKE_CURRENT_LIST_DIR}/dsp_units.cpp)
target_link_libraries(bench_dsp_units PRIVATE qv_engine benchmark::benchmark)

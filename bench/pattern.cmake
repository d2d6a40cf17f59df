add_executable(bench_pattern ${CMAKE_CURRENT_LIST_DIR}/PatternBench.cpp)
target_link_libraries(bench_pattern PRIVATE qv_engine benchmark::benchmark)

# The editor: making an editor (as every new effect does) and opening and
# closing its window on the headless toolkit back end.
add_executable(bench_editor ${CMAKE_CURRENT_LIST_DIR}/EditorBench.cpp)
target_link_libraries(bench_editor PRIVATE qv_editor qv_core benchmark::benchmark)

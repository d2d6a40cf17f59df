# The parameter, program and chunk roads of the VST deliverable, through its
# exported entry: what each call costs on its own thread and on the audio thread.
find_package(Threads REQUIRED)
if(TARGET QVR_VST AND TARGET qv_vst_host)
  add_executable(bench_handover ${CMAKE_CURRENT_LIST_DIR}/HandOverBench.cpp)
  target_link_libraries(bench_handover PRIVATE qv_vst_host Threads::Threads)
  target_compile_definitions(bench_handover PRIVATE QV_VST_PLUGIN_PATH="$<TARGET_FILE:QVR_VST>")
  add_dependencies(bench_handover QVR_VST)
endif()

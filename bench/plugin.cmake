# The whole VST deliverable through its exported entry, beside sox's reverb.
if(TARGET QVR_VST AND TARGET qv_vst_host)
  add_executable(bench_plugin ${CMAKE_CURRENT_LIST_DIR}/PluginBenchmark.cpp)
  target_link_libraries(bench_plugin PRIVATE qv_vst_host benchmark::benchmark PkgConfig::SNDFILE)
  target_compile_definitions(bench_plugin PRIVATE QV_VST_PLUGIN_PATH="$<TARGET_FILE:QVR_VST>")
  add_dependencies(bench_plugin QVR_VST)
endif()

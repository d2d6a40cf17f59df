add_executable(bench_engine ${CMAKE_CURRENT_LIST_DIR}/EngineBench.cpp)
target_link_libraries(bench_engine PRIVATE qv_engine benchmark::benchmark)
# The plain engine of the tests, measured beside the product's.
if(TARGET qv_reference_engine)
  target_link_libraries(bench_engine PRIVATE qv_reference_engine)
  target_include_directories(bench_engine PRIVATE ${PROJECT_SOURCE_DIR}/tests/DSP)
  target_compile_definitions(bench_engine PRIVATE QV_HAVE_REFERENCE_ENGINE=1)
endif()

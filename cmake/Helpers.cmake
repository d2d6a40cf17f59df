# qv_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>])
#
# One GoogleTest binary registered as one CTest test. Tests that exercise
# several threads carry the label "concurrency" and also run under TSan.
function(qv_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} qv_test_support GTest::gmock GTest::gtest_main Threads::Threads)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# qv_add_fuzzer(<name> SOURCES <files...> LIBS <targets...>)
#
# A libFuzzer target; built only with QV_FUZZ=ON under clang. The test script
# runs every target named under the build tree's fuzzers/ for a bounded time.
function(qv_add_fuzzer name)
  if(NOT QV_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzzers/${name}.path CONTENT "$<TARGET_FILE:${name}>\n")
endfunction()

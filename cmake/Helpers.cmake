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

# qv_add_fuzzer(<name> SOURCES <files...> LIBS <targets...> [MAX_LEN <bytes>])
#
# A libFuzzer target; built only with QV_FUZZ=ON under clang. The test script
# runs every target named under the build tree's fuzzers/ for a bounded time,
# with the options of its fuzzers/<name>.args (MAX_LEN: the longest input,
# libFuzzer's -max_len; its default of 4096 bytes is too short for texts
# nested deep enough to matter).
function(qv_add_fuzzer name)
  if(NOT QV_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "MAX_LEN" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzzers/${name}.path CONTENT "$<TARGET_FILE:${name}>\n")
  set(args "")
  if(F_MAX_LEN)
    set(args "-max_len=${F_MAX_LEN}")
  endif()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzzers/${name}.args CONTENT "${args}\n")
endfunction()

# qv_add_exports_test(<test name> <module target> <symbol>...)
#
# The module's dynamic symbol table defines exactly the given symbols.
function(qv_add_exports_test name module)
  string(REPLACE ";" "\\;" expected "${ARGN}")
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DMODULE=$<TARGET_FILE:${module}> -DNM=${CMAKE_NM}
            "-DEXPECTED=${expected}" -P ${PROJECT_SOURCE_DIR}/cmake/CheckExports.cmake)
endfunction()

# qv_seal_deliverable(<module target> <version script>)
#
# A plug-in module keeps everything of ours to itself: a static copy of
# TinyXML (so that its global setting, the white-space condensing the
# preference store turns off, stays the module's own; listed after the
# libraries that read XML, the archive resolves every use before the shared
# library comes in, and --as-needed then drops that), a version script that
# exports only the entries, and --exclude-libs for the static libraries.
# Outside sanitizer and fuzz builds (whose runtimes live in the host
# executable) every symbol must resolve inside the module or its shared
# libraries. Debian's static Boost.Filesystem is not position-independent, so
# Boost stays shared.
function(qv_seal_deliverable target map)
  if(QV_TINYXML_STATIC)
    target_link_libraries(${target} PRIVATE ${QV_TINYXML_STATIC})
    target_link_options(${target} PRIVATE -Wl,--as-needed)
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
  target_link_options(${target} PRIVATE -Wl,--version-script=${map} -Wl,--exclude-libs,ALL)
  if(NOT QV_SANITIZE AND NOT QV_FUZZ)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

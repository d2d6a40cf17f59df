# Compiler flags shared by every target.
#
# The engine relies on IEEE arithmetic exactly as written: no fast-math, and no
# contraction of a*b+c into fused multiply-adds, which would change results
# between builds. The baseline is plain x86-64 (SSE2); wider units only behind
# a run-time check.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)

if(QV_SANITIZE)
  string(REPLACE "," ";" _qv_sanitizers "${QV_SANITIZE}")
  foreach(s IN LISTS _qv_sanitizers)
    add_compile_options(-fsanitize=${s})
    add_link_options(-fsanitize=${s})
  endforeach()
  add_compile_options(-fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_compile_definitions(QV_SANITIZED_BUILD=1)
  if("thread" IN_LIST _qv_sanitizers)
    add_compile_definitions(QV_TSAN_BUILD=1)
  endif()
endif()

if(QV_FUZZ)
  # Coverage instrumentation everywhere; the fuzz targets add libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

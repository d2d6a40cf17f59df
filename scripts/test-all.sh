#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: plainly, under
# AddressSanitizer + UndefinedBehaviorSanitizer, the concurrency tests under
# ThreadSanitizer, and every fuzz target for a bounded time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/install-deps.sh"
mkdir -p build
jobs=$(nproc)
fuzz_seconds=${QV_FUZZ_SECONDS:-30}

echo "== plain build"
scripts/build.sh plain -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir build/plain --output-on-failure -j "$jobs"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
scripts/build.sh asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=address,undefined -DQV_BUILD_BENCHMARKS=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs"

echo "== ThreadSanitizer (concurrency tests)"
scripts/build.sh tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=thread -DQV_BUILD_BENCHMARKS=OFF
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build/tsan --output-on-failure -j "$jobs" -L concurrency

echo "== fuzz targets (${fuzz_seconds} s each)"
CC=clang CXX=clang++ scripts/build.sh fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON \
  -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCHMARKS=OFF
shopt -s nullglob
targets=(build/fuzz/fuzzers/*.path)
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz target is registered under build/fuzz/fuzzers" >&2
  exit 1
fi
for f in "${targets[@]}"; do
  target=$(cat "$f")
  name=$(basename "$f" .path)
  corpus="build/fuzz/corpus/$name"
  mkdir -p "$corpus"
  echo "-- $name"
  # Each target writes its own seed inputs into QV_FUZZ_SEED_DIR before it starts.
  read -r -a args < "build/fuzz/fuzzers/$name.args" || true
  QV_FUZZ_SEED_DIR="$corpus" "$target" "${args[@]}" -max_total_time="$fuzz_seconds" "$corpus" > "build/fuzz/$name.log" 2>&1 ||
    { tail -n 60 "build/fuzz/$name.log"; exit 1; }
  tail -n 1 "build/fuzz/$name.log"
done
echo "all test stages passed"

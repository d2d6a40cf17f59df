#!/usr/bin/env bash
# build.sh <tree> [cmake options...]: configures and builds one build tree
# under build/<tree>.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tree=$1
mkdir -p "$root/build"
shift
cmake -S "$root" -B "$root/build/$tree" -G Ninja "$@" > "$root/build/$tree.configure.log" 2>&1 ||
  { cat "$root/build/$tree.configure.log"; exit 1; }
cmake --build "$root/build/$tree" -j "$(nproc)"

#!/usr/bin/env bash
# Installs what is missing and builds the deliverables.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/install-deps.sh"
mkdir -p build
scripts/build.sh plain -DCMAKE_BUILD_TYPE=RelWithDebInfo

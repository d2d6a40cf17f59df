#!/usr/bin/env bash
# Installs what is missing, builds the plug-ins and reverberates the project's
# own dry sample through the VST plug-in with the host tool.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/install-deps.sh"
mkdir -p build
scripts/build.sh plain -DCMAKE_BUILD_TYPE=RelWithDebInfo
out="$root/build/demo"
mkdir -p "$out"
build/plain/tools/qvrhost/qvrhost --plugin build/plain/vst/QVR_VST.so \
  --param "Decay=2.5" --param "DryLevel=-3" build/plain/dry-sample.wav "$out/dry-sample-reverb.wav"
echo "dry sample:          $root/build/plain/dry-sample.wav"
echo "reverberated sample: $out/dry-sample-reverb.wav"

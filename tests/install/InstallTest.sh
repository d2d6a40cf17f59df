#!/usr/bin/env bash
# InstallTest.sh BUILD QVRHOST PREFIX
# Installs the build tree into the fresh prefix PREFIX, checks what is there
# and loads the installed plug-in with XDG_DATA_DIRS naming PREFIX/share.
# PREFIX stays for the tests that use the installed tree.
set -euo pipefail
build=$1 QVRHOST=$2 prefix=$3
source "$(dirname "$0")/InstallChecks.sh"

rm -rf "$prefix"
mkdir -p "$prefix"
(umask 077 && cmake --install "$build" --prefix "$prefix" > "$prefix.log") || { cat "$prefix.log"; fail "cmake --install failed"; }
check_tree "$prefix"
check_load "$prefix/lib/lxvst/QVR_VST.so" "$prefix/share/Quenvale/Reverb/Presets" \
  "$prefix/share/Quenvale/Reverb//Presets/" "$prefix.work" XDG_DATA_DIRS="$prefix.nothing-here:$prefix/share"
rm -f "$prefix.log"

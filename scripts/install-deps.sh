#!/usr/bin/env bash
# Installs the Debian packages needed to build, test and run the project.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libboost-filesystem-dev libtinyxml-dev libsndfile1-dev libcairo2-dev
  fonts-dejavu-core sox
  libxcb1-dev libxcb-cursor-dev libxcb-xkb-dev libxkbcommon-dev libxkbcommon-x11-dev
  libxcb-xtest0-dev libxcb-res0-dev xvfb zenity
  dpkg-dev binutils
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Optional: the peer reverb that the plug-in benchmark measures beside ours
# (QV_INSTALL_BENCH_PEER=1); the benchmark skips it when it is absent.
if [ "${QV_INSTALL_BENCH_PEER:-0}" = 1 ]; then
  dpkg-query -W -f='${Status}' dragonfly-reverb-vst 2>/dev/null | grep -q "install ok installed" ||
    missing+=(dragonfly-reverb-vst)
fi
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

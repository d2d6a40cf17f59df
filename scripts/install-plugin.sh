#!/usr/bin/env bash
# Installs the built plug-in for the current user, without root:
#   ~/.lxvst/QVR_VST.so                                  the VST 2.4 plug-in
#   ~/.local/share/Quenvale/Reverb/Presets/*.fxp         the factory presets
# (the data go under $XDG_DATA_HOME when that is set). What it puts there is
# listed in ~/.local/share/Quenvale/Reverb/installed-files, and
#   scripts/install-plugin.sh --uninstall
# removes exactly those files, and the folders it made when they are empty.
#
#   scripts/install-plugin.sh [--build-dir DIR] [--uninstall]
# DIR is the build tree (build/plain by default; scripts/build.sh plain makes it).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/plain"
uninstall=0
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir)
      [ $# -ge 2 ] || { echo "install-plugin.sh: --build-dir needs a folder" >&2; exit 2; }
      build=$2
      shift 2
      ;;
    --uninstall) uninstall=1; shift ;;
    -h | --help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "install-plugin.sh: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
done

case "${HOME:-}" in
  /*) ;;
  *) echo "install-plugin.sh: HOME does not name a folder" >&2; exit 1 ;;
esac
case "${XDG_DATA_HOME:-}" in
  /*) data_home=$XDG_DATA_HOME ;;
  *) data_home="$HOME/.local/share" ;;  # unset, empty or relative (which names no folder)
esac
plugin_dir="$HOME/.lxvst"
branch="$data_home/Quenvale/Reverb"
manifest="$branch/installed-files"

# Whether a manifest entry is one this script makes: the plug-in, a file in
# the preset folder, or one of the folders on the way to them.
ours() {  # kind path
  local kind=$1 path=$2 name
  case "$kind" in
    f)
      [ "$path" != "$plugin_dir/QVR_VST.so" ] || return 0
      name=${path#"$branch/Presets/"}
      [ "$name" != "$path" ] && [ "${name#*/}" = "$name" ] && [ "${name%.fxp}" != "$name" ]
      ;;
    d)
      case "$plugin_dir/" in "$path"/*) return 0 ;; esac
      case "$branch/Presets/" in "$path"/*) return 0 ;; esac
      return 1
      ;;
    *) return 1 ;;
  esac
}

# Removes what the manifest lists: its files, then its folders when they
# hold nothing else, deepest first.
remove_installed() {
  [ -f "$manifest" ] || return 0
  local line kind path folders=()
  while IFS= read -r line; do
    kind=${line%% *}
    path=${line#* }
    if ! ours "$kind" "$path"; then
      echo "install-plugin.sh: $manifest names $path, which is not ours; left alone" >&2
      continue
    fi
    case "$kind" in
      f) if [ -f "$path" ] || [ -L "$path" ]; then rm -f -- "$path"; echo "removed $path"; fi ;;
      d) folders+=("$path") ;;
    esac
  done < "$manifest"
  rm -f -- "$manifest"
  local i
  for ((i = ${#folders[@]} - 1; i >= 0; i--)); do
    if rmdir -- "${folders[$i]}" 2>/dev/null; then echo "removed ${folders[$i]}/"; fi
  done
}

if [ "$uninstall" = 1 ]; then
  if [ ! -f "$manifest" ]; then
    echo "install-plugin.sh: nothing to remove ($manifest does not exist)"
    exit 0
  fi
  remove_installed
  exit 0
fi

if [ ! -f "$build/cmake_install.cmake" ] || [ ! -f "$build/vst/QVR_VST.so" ]; then
  echo "install-plugin.sh: $build holds no built plug-in; build it first:" >&2
  echo "  scripts/build.sh plain -DCMAKE_BUILD_TYPE=RelWithDebInfo" >&2
  exit 1
fi

# What the install rules install, staged first so nothing half-done lands.
stage=$(mktemp -d "${TMPDIR:-/tmp}/qvr-install-XXXXXX")
trap 'rm -rf -- "$stage"' EXIT
cmake --install "$build" --prefix "$stage" --strip > "$stage.log" 2>&1 ||
  { cat "$stage.log" >&2; rm -f -- "$stage.log"; exit 1; }
rm -f -- "$stage.log"
[ -f "$stage/lib/lxvst/QVR_VST.so" ] && [ -d "$stage/share/Quenvale/Reverb/Presets" ] ||
  { echo "install-plugin.sh: the install rules gave no plug-in or presets" >&2; exit 1; }

# A new installation replaces the one before.
remove_installed > /dev/null

# Every folder made and file put is written to the manifest at once, so an
# installation that stops half-way is still removed whole.
made=()
make_folder() {  # folder: makes it and its missing parents
  local folder=$1 missing=() f
  while [ ! -d "$folder" ]; do
    missing=("$folder" "${missing[@]}")
    folder=$(dirname -- "$folder")
  done
  for f in "${missing[@]}"; do
    mkdir -m 755 -- "$f"
    made+=("d $f")
    [ ! -f "$manifest" ] || echo "d $f" >> "$manifest"
  done
}
put_file() {  # source target mode
  install -m "$3" -- "$1" "$2"
  echo "f $2" >> "$manifest"
}

make_folder "$branch/Presets"
: > "$manifest"
[ ${#made[@]} -eq 0 ] || printf '%s\n' "${made[@]}" > "$manifest"
make_folder "$plugin_dir"
put_file "$stage/lib/lxvst/QVR_VST.so" "$plugin_dir/QVR_VST.so" 755
shopt -s nullglob
for preset in "$stage/share/Quenvale/Reverb/Presets"/*.fxp; do
  put_file "$preset" "$branch/Presets/$(basename -- "$preset")" 644
done

count=$(grep -c '^f .*\.fxp$' "$manifest" || true)
cat <<EOF
Installed Quenvale Reverb for $(id -un):
  plug-in:         $plugin_dir/QVR_VST.so
  factory presets: $branch/Presets/ ($count files)
A new instance takes that preset folder as its "Factory" folder, unless its
preferences already name one that exists.
Ardour does not look in $plugin_dir: add that folder in its
Preferences > Plugins > VST ("Linux VST Path"), or start Ardour with
LXVST_PATH=$plugin_dir. Other hosts: see "Installing" in README.md.
To remove it: $0 --uninstall
EOF

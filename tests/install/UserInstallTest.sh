#!/usr/bin/env bash
# UserInstallTest.sh SCRIPT BUILD QVRHOST
# The per-user install script in a temporary HOME that already holds another
# plug-in and other data: it installs ~/.lxvst/QVR_VST.so and the presets
# under ~/.local/share, says where and what Ardour needs, the plug-in loads
# from there and finds its presets; installing again replaces the first
# installation, and --uninstall leaves HOME as it was.
set -euo pipefail
script=$1 build=$2 QVRHOST=$3
source "$(dirname "$0")/InstallChecks.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-user-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
home="$work/home"
mkdir -p "$home/.lxvst" "$home/.local/share/other"
echo "another plug-in" > "$home/.lxvst/Other.so"
echo "other data" > "$home/.local/share/other/kept.txt"
snapshot() { (cd "$home" && find . -printf '%y %m %s %p\n' | sort); }
snapshot > "$work/before.txt"

as_user() { env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" "$script" --build-dir "$build" "$@"; }

as_user > "$work/said.txt" 2>&1 || { cat "$work/said.txt"; fail "the install script failed"; }
for text in "$home/.lxvst/QVR_VST.so" "$home/.local/share/Quenvale/Reverb/Presets/" Ardour LXVST_PATH; do
  grep -qF "$text" "$work/said.txt" || { cat "$work/said.txt"; fail "the install script does not say \"$text\""; }
done
check_mode "$home/.lxvst/QVR_VST.so" 755
presets="$home/.local/share/Quenvale/Reverb/Presets"
[ "$(find "$presets" -name '*.fxp' | wc -l)" = 10 ] || fail "$presets does not hold the ten factory presets"
for f in "$presets"/*.fxp; do check_mode "$f" 644; done
check_load "$home/.lxvst/QVR_VST.so" "$presets" "$home/.local/share/Quenvale/Reverb//Presets/" "$work/load" \
  HOME="$home" XDG_DATA_DIRS="$work/no-shared-data"

# A second installation replaces the first: one uninstall removes it all.
as_user > /dev/null 2>&1 || fail "installing again failed"
as_user --uninstall > "$work/removed.txt" 2>&1 || { cat "$work/removed.txt"; fail "--uninstall failed"; }
snapshot > "$work/after.txt"
diff -u "$work/before.txt" "$work/after.txt" || fail "--uninstall did not leave HOME as it was"
as_user --uninstall > /dev/null 2>&1 || fail "a second --uninstall failed"

# A preset the user put into the preset folder stays, and with it the folders.
as_user > /dev/null 2>&1 || fail "installing failed"
echo mine > "$presets/mine.fxp"
as_user --uninstall > /dev/null 2>&1 || fail "--uninstall failed"
[ -f "$presets/mine.fxp" ] || fail "--uninstall removed a preset it did not install"
[ ! -e "$home/.lxvst/QVR_VST.so" ] || fail "--uninstall left the plug-in"
[ "$(find "$presets" -mindepth 1)" = "$presets/mine.fxp" ] || fail "--uninstall left $(ls "$presets")"

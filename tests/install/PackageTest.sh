#!/usr/bin/env bash
# PackageTest.sh BUILD QVRHOST VERSION
# Builds the Debian package of the build tree into a temporary folder (it is
# never installed on this machine), checks its name, fields and contents
# against what `cmake --install --prefix /usr` installs, and that it depends
# on the package of every library the plug-in links; then unpacks it and
# loads the plug-in from there.
set -euo pipefail
build=$1 QVRHOST=$2 version=$3
source "$(dirname "$0")/InstallChecks.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-package-XXXXXX")
trap 'rm -rf "$work"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack -G DEB failed"; }
arch=$(dpkg --print-architecture)
deb="$work/out/quenvale-reverb_${version}_${arch}.deb"
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(cd "$work/out" && ls ./*.deb 2>/dev/null)"

[ "$(dpkg-deb --field "$deb" Package)" = quenvale-reverb ] || fail "the package is not named quenvale-reverb"
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
[ "$(dpkg-deb --field "$deb" Architecture)" = "$arch" ] || fail "the package's architecture is not $arch"

# The same files and folders as an install into /usr.
DESTDIR="$work/stage" cmake --install "$build" --prefix /usr > "$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "cmake --install --prefix /usr failed"; }
# Both lists as "KIND PATH" lines, KIND f for a file and d for a folder.
(cd "$work/stage" && find . -mindepth 1 -printf '%y %p\n') | sort > "$work/installed.txt"
dpkg-deb --contents "$deb" > "$work/contents.txt"
awk '{ kind = substr($1, 1, 1) == "d" ? "d" : "f"; path = $0
       for (i = 0; i < 5; i++) sub(/^[^ ]+ +/, "", path)
       sub(/\/$/, "", path)
       if (path != ".") print kind " " path }' "$work/contents.txt" | sort > "$work/packaged.txt"
diff -u "$work/installed.txt" "$work/packaged.txt" > "$work/diff.txt" ||
  { cat "$work/diff.txt"; fail "the package does not hold what cmake --install --prefix /usr installs"; }
grep -q "^-rwxr-xr-x root/root .* \./usr/lib/lxvst/QVR_VST.so$" "$work/contents.txt" ||
  fail "QVR_VST.so is not packaged as root's with mode 755: $(grep QVR_VST "$work/contents.txt")"
if grep -v "^-rw-r--r-- root/root\|^drwxr-xr-x root/root\|QVR_VST.so$" "$work/contents.txt"; then
  fail "the lines above have another owner or mode than root's 644 files and 755 folders"
fi

# Every library the plug-in links comes from a package the package depends on.
depends=$(dpkg-deb --field "$deb" Depends)
[ -n "$depends" ] || fail "the package depends on nothing"
so="$work/stage/usr/lib/lxvst/QVR_VST.so"
needed=$(readelf -d "$so" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ -n "$needed" ] || fail "readelf found no library that QVR_VST.so links"
for lib in $needed; do
  path=$(ldd "$so" | awk -v lib="$lib" '$1 == lib && $2 == "=>" { print $3 } $1 ~ "/" lib "$" { print $1 }' | head -1)
  [ -n "$path" ] || fail "ldd does not find $lib"
  owner=""
  for candidate in "$path" "$(realpath "$path")" "${path#/usr}" "/usr$path"; do
    owner=$(dpkg -S "$candidate" 2>/dev/null | head -1 | cut -d: -f1) && [ -n "$owner" ] && break
  done
  [ -n "$owner" ] || fail "no installed package holds $path"
  echo "$depends" | tr ',' '\n' | grep -q "^ *$owner\( \|$\)" || fail "$lib comes from $owner, which the package does not depend on: $depends"
done

# Unpacked (never installed), it loads and finds its presets.
dpkg-deb -x "$deb" "$work/root"
check_tree "$work/root/usr"
check_load "$work/root/usr/lib/lxvst/QVR_VST.so" "$work/root/usr/share/Quenvale/Reverb/Presets" \
  "$work/root/usr/share/Quenvale/Reverb//Presets/" "$work/load" XDG_DATA_DIRS="$work/root/usr/share"

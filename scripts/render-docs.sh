#!/usr/bin/env bash
# Renders the editor pictures of the README again: docs/main-page.png and
# docs/setup-page.png, drawn by gui_demo from a built tree (build/plain by
# default; scripts/build.sh plain makes it). A test compares the committed
# pictures with a fresh render, so run this after changing how the editor
# looks, and commit the pictures with the change.
#   scripts/render-docs.sh [BUILD]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/plain}
demo="$build/tools/gui_demo/gui_demo"
if [ ! -x "$demo" ]; then
  echo "render-docs.sh: $demo is not built; build first:" >&2
  echo "  scripts/build.sh plain -DCMAKE_BUILD_TYPE=RelWithDebInfo" >&2
  exit 1
fi
out=$(mktemp -d "${TMPDIR:-/tmp}/qvr-docs-XXXXXX")
trap 'rm -rf -- "$out"' EXIT
# The compiled images, never a development folder of others.
env -u QV_EDITOR_IMAGES "$demo" "$out" > "$out/log.txt" 2>&1 || { cat "$out/log.txt" >&2; exit 1; }
mkdir -p "$root/docs"
for page in main-page setup-page; do
  cp -- "$out/$page.png" "$root/docs/$page.png"
  echo "rendered docs/$page.png"
done

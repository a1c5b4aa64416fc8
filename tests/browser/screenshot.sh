#!/usr/bin/env bash
# Makes docs/compare_report.png, the README's picture of the comparison
# report: the main job's report (zvoice compare --report on the built-in
# clip, every codec type), checked and photographed in headless Chromium by
# check_report.mjs, the top 1200x1400 pixels only, then reduced to 256
# colours (pngquant) and recompressed (optipng) to stay small in the
# repository. Installs missing packages and builds zvoice in build/ (or
# ZT_BUILD_DIR) unless ZVOICE names a zvoice program.
#   tests/browser/screenshot.sh
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
"$root/scripts/deps.sh"
zvoice="${ZVOICE:-}"
if [ -z "$zvoice" ]; then
  build="${ZT_BUILD_DIR:-$root/build}"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j "$(nproc)" --target zvoice
  zvoice="$build/tools/zvoice/zvoice"
fi
zvoice="$(cd "$(dirname "$zvoice")" && pwd)/$(basename "$zvoice")"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Run as a reader would type it, so that the page shows that command line.
if ! (cd "$work" && PATH="$(dirname "$zvoice"):$PATH" zvoice compare --report compare_report.html \
  >compare.txt 2>&1); then
  cat "$work/compare.txt" >&2
  exit 1
fi
node "$here/check_report.mjs" --top=1400 "$work/compare_report.html" "$work/shot.png" >/dev/null
pngquant --force --strip --speed 1 --output "$work/small.png" 256 "$work/shot.png"
optipng -quiet -o5 "$work/small.png"
mkdir -p "$root/docs"
cp "$work/small.png" "$root/docs/compare_report.png"
echo "$root/docs/compare_report.png: $(stat -c %s "$root/docs/compare_report.png") bytes"

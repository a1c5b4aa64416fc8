#!/usr/bin/env bash
# The comparison report in a real browser: zvoice compare writes the report
# of its built-in clip (a tandem, under loss), check_report.mjs loads it in
# headless Chromium and checks it, then saves a screenshot and prints its
# path. Exits 77 (CTest's skip) when Node.js 20 or later, Chromium or
# playwright-core is missing: scripts/deps.sh installs all three.
#   report_browser_test.sh ZVOICE OUT_DIR
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
zvoice="$1"
out="$2"

skip() {
  echo "skipped: $*; scripts/deps.sh installs it"
  exit 77
}
command -v node >/dev/null || skip "no Node.js (Debian: nodejs)"
node_major="$(node -p 'process.versions.node.split(".")[0]')"
[ "$node_major" -ge 20 ] || skip "Node.js $node_major: playwright-core needs 20 or later"
export CHROMIUM="${CHROMIUM:-/usr/bin/chromium}"
[ -x "$CHROMIUM" ] || skip "no Chromium at $CHROMIUM (Debian: chromium)"
[ -f "$here/node_modules/playwright-core/package.json" ] ||
  skip "no playwright-core in $here/node_modules (npm ci there)"

# zvoice never replaces a file; each run starts from an empty directory.
rm -rf "$out"
mkdir -p "$out"
if ! "$zvoice" compare --report "$out/report.html" --loss 5 --chain g711a,g726-32,g711u \
  >"$out/compare.txt" 2>&1; then
  cat "$out/compare.txt"
  echo "zvoice compare --report failed"
  exit 1
fi
exec node "$here/check_report.mjs" "$out/report.html" "$out/report.png"

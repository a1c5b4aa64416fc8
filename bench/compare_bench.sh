#!/usr/bin/env bash
# Time and peak memory of `zvoice compare` on 10 minutes of speech (the
# built-in clip repeated, 8000 Hz mono), all twelve codec types, measured
# with /usr/bin/time -v: the table alone, with --report (60 s of audio in
# the page), and with loss, a level and a tandem on top. The goal is under
# 10 s and 128 MB with the report.
#   bench/compare_bench.sh [--zvoice build/tools/zvoice/zvoice] [--work DIR]
set -euo pipefail
# shellcheck source=bench/zvoice_commands.sh
source "$(dirname "${BASH_SOURCE[0]}")/zvoice_commands.sh"
make_input ten_minutes 600 8000 1

printf '%-44s %10s %10s %10s %10s\n' "zvoice compare, 10 minutes" "peak MB" "CPU s" "wall s" "page MB"
measure() {  # label args...
  local label="$1"
  shift
  local times="$work/time.txt"
  rm -f "$work/report.html"
  /usr/bin/time -v "$zvoice" compare "$work/ten_minutes.wav" "$@" >/dev/null 2>"$times" ||
    { cat "$times" >&2; exit 1; }
  local page=0
  [ -f "$work/report.html" ] && page="$(stat -c %s "$work/report.html")"
  awk -v label="$label" -v page="$page" -F': ' '
    /Maximum resident set size/ { rss = $2 / 1024 }
    /User time/ { user = $2 } /System time/ { sys = $2 }
    /Elapsed \(wall clock\)/ { n = split($2, p, ":"); wall = p[n] + (n > 1 ? p[n-1] * 60 : 0) }
    END { printf "%-44s %10.1f %10.2f %10.2f %10.1f\n", label, rss, user + sys, wall, page / 1e6 }' \
    "$times"
}
measure "all twelve, table"
measure "all twelve, --report" --report "$work/report.html"
measure "all twelve, --report --json" --report "$work/report.html" --json
measure "+ --loss 5 --burst 3 --level -26 --chain" --report "$work/report.html" --loss 5 \
  --burst 3 --level -26 --codecs 1,2,3,35,4,5,6,7,36,37,38,39 --chain g711a,g726-32,g711u

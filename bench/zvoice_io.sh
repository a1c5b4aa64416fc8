#!/usr/bin/env bash
# Peak resident memory and CPU time of whole zvoice commands, measured with
# /usr/bin/time -v, on inputs of 1 minute and 1 hour (8000 Hz mono) and 10
# minutes of 48 kHz stereo made from the built-in speech clip. Streaming
# keeps the peak the same for 1 minute and 1 hour.
#   bench/zvoice_io.sh [--zvoice build/tools/zvoice/zvoice] [--work DIR]
set -euo pipefail
# shellcheck source=bench/zvoice_commands.sh
source "$(dirname "${BASH_SOURCE[0]}")/zvoice_commands.sh"

make_input min8k 60 8000 1
make_input hour8k 3600 8000 1
make_input min10x48k 600 48000 2

printf '%-28s %-10s %10s %10s %10s\n' command input "peak MB" "CPU s" "wall s"
measure() {  # label input args...
  local label="$1" input="$2"
  shift 2
  local report="$work/time.txt"
  /usr/bin/time -v "$zvoice" "$@" >/dev/null 2>"$report" || { cat "$report" >&2; exit 1; }
  awk -v label="$label" -v input="$input" -F': ' '
    /Maximum resident set size/ { rss = $2 / 1024 }
    /User time/ { user = $2 } /System time/ { sys = $2 }
    /Elapsed \(wall clock\)/ { n = split($2, p, ":"); wall = p[n] + (n > 1 ? p[n-1] * 60 : 0) }
    END { printf "%-28s %-10s %10.1f %10.2f %10.2f\n", label, input, rss, user + sys, wall }' \
    "$report"
}
for input in min8k hour8k min10x48k; do
  in="$work/$input.wav"
  for codec in g711a g726-32; do
    measure "encode -c $codec (wav)" "$input" encode -c "$codec" "$in" "$work/$codec.wav"
    measure "decode $codec (wav)" "$input" decode "$work/$codec.wav" "$work/decoded.wav"
  done
  measure "compare" "$input" compare "$in"
done

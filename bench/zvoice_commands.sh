# Sourced by the benchmarks of whole zvoice commands (zvoice_io.sh,
# compare_bench.sh): reads their options, --zvoice PATH and --work DIR,
# into $zvoice and $work (a temporary directory, removed at exit, unless
# --work names one), checks that zvoice is built and that sox is there to
# make the inputs, and offers the clip the inputs are made from.
# shellcheck shell=bash
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
zvoice="$root/build/tools/zvoice/zvoice"
work=""
while [ $# -gt 0 ]; do
  case "$1" in
    --zvoice) zvoice="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    *) echo "usage: $0 [--zvoice PATH] [--work DIR]" >&2; exit 2 ;;
  esac
done
[ -x "$zvoice" ] || { echo "no zvoice at $zvoice: build it first" >&2; exit 1; }
command -v sox >/dev/null || { echo "sox is needed to make the inputs (scripts/deps.sh)" >&2; exit 1; }
if [ -z "$work" ]; then
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
fi
clip="$root/tools/clip/speech_clip.wav"

# make_input NAME SECONDS RATE CHANNELS: the clip repeated to SECONDS in
# $work/NAME.wav.
make_input() {
  local clip_seconds repeats
  clip_seconds="$(soxi -D "$clip")"
  repeats="$(awk -v s="$2" -v c="$clip_seconds" 'BEGIN { print int(s / c) }')"
  sox "$clip" -r "$3" -c "$4" "$work/$1.wav" repeat "$repeats" trim 0 "$2"
}

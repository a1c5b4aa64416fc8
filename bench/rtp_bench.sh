#!/usr/bin/env bash
# Speed and memory of `zvoice rtp` on a capture of 200 simultaneous calls:
# 400 RTP streams of 60 s, half G.711 A-law and half G.726-32, 20 ms packets,
# 1 % loss, each call with its SIP signalling; then the quality figures of the
# packet loss concealment (log-spectral distance and segmental SNR against
# silence and repetition, from tools_concealment_quality_test).
#   bench/rtp_bench.sh [BUILD_DIR]    (default build-bench: a Release build)
# Targets on one core: list >= 2,000,000 packets/s, extract >= 1,000,000 for
# G.711 and >= 250,000 for G.726-32 (AVX2 build), peak memory < 64 MB.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-bench}"
if [[ ! -x "$build/tools/zvoice/zvoice" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZT_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build" -j2 --target zvoice
fi
zvoice="$build/tools/zvoice/zvoice"
work="${ZT_BENCH_DIR:-$(mktemp -d)}"
mkdir -p "$work"
trap '[[ -n "${ZT_BENCH_DIR:-}" ]] || rm -rf "$work"' EXIT

calls="${ZT_BENCH_CALLS:-200}"
# A minute of speech: the clip, repeated.
clips=()
for _ in $(seq 14); do clips+=("$root/tools/clip/speech_clip.wav"); done
sox "${clips[@]}" -r 8000 -c 1 "$work/minute.wav" trim 0 60

# make CODEC CALL DIRECTION: one stream of a call; the caller's side carries SIP.
make_stream() {
  local codec="$1" call="$2" side="$3"
  local a="10.$((call / 250)).$((call % 250)).1:$((20000 + 2 * call))"
  local b="10.$((call / 250)).$((call % 250)).2:$((30000 + 2 * call))"
  if [[ "$side" == caller ]]; then
    "$zvoice" rtp make "$work/minute.wav" "$work/s-$codec-$call-$side.pcap" -c "$codec" --sip \
      --src "$a" --dst "$b" --loss 1 --seed "$((2 * call + 1))" 2>/dev/null
  else
    "$zvoice" rtp make "$work/minute.wav" "$work/s-$codec-$call-$side.pcap" -c "$codec" \
      --src "$b" --dst "$a" --loss 1 --seed "$((2 * call + 2))" 2>/dev/null
  fi
}
if [[ ! -f "$work/calls.pcap" ]]; then
  echo "making $calls calls ..."
  for call in $(seq 0 $((calls - 1))); do
    codec=PCMA
    ((call % 2 == 1)) && codec=G726-32
    make_stream "$codec" "$call" caller
    make_stream "$codec" "$call" callee
  done
  mergecap -F pcap -w "$work/calls.pcap" "$work"/s-*.pcap
  mergecap -F pcap -w "$work/calls-PCMA.pcap" "$work"/s-PCMA-*.pcap
  mergecap -F pcap -w "$work/calls-G726-32.pcap" "$work"/s-G726-32-*.pcap
  rm -f "$work"/s-*.pcap
fi
count() { capinfos -c -M "$1" | awk '/Number of packets/ {print $NF}'; }
echo "capture: $(count "$work/calls.pcap") packets, $(du -m "$work/calls.pcap" | cut -f1) MB, $calls calls"

# run NAME COMMAND...: CPU time (user + system) and peak memory of one run.
run() {
  local name="$1"
  shift
  /usr/bin/time -v "$@" >"$work/$name.out" 2>"$work/$name.time"
  local user sys rss
  user="$(awk -F': ' '/User time/ {print $2}' "$work/$name.time")"
  sys="$(awk -F': ' '/System time/ {print $2}' "$work/$name.time")"
  rss="$(awk -F': ' '/Maximum resident/ {print $2}' "$work/$name.time")"
  awk -v n="$name" -v u="$user" -v s="$sys" -v r="$rss" -v p="$packets" 'BEGIN {
    t = u + s; printf "%-16s %7.2f s CPU  %10.0f packets/s  peak %6.1f MB\n", n, t, p / t, r / 1024 }'
}
packets="$(count "$work/calls.pcap")"
run "list" "$zvoice" rtp list "$work/calls.pcap"
for codec in PCMA G726-32; do
  packets="$(count "$work/calls-$codec.pcap")"
  rm -rf "$work/out"
  mkdir -p "$work/out"
  run "extract $codec" "$zvoice" rtp extract "$work/calls-$codec.pcap" --out "$work/out"
done
packets="$(count "$work/calls.pcap")"
rm -rf "$work/out"
mkdir -p "$work/out"
run "extract --calls" "$zvoice" rtp extract --calls "$work/calls.pcap" --out "$work/out"
rm -rf "$work/out"
echo
echo "Concealment quality (a minute of espeak-ng speech, 20 ms packets):"
if [[ -x "$build/tests/tools/concealment/tools_concealment_quality_test" ]]; then
  "$build/tests/tools/concealment/tools_concealment_quality_test" | grep -E '^ *(loss|[0-9]+%|speech)'
else
  echo "  (configure $build with tests to print them: tools_concealment_quality_test)"
fi

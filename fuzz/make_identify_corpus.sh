#!/bin/sh
# Writes the seed corpus of fuzz_identify into corpus/identify: one second of
# the embedded speech clip in every headerless hypothesis, the same as WAV and
# AU and with truncated headers, a long input that is read in spread
# stretches, zero bytes, random bytes and inputs just below and at the
# shortest length judged.
#
# usage: fuzz/make_identify_corpus.sh ZVOICE
set -eu
zvoice=$1
here=$(cd "$(dirname "$0")" && pwd)
out=$here/corpus/identify
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
clip=$here/../tools/clip/speech_clip.wav
sox "$clip" "$work/one.wav" trim 0.5 1
sox "$work/one.wav" -t raw -e signed -b 16 -L "$out/s16le"
sox "$work/one.wav" -t raw -e signed -b 16 -B "$out/s16be"
sox "$work/one.wav" -t raw -e unsigned -b 8 "$out/u8"
for codec in pcma pcmu G726-16 G726-24 G726-32 G726-40 \
             AAL2-G726-16 AAL2-G726-24 AAL2-G726-32 AAL2-G726-40; do
  "$zvoice" encode --raw -c "$codec" "$work/one.wav" "$out/$codec"
done
"$zvoice" encode -c g711a "$work/one.wav" "$out/alaw.wav"
"$zvoice" encode -c g726-32 "$work/one.wav" "$out/g726.au"
head -c 30 "$out/alaw.wav" > "$out/truncated.wav"
head -c 12 "$out/g726.au" > "$out/truncated.au"
# First byte 2: three seconds examined, so 60000 bytes are read in stretches.
{ printf '\002'; for i in 1 2 3 4; do cat "$out/s16le"; done; } | head -c 60000 > "$out/spread"
head -c 4000 /dev/zero > "$out/zeros"
head -c 4000 /dev/urandom > "$out/random"
head -c 799 "$out/pcmu" > "$out/short"
head -c 800 "$out/pcmu" > "$out/shortest"

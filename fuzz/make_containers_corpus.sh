#!/usr/bin/env bash
# Writes the seed corpus of fuzz_containers again (fuzz/corpus/containers/
# seed-*) with the zvoice of a build tree (default build): short files of
# every container and codec that zvoice reads and writes, on a file and on a
# pipe, .zvf files of every codec, headerless payloads (0xFF, codec index,
# payload), a stereo A-law WAV, files written by sox and ffmpeg where they
# are installed, and truncations of each. Inputs that are not seeds, such
# as the regression inputs of findings (finding-*), are kept.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-build}"
zvoice="$root/$build/tools/zvoice/zvoice"
out="$root/fuzz/corpus/containers"
mkdir -p "$out"
find "$out" -name 'seed-*' -delete
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# 240 samples of the speech clip as headerless 16-bit PCM.
tail -c +20001 "$root/tools/clip/speech_clip.wav" | head -c 480 >"$tmp/speech.s16"
encode() { "$zvoice" encode --pcm s16le "$tmp/speech.s16" "$@" 2>/dev/null; }

for codec in g711a g711u ima g726-16 g726-24 g726-32 g726-40; do
  encode -c "$codec" "$out/seed-$codec.wav"
  encode -c "$codec" -t wav - | cat >"$out/seed-$codec-piped.wav"
done
for codec in g711a g711u g726-24 g726-32 g726-40; do
  encode -c "$codec" "$out/seed-$codec.au"
  encode -c "$codec" -t au - | cat >"$out/seed-$codec-piped.au"
done
for codec in 1 2 3 35 4 5 6 7 36 37 38 39; do
  encode -c "$codec" --frame-ms 10 "$out/seed-type$codec.zvf"
done
encode -c g711a -t zvf - | cat >"$out/seed-g711a-piped.zvf"
# Headerless payloads: 0xFF, the index among the codecs with a raw form, the bytes.
index=0
for codec in g711a g711u g726-16 g726-24 g726-32 g726-40; do
  { printf '\377'; printf "\\$(printf '%03o' "$index")"; encode -c "$codec" -t raw -; } \
    >"$out/seed-raw-$codec"
  index=$((index + 1))
done
# Two channels of A-law: the mono file with its channel count and block align doubled.
cp "$out/seed-g711a.wav" "$out/seed-g711a-stereo.wav"
printf '\002' | dd of="$out/seed-g711a-stereo.wav" bs=1 seek=22 conv=notrunc status=none
printf '\002' | dd of="$out/seed-g711a-stereo.wav" bs=1 seek=32 conv=notrunc status=none

# Files of other writers, with their own chunks and block sizes.
if command -v sox >/dev/null; then
  raw=(-t raw -r 8000 -e signed-integer -b 16 -c 1 "$tmp/speech.s16")
  sox "${raw[@]}" -e ima-adpcm "$out/seed-sox-ima.wav"
  sox "${raw[@]}" -e a-law "$out/seed-sox-alaw.au"
  sox "${raw[@]}" -e u-law -t wav - 2>/dev/null | cat >"$out/seed-sox-ulaw-piped.wav"
  sox "${raw[@]}" -b 16 "$out/seed-sox-pcm.wav"
fi
if command -v ffmpeg >/dev/null; then
  ff=(ffmpeg -nostdin -v error -f s16le -ar 8000 -ac 1 -i "$tmp/speech.s16")
  "${ff[@]}" -c:a adpcm_ima_wav -block_size 64 "$out/seed-ffmpeg-ima64.wav"
  "${ff[@]}" -c:a g726 -b:a 24k "$out/seed-ffmpeg-g726.wav"
  "${ff[@]}" -c:a pcm_alaw -f wav - | cat >"$out/seed-ffmpeg-alaw-piped.wav"
fi

# Truncations: inside the first header word, the chunks and the data.
for seed in "$out"/seed-*; do
  size=$(stat -c %s "$seed")
  for cut in 10 30 45 $((size / 2)) $((size - 1)); do
    if [ "$cut" -gt 0 ] && [ "$cut" -lt "$size" ]; then
      head -c "$cut" "$seed" >"$seed-cut$cut"
    fi
  done
done
echo "fuzz/corpus/containers: $(find "$out" -type f | wc -l) inputs"

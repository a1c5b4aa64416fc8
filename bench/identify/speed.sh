#!/bin/sh
# Time and peak memory of `zvoice identify` with the default --seconds on
# 10 MB inputs: speech coded as G.726-32, mu-law and 16-bit PCM (a coded file
# of make_set.py's set repeated to 10 MB) and random bytes.
#
# usage: bench/identify/speed.sh ZVOICE SET_DIR
set -eu
zvoice=$1
set_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for source in "$set_dir"/coded/speech-asterisk-03.G726-32.zvoice \
              "$set_dir"/coded/speech-espeak-02.pcmu.sox \
              "$set_dir"/coded/speech-espeak-02.s16le.sox; do
  out=$work/$(basename "$source").10MB
  while [ "$(stat -c %s "$out" 2>/dev/null || echo 0)" -lt 10000000 ]; do cat "$source" >> "$out"; done
  truncate -s 10000000 "$out"
done
head -c 10000000 /dev/urandom > "$work/random.10MB"
printf '| input (10 MB) | answer | wall time | peak memory |\n|---|---|---:|---:|\n'
for f in "$work"/*.10MB; do
  answer=$("$zvoice" identify --top 1 "$f" | head -1 | sed 's/^[^:]*: //')
  /usr/bin/time -f '%e %M' -o "$work/time" "$zvoice" identify "$f" > /dev/null
  read -r seconds kb < "$work/time"
  printf '| %s | %s | %s s | %s MB |\n' "$(basename "$f" .10MB)" "$answer" "$seconds" "$((kb / 1024))"
done

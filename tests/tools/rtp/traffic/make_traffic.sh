#!/usr/bin/env bash
# Makes the real-traffic fixtures of the rtp tests: RTP sent by independent
# programs over the loopback interface and captured by tcpdump.
#   ffmpeg-<codec>.pcap + .sdp  ffmpeg sending 2 s of tools/clip/speech_clip.wav
#                               as PCMA, PCMU, G726-32 (little-endian, 'g726le')
#                               and AAL2-G726-32 ('g726'); G.726 goes in packets
#                               of about a quarter second.
#   sipp-call.pcap              a SIP call of SIPp's uac_pcap scenario (PCMA and
#                               RFC 4733 digits from sip-tester's own pcap files)
#                               answered by its uas scenario.
# Run as root (tcpdump on lo) from anywhere; writes into this directory.
# Needs ffmpeg, tcpdump and sip-tester (scripts/packages.txt).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
clip="$here/../../../../tools/clip/speech_clip.wav"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# capture FILE FILTER COMMAND...: runs COMMAND while tcpdump writes FILE.
capture() {
  local file="$1" filter="$2"
  shift 2
  tcpdump -i lo -U -s 0 -w "$work/capture.pcap" "$filter" 2>"$work/tcpdump.log" &
  local dump=$!
  sleep 1
  "$@"
  sleep 1
  kill -INT "$dump"
  wait "$dump" || true
  mv "$work/capture.pcap" "$file"
}

port=16000
for codec in pcm_alaw pcm_mulaw g726le g726; do
  encoder="$codec"
  [[ "$codec" == g726* ]] && encoder="adpcm_$codec"
  name="$here/ffmpeg-${codec}"
  capture "$name.pcap" "udp port $port" \
    ffmpeg -hide_banner -loglevel error -re -t 2 -i "$clip" -ar 8000 -ac 1 -c:a "$encoder" \
    -b:a 32k -f rtp -sdp_file "$name.sdp" "rtp://127.0.0.1:$port"
  port=$((port + 2))
done

# SIPp plays pcap/g711a.pcap (and the digits) relative to its working directory.
mkdir -p "$work/sipp/pcap"
for f in /usr/share/sip-tester/*.pcap; do ln -s "$f" "$work/sipp/pcap/"; done
cd "$work/sipp"
sipp -sn uas -i 127.0.0.1 -p 5070 -nostdin >/dev/null 2>&1 &
uas=$!
sleep 1
capture "$here/sipp-call.pcap" "udp" \
  bash -c "timeout 60 sipp -sn uac_pcap 127.0.0.1:5070 -i 127.0.0.1 -p 5071 -m 1 -nostdin >/dev/null 2>&1"
kill "$uas" 2>/dev/null || true
wait "$uas" 2>/dev/null || true
cd "$here"
ls -l "$here"/*.pcap

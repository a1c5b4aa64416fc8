#!/usr/bin/env bash
# Writes the seed corpus of fuzz_rtp (fuzz/corpus/rtp): small captures made by
# `zvoice rtp make` (SIP with fragments, IPv6 with impairments, DVI4, AAL2
# G.726), pieces of the real-traffic fixtures (editcap, from tshark's
# wireshark-common; one as pcapng), a hostile capture written by the rtp
# command test, and a truncated capture.
#   fuzz/make_rtp_corpus.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:?usage: make_rtp_corpus.sh BUILD_DIR}" && pwd)"
zvoice="$build/tools/zvoice/zvoice"
out="$root/fuzz/corpus/rtp"
traffic="$root/tests/tools/rtp/traffic"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
sox -n -r 8000 -c 1 -b 16 "$work/short.wav" synth 0.12 sine 300
"$zvoice" rtp make "$work/short.wav" "$out/sip-fragments.pcap" -c PCMA --sip --mtu 200
"$zvoice" rtp make "$work/short.wav" "$out/ipv6-impaired.pcap" -c G726-24 --ptime 5 --loss 20 \
  --reorder 20 --jitter 20 --src '[2001:db8::1]:4000' --dst '[2001:db8::2]:4002' --sip
"$zvoice" rtp make "$work/short.wav" "$out/dvi4.pcap" -c DVI4 --ptime 10
"$zvoice" rtp make "$work/short.wav" "$out/aal2-g726.pcap" -c AAL2-G726-40 --sip --ptime 30
editcap -r "$traffic/sipp-call.pcap" "$out/sipp-start.pcap" 1-12
editcap -r "$traffic/sipp-call.pcap" "$out/sipp-digits.pcap" 240-260
editcap -F pcapng -r "$traffic/ffmpeg-g726.pcap" "$out/ffmpeg-g726.pcapng" 1-3
cp "$build/tests/tools/rtp/rtp_test_files/RtpCommand.HostileCapturesGiveSafeNamesAndCountDamage/hostile.pcap" "$out/"
head -c 700 "$out/sip-fragments.pcap" >"$out/truncated.pcap"

/*
 * A benchmark for packet-loss concealment. LossPattern draws lost 20 ms packets from a seeded
 * generator, and Conceal fills them by the concealer, by silence or by repeating the last packet
 * received. Measure then compares the result with the clean signal only over each run of lost
 * packets plus the 10 ms after it. It averages log-spectral distance and clamped segmental SNR
 * over 20 ms frames taken every 10 ms. Conceal reads 160 samples per entry of `lost`, so `clean`
 * must hold at least that many. SpeechMinute supplies such a signal, synthesized by espeak-ng and
 * passed through an A-law encode and decode.
 */
#include "concealment_quality.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

#include "audio/codec_input.h"
#include "codecs/codec_catalog.h"
#include "codecs/frame_coder.h"
#include "concealment/loss_concealer.h"
#include "containers/open_input.h"
#include "streams/byte_source.h"

namespace zvoice_test {
namespace {

// 160 samples at 8000 Hz.
constexpr size_t kPacket = 160;  // 20 ms
constexpr size_t kFrame = 160;   // 20 ms frames, 10 ms apart
constexpr size_t kHop = 80;
constexpr size_t kAfter = 80;  // 10 ms after each concealed stretch
constexpr size_t kPoints = 256;
// A 256-point real transform has bins 0 to 128, that is 129 of them from DC to Nyquist.
constexpr size_t kBins = kPoints / 2 + 1;

// Power spectrum of one Hann-windowed frame, zero-padded to 256 points.
std::vector<double> Spectrum(const int16_t *x) {
  // A Hann window sampled at half-sample offsets, built once and shared by every call.
  static const std::vector<double> window = [] {
    std::vector<double> w(kFrame);
    for (size_t i = 0; i < kFrame; ++i) w[i] = 0.5 - 0.5 * std::cos(2 * M_PI * (i + 0.5) / kFrame);
    return w;
  }();
  std::vector<double> power(kBins);
  // A direct DFT of the 160 windowed samples. The zero-padding to 256 points needs no stored
  // zeros, since they add nothing to the sums.
  for (size_t k = 0; k < kBins; ++k) {
    double re = 0;
    double im = 0;
    for (size_t n = 0; n < kFrame; ++n) {
      const double angle = 2 * M_PI * static_cast<double>(k * n) / kPoints;
      re += window[n] * x[n] * std::cos(angle);
      im -= window[n] * x[n] * std::sin(angle);
    }
    power[k] = re * re + im * im;
  }
  return power;
}

}  // namespace

std::vector<bool> LossPattern(size_t packets, double percent, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<bool> lost(packets);
  for (size_t i = 0; i < packets; ++i) {
    // The top 53 bits scaled by 2^-53 give a uniform value in [0, 1), compared in percent. Packet
    // 0 is never lost, so there is always a received packet to repeat. At 100%, every packet but
    // the first is lost.
    lost[i] = i > 0 && static_cast<double>(random() >> 11) * 0x1.0p-53 * 100 < percent;
  }
  return lost;
}

std::vector<int16_t> Conceal(const std::vector<int16_t> &clean, const std::vector<bool> &lost,
                             Fill fill) {
  std::vector<int16_t> out(clean.size());
  zvoice::LossConcealer concealer;
  // Starting at 0 is valid because LossPattern never loses packet 0.
  size_t previous = 0;  // the last packet received
  for (size_t p = 0; p < lost.size(); ++p) {
    const auto packet = std::span(clean).subspan(p * kPacket, kPacket);
    int16_t *into = out.data() + p * kPacket;
    if (fill == Fill::kConcealer) {
      // The concealer keeps its own output; it is copied out only after Flush.
      lost[p] ? concealer.Lost(kPacket) : concealer.Received(packet);
      continue;
    }
    if (!lost[p]) {
      std::copy(packet.begin(), packet.end(), into);
      previous = p;
    } else if (fill == Fill::kSilence) {
      std::fill(into, into + kPacket, 0);
    } else {
      // Repetition copies the last received packet from the clean signal, so a run of losses
      // repeats the same packet each time.
      std::copy_n(clean.begin() + static_cast<std::ptrdiff_t>(previous * kPacket), kPacket, into);
    }
  }
  if (fill == Fill::kConcealer) {
    concealer.Flush();
    // After Flush, the concealer's ready output is copied over the start of `out`.
    std::copy(concealer.ready().begin(), concealer.ready().end(), out.begin());
  }
  return out;
}

Quality Measure(const std::vector<int16_t> &clean, const std::vector<int16_t> &concealed,
                const std::vector<bool> &lost) {
  Quality q;
  double lsd = 0;
  double snr = 0;
  for (size_t p = 0; p < lost.size(); ++p) {
    if (!lost[p]) continue;
    // One stretch: the lost packets in a row and the 10 ms after them.
    const size_t begin = p * kPacket;
    while (p + 1 < lost.size() && lost[p + 1]) ++p;
    // Example: packets 3 and 4 lost gives begin 480 and end 800 + 80 = 880. Frames then start at
    // 480, 560, 640 and 720, which is 4 frames, the last ending exactly at 880.
    const size_t end = std::min(clean.size(), (p + 1) * kPacket + kAfter);
    for (size_t at = begin; at + kFrame <= end; at += kHop) {
      const auto a = Spectrum(&clean[at]);
      const auto b = Spectrum(&concealed[at]);
      double sum = 0;
      for (size_t k = 0; k < kBins; ++k) {
        // Adding the same 1e4 to both powers keeps near-empty bins from producing huge ratios or
        // log of zero.
        const double d = 10 * std::log10((a[k] + 1e4) / (b[k] + 1e4));  // a floor near -90 dBov
        sum += d * d;
      }
      lsd += std::sqrt(sum / kBins);
      // Starting both sums at 1 keeps the ratio finite when the frame is silent or matches
      // exactly.
      double signal = 1;
      double noise = 1;
      for (size_t n = 0; n < kFrame; ++n) {
        const double s = clean[at + n];
        const double e = s - concealed[at + n];
        signal += s * s;
        noise += e * e;
      }
      // Each frame is clamped before averaging, so a single silent or perfect frame cannot
      // dominate the mean.
      snr += std::clamp(10 * std::log10(signal / noise), -10.0, 35.0);
      ++q.frames;
    }
  }
  // With no losses there are no frames, and both means stay 0.
  if (q.frames > 0) {
    q.lsd_db = lsd / static_cast<double>(q.frames);
    q.segsnr_db = snr / static_cast<double>(q.frames);
  }
  return q;
}

std::vector<int16_t> SpeechMinute(const std::string &work_dir) {
  static const char *kText =
      "The telephone network carries speech in small packets, and some of them never arrive. "
      "A receiver that hears a gap has to fill it with something that sounds like the talker. "
      "Silence makes the voice stutter, and repeating the last packet makes it buzz. "
      "A better way is to look for the pitch of the voice just before the gap and to repeat "
      "whole periods of it, fading them out when the gap grows long. "
      "Engineers who run gateways, media servers and call recorders meet these losses every "
      "day. They capture traffic with a packet sniffer, pick out the calls, and listen to what "
      "the customer heard. Numbers such as jitter and loss tell them where to look, but only the "
      "audio tells them how bad it was. "
      "Seven brave sailors rowed across the quiet harbour at dawn, singing an old song about "
      "the wind, the waves and the long road home. The captain counted the boats: one, two, "
      "three, four, five, six, seven, eight, nine and ten. ";
  std::vector<int16_t> speech;
  // The two voices are appended one after the other into a single signal.
  for (const char *voice : {"en-us", "en-us+f3"}) {
    const std::string wav = work_dir + "/speech-" + voice + ".wav";
    const std::string command = "espeak-ng -v " + std::string(voice) + " -s 150 -w '" + wav +
                                "' \"" + kText + "\" 2>/dev/null";
    // Any synthesis failure returns an empty signal.
    if (std::system(command.c_str()) != 0) return {};
    zvoice::ByteSource bytes(wav);
    zvoice::CodecInput input(zvoice::OpenInput(bytes, zvoice::InputOptions{}));
    std::vector<int16_t> block(4096);
    while (const size_t n = input.Read(block))
      speech.insert(speech.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
  }
  // Truncates to whole 160-sample packets, as Conceal and Measure expect.
  speech.resize(speech.size() / kPacket * kPacket);
  // The loss-free decode of the A-law stream.
  zvoice::FrameEncoder encoder(*zvoice::CodecOfType(1));
  zvoice::FrameDecoder decoder(*zvoice::CodecOfType(1));
  std::vector<int16_t> decoded;
  zvoice::EncodeSignal(encoder, 480, speech, [&](std::span<const uint8_t> frame) {
    decoder.Decode(frame);
    decoded.insert(decoded.end(), decoder.samples().begin(), decoder.samples().end());
  });
  // Sets the decode to exactly the speech's length, dropping anything the last frame added past
  // it.
  decoded.resize(speech.size());
  return decoded;
}

}  // namespace zvoice_test

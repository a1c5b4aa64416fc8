// What a headerless stream may be: 16-bit PCM in either byte order, 8-bit
// unsigned PCM, G.711 A-law and mu-law, and G.726 at four rates in both bit
// orders. Each hypothesis turns bytes into 8000 Hz samples as a decoder would.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace zvoice {

enum class SampleLayout { kS16Le, kS16Be, kU8, kCodec };

struct Hypothesis {
  const char *name;         // the name zvoice takes for it: s16le, pcma, G726-32, ...
  const char *description;  // for people: "G.726 32 kbit/s, LSB-first (RTP)"
  SampleLayout layout;
  int codec_type;        // the library's type for kCodec, else 0
  int bytes_per_second;  // at 8000 samples per second
  int bytes_per_group;   // the bytes in which whole code words or samples align
  const char *command;   // zvoice arguments that decode it, before the file name
};

std::span<const Hypothesis> AllHypotheses();

// Turns bytes into samples under one hypothesis, as one stream: a G.726
// decoder keeps its state from one call to the next until Reset().
class HypothesisDecoder {
 public:
  explicit HypothesisDecoder(const Hypothesis &hypothesis);
  ~HypothesisDecoder();
  HypothesisDecoder(const HypothesisDecoder &) = delete;
  HypothesisDecoder &operator=(const HypothesisDecoder &) = delete;

  void Reset();
  // Appends the samples of `bytes` to `out`. Bytes that do not fill a whole
  // sample or a whole 10 ms block of codes are ignored.
  void Decode(std::span<const uint8_t> bytes, std::vector<int16_t> &out);

 private:
  struct Codec;
  const Hypothesis &hypothesis_;
  std::unique_ptr<Codec> codec_;
};

}  // namespace zvoice

// Frequency-weighted segmental SNR (fwSNRseg, Hu and Loizou 2008) of decoded
// audio against its input: the SNR of the magnitude spectrum in each of 25
// critical bands, weighted towards the bands where the input is loud, which
// follows heard quality more closely than a plain segmental SNR does.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace zvoice {

// Edges in Hz of the 25 critical bands from 0 to 4000 Hz: equal steps of
// 0.69 Bark on Zwicker and Terhardt's Bark scale
// (z = 13 atan(0.00076 f) + 3.5 atan((f / 7500)^2)), rounded to whole Hz.
// The bands are 70 Hz wide at the bottom and widen with frequency as the ear's
// critical bands do. Band j covers [edge j, edge j + 1); the last one includes
// 4000 Hz.
inline constexpr std::array<int, 26> kWeightedSnrBandEdgesHz = {
    0,    70,   140,  211,  283,  357,  433,  511,  593,  678,  768,  863,  965,
    1075, 1193, 1323, 1466, 1625, 1803, 2004, 2233, 2495, 2797, 3145, 3544, 4000};

// Measures 8000 Hz audio as it arrives, in chunks of any length, with fixed
// memory. Frames of 30 ms (240 samples) advance by 60 samples (75 % overlap);
// each is Hann-windowed and its spectrum taken. Per band, with X the input's
// and Y the decoded audio's sum of bin magnitudes in the band, the band SNR is
// 10 log10(X^2 / (X - Y)^2) (the upper limit when X == Y); the frame's value is
// the mean of the band SNRs weighted by X^0.2, held within -10..35 dB; the
// result is the mean over frames. Frames whose input is below -50 dBFS are not
// counted, so that silence neither rewards nor punishes a codec.
class WeightedSnrMeter {
 public:
  static constexpr int kRate = 8000;
  static constexpr size_t kFrameSamples = 240;
  static constexpr size_t kHopSamples = 60;
  static constexpr double kMinFrameDb = -10.0;
  static constexpr double kMaxFrameDb = 35.0;

  WeightedSnrMeter();
  ~WeightedSnrMeter();
  WeightedSnrMeter(WeightedSnrMeter &&) noexcept;
  WeightedSnrMeter &operator=(WeightedSnrMeter &&) noexcept;

  // Takes the next stretch of the input and of the decoded audio, the same
  // length.
  void Add(std::span<const int16_t> reference, std::span<const int16_t> decoded);
  // fwSNRseg in dB of the frames complete so far; NaN when none was loud
  // enough to count (a silent input).
  double Result() const;

 private:
  struct Fft;
  void MeasureFrame();

  std::unique_ptr<Fft> fft_;
  std::array<int16_t, kFrameSamples> reference_{};
  std::array<int16_t, kFrameSamples> decoded_{};
  size_t fill_ = 0;
  double frame_db_sum_ = 0.0;
  uint64_t frames_ = 0;
};

}  // namespace zvoice

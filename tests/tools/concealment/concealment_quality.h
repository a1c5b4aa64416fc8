// Measures of concealment on speech: losses of 20 ms packets drawn from a
// seed, filled by the concealer, by silence and by repeating the previous
// packet, and compared with the loss-free decode over the concealed stretches
// plus 10 ms after each (log-spectral distance and segmental SNR
// in 20 ms frames 10 ms apart).
// Shared by the quality test and bench/rtp_bench.sh.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zvoice_test {

enum class Fill { kConcealer, kSilence, kRepetition };

struct Quality {
  double lsd_db = 0;     // mean log-spectral distance
  double segsnr_db = 0;  // mean segmental SNR, each frame clamped to -10..35 dB
  size_t frames = 0;
};

// Which 20 ms packets of `packets` are lost, each with `percent` chance.
std::vector<bool> LossPattern(size_t packets, double percent, uint64_t seed);

// The signal as `fill` leaves it after the losses.
std::vector<int16_t> Conceal(const std::vector<int16_t> &clean, const std::vector<bool> &lost,
                             Fill fill);

Quality Measure(const std::vector<int16_t> &clean, const std::vector<int16_t> &concealed,
                const std::vector<bool> &lost);

// A minute and more of speech at 8000 Hz, A-law coded and decoded: spoken
// by espeak-ng in two voices and resampled. Empty when espeak-ng fails.
std::vector<int16_t> SpeechMinute(const std::string &work_dir);

}  // namespace zvoice_test

// Coding speed as a multiple of real time. A pass over a block is timed
// once for real and then repeated on copies of the coder state until enough
// time has gone by, so that a short clip still gives a steady figure.
#pragma once

#include <chrono>
#include <cstdint>

namespace zvoice {

class CodingTiming {
 public:
  // Each timing repeats its first blocks until this much time has gone by.
  static constexpr double kMinSeconds = 0.05;

  double seconds() const { return seconds_; }
  // Audio duration over coding time at 8000 Hz; 0 before any timing.
  double TimesRealTime() const {
    return seconds_ > 0.0 ? static_cast<double>(samples_) / 8000.0 / seconds_ : 0.0;
  }

  // Runs `pass(true)` once, then `pass(false)` (the same work on copies of
  // the state) until the timing is steady.
  template <typename Pass>
  void Time(uint64_t samples, const Pass &pass) {
    bool real = true;
    do {
      const auto start = std::chrono::steady_clock::now();
      pass(real);
      seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      samples_ += samples;
      real = false;
    } while (seconds_ < kMinSeconds);
  }

 private:
  double seconds_ = 0.0;
  uint64_t samples_ = 0;
};

}  // namespace zvoice

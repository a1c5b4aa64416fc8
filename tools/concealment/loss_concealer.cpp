#include "concealment/loss_concealer.h"

#include <algorithm>
#include <cmath>

namespace zvoice {
namespace {

// Rounded half away from zero and clamped to 16 bits, as std::lround and a
// clamp would, without lround's library call on every sample.
int16_t Clamp(double v) {
  if (!(v > -32768.5 && v < 32767.5)) return v > 0 ? int16_t{32767} : int16_t{-32768};
  const auto whole = static_cast<int32_t>(v);  // towards zero
  const double rest = v - whole;               // exact
  return static_cast<int16_t>(whole + (rest >= 0.5) - (rest <= -0.5));
}

// The sum of a[i] * b[i], exact.
int64_t Dot(const int16_t *a, const int16_t *b, int count) {
  int64_t sum = 0;
  for (int i = 0; i < count; ++i) sum += int32_t{a[i]} * b[i];
  return sum;
}

}  // namespace

LossConcealer::LossConcealer(int rate)
    : min_pitch_(rate / 200),      // 5 ms: 200 Hz
      max_pitch_(rate * 3 / 200),  // 15 ms: 66 Hz
      window_(rate / 50),          // 20 ms
      history_size_(3 * max_pitch_ + rate / 400),
      step_(rate / 100),
      silent_after_(rate * 6 / 100) {
  history_size_ = std::max(history_size_, window_ + max_pitch_);
}

void LossConcealer::Received(std::span<const int16_t> samples) {
  size_t i = 0;
  if (in_gap_) {
    // Overlap-add from the gap's signal into the received one over a
    // quarter period; after gaps longer than 20 ms, whose end is faded, the
    // joint grows by 4 ms per 10 ms, up to 10 ms, for a gentler return.
    const size_t tens = (gap_ - 1) / static_cast<size_t>(step_);  // whole 10 ms after the first
    const size_t extra = tens > 1 ? tens - 1 : 0;
    const size_t joint = std::min<size_t>(
        static_cast<size_t>(overlap_) + extra * static_cast<size_t>(step_) * 4 / 10,
        static_cast<size_t>(step_));
    for (; i < samples.size() && i < joint; ++i) {
      const double w = (static_cast<double>(i) + 0.5) / static_cast<double>(joint);
      const int16_t synthetic = Synthesize();
      const int16_t mixed = Clamp(w * samples[i] + (1 - w) * synthetic);
      out_.push_back(mixed);
    }
    if (i < joint) return;  // the joint continues with the next samples
    in_gap_ = false;
  }
  const auto rest = samples.subspan(i);
  out_.insert(out_.end(), rest.begin(), rest.end());
  held_ = std::min(out_.size() - consumed_, static_cast<size_t>(max_pitch_ / 4));
}

void LossConcealer::Lost(size_t count) {
  if (count == 0) return;
  if (!in_gap_) StartGap();
  const size_t at = out_.size();
  out_.resize(at + count);
  for (size_t i = 0; i < count; ++i) out_[at + i] = Synthesize();
  concealed_ += count;
  held_ = 0;
}

void LossConcealer::StartGap() {
  const size_t n = static_cast<size_t>(history_size_);
  // The history oldest first: x[n - 1] is the last sample before the gap;
  // silence before the first sample.
  const int16_t *x = out_.data() + out_.size() - std::min(out_.size(), n);
  if (out_.size() < n) {
    linear_.assign(n - out_.size(), 0);
    linear_.insert(linear_.end(), out_.begin(), out_.end());
    x = linear_.data();
  }
  auto past = [&](size_t back) { return static_cast<double>(x[n - back]); };  // 1: the last
  // The pitch period: the lag whose earlier stretch best matches the last
  // 20 ms, normalised by that stretch's energy; searched on every second
  // sample and every second lag first, then refined around the best.
  const int16_t *recent = x + n - static_cast<size_t>(window_);
  auto score = [](int64_t correlation, int64_t energy) {
    return static_cast<double>(correlation) / std::sqrt(static_cast<double>(energy));
  };
  // The coarse search works on every second sample, gathered side by side so
  // that its sums run over adjacent samples: `even` holds the stretch, and
  // `before` what lies up to the longest coarse lag before it, so that the
  // stretch `lags - 1 - m` samples into `before` is the one at lag
  // min_pitch_ + 2m.
  const int half = (window_ + 1) / 2;
  const int lags = (max_pitch_ - min_pitch_) / 2 + 1;
  std::vector<int16_t> &even = even_;
  std::vector<int16_t> &before = before_;
  even.resize(static_cast<size_t>(half));
  before.resize(static_cast<size_t>(half + lags - 1));
  for (int i = 0; i < half; ++i) even[static_cast<size_t>(i)] = recent[2 * i];
  for (int j = 0; j < half + lags - 1; ++j) {
    before[static_cast<size_t>(j)] = recent[2 * (j - (lags - 1)) - min_pitch_];
  }
  // Its energy slides from lag to lag: one sample in, one out.
  auto square = [](int16_t v) { return int64_t{int32_t{v} * v}; };
  const int16_t *lagged = before.data() + lags - 1;
  int64_t energy = 1 + Dot(lagged, lagged, half);
  int coarse = max_pitch_;
  double best = -1e300;
  for (int m = 0; m < lags; ++m, --lagged) {
    if (const double s = score(Dot(even.data(), lagged, half), energy); s > best) {
      best = s;
      coarse = min_pitch_ + 2 * m;
    }
    if (m + 1 < lags) energy += square(lagged[-1]) - square(lagged[half - 1]);
  }
  best = -1e300;
  pitch_ = coarse;
  for (int lag = std::max(min_pitch_, coarse - 1); lag <= std::min(max_pitch_, coarse + 1); ++lag) {
    const int16_t *earlier = recent - lag;
    if (const double s = score(Dot(recent, earlier, window_), 1 + Dot(earlier, earlier, window_));
        s > best) {
      best = s;
      pitch_ = lag;
    }
  }
  periods_.resize(3 * static_cast<size_t>(pitch_));
  for (size_t k = 0; k < periods_.size(); ++k) {
    periods_[k] = static_cast<int16_t>(past(periods_.size() - k));
  }
  in_gap_ = true;
  gap_ = 0;
  periods_used_ = 1;
  overlap_ = std::max(1, pitch_ / 4);
  fade_from_.clear();
  // The first period repeated starts where the signal one period before the
  // gap's start stood, so the last samples before the gap fade into that.
  phase_ = 0;
  const size_t joint = std::min(static_cast<size_t>(overlap_), held_);
  const size_t p = static_cast<size_t>(pitch_);
  const size_t first = periods_.size() - p;  // the last period in periods_
  for (size_t i = 0; i < joint; ++i) {
    // Output sample `joint - i` before the gap, and its counterpart one period earlier.
    const size_t back = joint - i;
    int16_t &real = out_[out_.size() - back];
    const double earlier = periods_[first - back];
    const double w = (static_cast<double>(i) + 0.5) / static_cast<double>(joint);
    real = Clamp((1 - w) * real + w * earlier);
  }
}

int16_t LossConcealer::Synthesize() {
  const size_t p = static_cast<size_t>(pitch_);
  if (periods_used_ < 3 && gap_ > 0 && gap_ % static_cast<size_t>(step_) == 0 &&
      gap_ < static_cast<size_t>(silent_after_)) {
    // Every 10 ms one more period from further back, joined by overlap-add.
    fade_from_.clear();
    size_t at = phase_;
    const size_t used = static_cast<size_t>(periods_used_) * p;
    for (int k = 0; k < overlap_; ++k) {
      fade_from_.push_back(periods_[periods_.size() - used + at]);
      at = (at + 1) % used;
    }
    fade_at_ = 0;
    ++periods_used_;
    phase_ %= p;  // the same phase in the earliest period now used
  }
  const size_t used = static_cast<size_t>(periods_used_) * p;
  double value = periods_[periods_.size() - used + phase_];
  if (++phase_ == used) phase_ = 0;
  if (fade_at_ < fade_from_.size()) {
    const double w = (static_cast<double>(fade_at_) + 0.5) / static_cast<double>(fade_from_.size());
    value = w * value + (1 - w) * fade_from_[fade_at_];
    ++fade_at_;
  }
  // Full level for 10 ms, then 20 % less per 10 ms: silent at 60 ms.
  const double past_first = static_cast<double>(gap_) - step_;
  const double gain = past_first <= 0 ? 1.0 : std::max(0.0, 1.0 - 0.2 * past_first / step_);
  ++gap_;
  return Clamp(value * gain);
}

void LossConcealer::Flush() {
  held_ = 0;
}

void LossConcealer::Consume(size_t count) {
  consumed_ += std::min(count, out_.size() - consumed_ - held_);
  // Samples taken stay as the history of the next gap; beyond that, they go
  // once there are enough of them that moving the rest costs little.
  const size_t n = static_cast<size_t>(history_size_);
  if (consumed_ >= 2 * n + 4096) {
    const size_t drop = consumed_ - n;
    out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(drop));
    consumed_ -= drop;
  }
}

}  // namespace zvoice

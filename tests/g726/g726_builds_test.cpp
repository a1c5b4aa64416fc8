// The frame loops of every build (g726_builds.h) against the scalar step, at
// every width and in both bit orders: a run over speech-like, overloading,
// random or silent samples, or over random or extreme code words, from a
// reset, mid-stream, boundary or damaged channel, and of counts that end in a
// partial group of eight, gives the payload bytes or samples and the 26
// channel words that the scalar step gives coding the same samples one at a
// time.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "g726/g726.h"
#include "g726/g726_builds.h"
#include "g726/g726_channel.h"
#include "g726/g726_coder.h"
#include "g726_test_util.h"

namespace {

using zt::G726Channel;
using zt::G726Order;
using zt_g726_test::kWidths;
using zt_g726_test::PackBits;
using zt_g726_test::UnpackBits;
using zt_g726_test::Width;
using zt_g726_test::Words;

enum class Build { kReference, kAvx2 };

struct RunCase {
  Width width;
  G726Order order;
  Build build;
  bool msb_first() const { return order == G726Order::kMsbFirst; }
};

std::string NameOf(const RunCase &c) {
  return std::string(c.width.name) + (c.msb_first() ? "Msb" : "Lsb") +
         (c.build == Build::kAvx2 ? "Avx2" : "Reference");
}

void PrintTo(const RunCase &c, std::ostream *os) {
  *os << NameOf(c);
}

struct RunCaseName {
  std::string operator()(const testing::TestParamInfo<RunCase> &info) const {
    return NameOf(info.param);
  }
};

std::vector<RunCase> AllRunCases() {
  std::vector<RunCase> cases;
  for (const Build build : {Build::kReference, Build::kAvx2}) {
    for (const G726Order order : {G726Order::kLsbFirst, G726Order::kMsbFirst}) {
      for (const Width &w : kWidths) cases.push_back({w, order, build});
    }
  }
  return cases;
}

Words WordsOf(const G726Channel &c) {
  return std::bit_cast<Words>(c);
}

G726Channel ResetChannel(int bits) {
  ZT_VOICE_STATE state;
  zt::G726_Reset(state, bits);
  return std::bit_cast<G726Channel>(state);
}

// The scalar step at width bits: a sample to its code word, or a code word to
// its sample.
int ScalarStep(G726Channel &c, int bits, bool encode, int value) {
  int result = 0;
  zt::G726_WithWidth(bits, [&](auto width) {
    constexpr int kBits = decltype(width)::value;
    result = encode ? zt::G726_CodeSample<kBits, true>(c, value)
                    : zt::G726_CodeSample<kBits, false>(c, value);
  });
  return result;
}

// The first element where two sequences of the same length differ.
template <typename Seq>
testing::AssertionResult Same(const char *what, const Seq &expected, const Seq &actual) {
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] != actual[i]) {
      return testing::AssertionFailure()
             << what << " " << i << ": expected " << +expected[i] << ", got " << +actual[i];
    }
  }
  return testing::AssertionSuccess();
}

// ---- Samples ----------------------------------------------------------------

constexpr int kSignalLength = 2600;

int16_t Clip(double x) {
  return static_cast<int16_t>(std::lround(std::clamp(x, -32768.0, 32767.0)));
}

// Voiced speech in outline: a gliding pitch whose harmonics are shaped by two
// formants, syllables of about 120 ms with pauses between them, and a little
// noise.
std::vector<int16_t> SpeechLike(std::mt19937 &rng) {
  std::vector<int16_t> pcm;
  double phase = 0;
  for (int i = 0; i < kSignalLength; ++i) {
    const double t = i / 8000.0;
    const double f0 = 130 + 40 * std::sin(2 * std::numbers::pi * 3 * t);
    phase += 2 * std::numbers::pi * f0 / 8000;
    double voiced = 0;
    for (int h = 1; h <= 16; ++h) {
      const double f = h * f0;
      const double gain =
          1 / (1 + std::pow((f - 700) / 150, 2)) + 0.6 / (1 + std::pow((f - 1800) / 250, 2)) + 0.05;
      voiced += gain * std::sin(h * phase);
    }
    const double envelope = std::max(0.0, std::sin(2 * std::numbers::pi * 4 * t));
    pcm.push_back(Clip(5000 * envelope * voiced + static_cast<int>(rng() % 401) - 200));
  }
  return pcm;
}

struct Samples {
  const char *name;
  std::vector<int16_t> pcm;
};

std::vector<Samples> SampleInputs(std::mt19937 &rng) {
  std::vector<Samples> inputs{{"speech", SpeechLike(rng)},
                              {"full-scale square", {}},
                              {"clipped tone", {}},
                              {"random", {}},
                              {"silence", std::vector<int16_t>(kSignalLength, 0)}};
  for (int i = 0; i < kSignalLength; ++i) {
    inputs[1].pcm.push_back((i / 9) % 2 == 0 ? int16_t{32767} : int16_t{-32768});
    inputs[2].pcm.push_back(Clip(4 * 32767.0 * std::sin(2 * std::numbers::pi * 1020 * i / 8000)));
    inputs[3].pcm.push_back(static_cast<int16_t>(rng()));
  }
  return inputs;
}

// ---- Code words ---------------------------------------------------------------

struct Payload {
  const char *name;
  std::vector<uint8_t> bytes;
};

constexpr int kPayloadBytes = 640;

std::vector<Payload> PayloadInputs(int b, bool msb_first, std::mt19937 &rng,
                                   const std::vector<int16_t> &speech) {
  const int ncodes = 8 * kPayloadBytes / b;
  // The positive code word of the largest magnitude; largest + 1 is the negative one.
  const int largest = (1 << (b - 1)) - 1;
  std::vector<int> positive(ncodes, largest), negative(ncodes, largest + 1), alternating;
  std::vector<int> all_ones(ncodes, (1 << b) - 1), coded;
  for (int i = 0; i < ncodes; ++i) alternating.push_back(i % 2 == 0 ? largest : largest + 1);
  G726Channel encoder = ResetChannel(b);
  for (int i = 0; i < ncodes; ++i) coded.push_back(ScalarStep(encoder, b, true, speech[i]));
  const auto pack = [&](const std::vector<int> &codes) {
    return PackBits(codes, b, msb_first, 8 * kPayloadBytes);
  };
  std::vector<uint8_t> random(kPayloadBytes);
  for (uint8_t &byte : random) byte = static_cast<uint8_t>(rng());
  return {{"random codes", random},
          {"speech codes", pack(coded)},
          {"largest positive", pack(positive)},
          {"largest negative", pack(negative)},
          {"largest of alternating sign", pack(alternating)},
          {"all-ones codes", pack(all_ones)}};
}

// ---- Channels -----------------------------------------------------------------

struct Start {
  const char *name;
  G726Channel channel;
};

// A raw block through the loader, which takes each adaptive word to its range.
G726Channel Loaded(G726Channel raw, int bits) {
  raw.coding = zt::kG726Linear;
  raw.code_bits = bits;
  return zt::G726_LoadChannel(std::bit_cast<ZT_VOICE_STATE>(raw), bits);
}

// A value of the floating format whose mantissa has its leading bit.
int32_t RandomFloat(std::mt19937 &rng) {
  const auto sign = static_cast<int32_t>(rng() % 2);
  const auto exponent = static_cast<int32_t>(rng() % 16);
  const int32_t mantissa = exponent == 0 ? 32 : 32 + static_cast<int32_t>(rng() % 32);
  return sign << 10 | exponent << 6 | mantissa;
}

std::vector<Start> Starts(int bits, std::mt19937 &rng) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  G726Channel streamed = ResetChannel(bits);
  for (int i = 0; i < 300; ++i) ScalarStep(streamed, bits, true, static_cast<int16_t>(rng()));

  // Raw words beyond their ranges, which the loader takes to the ends. At
  // the top: a1 at its limit for the lowest a2, and the largest history
  // magnitudes of both signs.
  G726Channel top{};
  top.a1 = top.ap = top.dml = top.dms = top.yl = top.yu = kMax;
  top.a2 = kMin;
  top.b.fill(kMax);
  top.dq = {1023, 2047, 1023, 2047, 1023, 2047};
  top.pk1 = top.pk2 = -1;
  top.sr1 = 1023;
  top.sr2 = 2047;
  top.td = 1;
  // At the bottom: zero history of both signs.
  G726Channel bottom{};
  bottom.a1 = bottom.ap = bottom.dml = bottom.dms = bottom.yl = bottom.yu = kMin;
  bottom.a2 = kMax;
  bottom.b.fill(kMin);
  bottom.dq = {32, 1056, 32, 1056, 32, 1056};
  bottom.sr1 = 32;
  bottom.sr2 = 1056;
  // A tone flag with the lowest transition threshold, and the largest y in
  // fast mode, so that the first sizeable dq restarts the predictor; zero
  // coefficients at both ends and means that disagree.
  G726Channel tone{};
  tone.a1 = tone.a2 = tone.yl = kMin;
  tone.ap = 256;
  tone.b = {kMax, kMin, kMax, kMin, kMax, kMin};
  tone.dml = tone.yu = kMax;
  tone.dq = {2047, 96, 1023, 1120, 1056, 32};
  tone.pk1 = -1;
  tone.sr1 = 2047;
  tone.sr2 = 1023;
  tone.td = 1;
  // Words of every sign and size around their ranges, and a history of
  // values of the floating format as FLOATA and FLOATB make them.
  Words raw;
  for (int32_t &w : raw) w = static_cast<int32_t>(rng() % 800000) - 400000;
  G726Channel random = std::bit_cast<G726Channel>(raw);
  for (int32_t &dqn : random.dq) dqn = RandomFloat(rng);
  random.sr1 = RandomFloat(rng);
  random.sr2 = RandomFloat(rng);

  // A damaged history: mantissas without their leading bit, and a zero
  // exponent with a mantissa other than 32, which no sample coder writes.
  G726Channel damaged = random;
  damaged.dq = {33, 31 | 3 << 6, 0, 1024 | 5 << 6 | 7, 63, 32};
  damaged.sr1 = 1;
  damaged.sr2 = 1024 | 15 << 6;

  return {{"reset", ResetChannel(bits)},
          {"after a random stream", streamed},
          {"every word at its top", Loaded(top, bits)},
          {"every word at its bottom", Loaded(bottom, bits)},
          {"tone at the ends", Loaded(tone, bits)},
          {"random block", Loaded(random, bits)},
          {"damaged history", Loaded(damaged, bits)}};
}

// ---- Runs ---------------------------------------------------------------------

using EncodeRunFn = void (*)(G726Channel &, const int16_t *, uint8_t *, int, int,
                             G726Order) noexcept;
using DecodeRunFn = void (*)(G726Channel &, const uint8_t *, int16_t *, int, int,
                             G726Order) noexcept;

class Runs : public testing::TestWithParam<RunCase> {
 protected:
  void SetUp() override {
    if (GetParam().build != Build::kAvx2) return;
#if defined(ZT_VOICE_X86)
    if (!zt::g726_avx2::Supported()) {
      GTEST_SKIP() << "not run: this processor cannot run the AVX2 build";
    }
#else
    GTEST_SKIP() << "not run: this is a portable build, without the AVX2 build";
#endif
  }
  EncodeRunFn EncodeRun() const {
#if defined(ZT_VOICE_X86)
    if (GetParam().build == Build::kAvx2) return &zt::g726_avx2::EncodeRun;
#endif
    return &zt::g726_reference::EncodeRun;
  }
  DecodeRunFn DecodeRun() const {
#if defined(ZT_VOICE_X86)
    if (GetParam().build == Build::kAvx2) return &zt::g726_avx2::DecodeRun;
#endif
    return &zt::g726_reference::DecodeRun;
  }
};

constexpr uint8_t kByteMarker = 0xA5;
constexpr int16_t kSampleMarker = 0x5A5A;
constexpr int kGuard = 8;

// Each count twice in a row, the second run from the channel the first left.
TEST_P(Runs, EncodeEqualsTheScalarStep) {
  const RunCase c = GetParam();
  const int b = c.width.bits;
  std::mt19937 rng(zt_g726_test::TestSeed());
  SCOPED_TRACE(testing::Message() << "ZT_TEST_SEED=" << zt_g726_test::TestSeed());
  const std::vector<Samples> inputs = SampleInputs(rng);
  for (const Start &start : Starts(b, rng)) {
    for (const Samples &input : inputs) {
      for (const int count : {1, 2, 6, 10, 13, 160, 482}) {
        G726Channel run = start.channel;
        G726Channel ref = start.channel;
        for (int call = 0; call < 2; ++call) {
          SCOPED_TRACE(testing::Message() << start.name << ", " << input.name << ", count " << count
                                          << ", call " << call);
          // Exactly the samples of the run, so that a read beyond them is
          // out of bounds under the address sanitizer.
          const auto first = input.pcm.begin() + call * count;
          const std::vector<int16_t> pcm(first, first + count);
          std::vector<int> codes;
          for (const int16_t x : pcm) codes.push_back(ScalarStep(ref, b, true, x));
          const int nbytes = (count * b + 7) / 8;
          std::vector<uint8_t> expected = PackBits(codes, b, c.msb_first(), 8 * nbytes);
          expected.resize(nbytes + kGuard, kByteMarker);
          std::vector<uint8_t> payload(nbytes + kGuard, kByteMarker);
          EncodeRun()(run, pcm.data(), payload.data(), count, b, c.order);
          ASSERT_TRUE(Same("sample", codes, UnpackBits(payload.data(), b, c.msb_first(), count)));
          ASSERT_TRUE(Same("payload byte", expected, payload));
          ASSERT_TRUE(Same("channel word", WordsOf(ref), WordsOf(run)));
        }
      }
    }
  }
}

// Each payload length twice in a row, the second run from the channel the
// first left. A tail of fewer than b bits holds no code.
TEST_P(Runs, DecodeEqualsTheScalarStep) {
  const RunCase c = GetParam();
  const int b = c.width.bits;
  std::mt19937 rng(zt_g726_test::TestSeed());
  SCOPED_TRACE(testing::Message() << "ZT_TEST_SEED=" << zt_g726_test::TestSeed());
  const std::vector<Payload> inputs = PayloadInputs(b, c.msb_first(), rng, SpeechLike(rng));
  for (const Start &start : Starts(b, rng)) {
    for (const Payload &input : inputs) {
      for (const int nbytes : {1, 2, 3, 7, 13, 61, 301}) {
        G726Channel run = start.channel;
        G726Channel ref = start.channel;
        for (int call = 0; call < 2; ++call) {
          SCOPED_TRACE(testing::Message() << start.name << ", " << input.name << ", " << nbytes
                                          << " bytes, call " << call);
          const auto first = input.bytes.begin() + call * nbytes;
          const std::vector<uint8_t> payload(first, first + nbytes);
          const int count = 8 * nbytes / b;
          std::vector<int16_t> expected;
          for (const int code : UnpackBits(payload.data(), b, c.msb_first(), count)) {
            expected.push_back(static_cast<int16_t>(ScalarStep(ref, b, false, code)));
          }
          expected.resize(count + kGuard, kSampleMarker);
          std::vector<int16_t> pcm(count + kGuard, kSampleMarker);
          DecodeRun()(run, payload.data(), pcm.data(), nbytes, b, c.order);
          ASSERT_TRUE(Same("sample", expected, pcm));
          ASSERT_TRUE(Same("channel word", WordsOf(ref), WordsOf(run)));
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, Runs, testing::ValuesIn(AllRunCases()), RunCaseName{});

}  // namespace

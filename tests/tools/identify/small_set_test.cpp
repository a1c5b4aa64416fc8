// A small labelled set, made at test time: speech, DTMF, a chord and a test
// tone coded into every hypothesis, 2 s excerpts met mid-stream; and
// non-audio bytes. The full evaluation is bench/identify.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "identify/excerpt.h"
#include "identify/hypotheses.h"
#include "identify/identify.h"
#include "test_signals.h"

namespace {

using identify_test::TestFile;

// A test signal with a label; the captureless lambdas below convert to the function pointer.
struct Signal {
  const char *name;
  std::vector<int16_t> (*make)();
};

// The DTMF string has 24 digits at 0.2 s each, which is 4.8 s and enough for 1.5 s of skip plus a
// 2 s excerpt. The four chord sines at 0.1 each peak below 0.4 of full scale.
const Signal kSignals[] = {
    {"speech", [] { return identify_test::SpeechClip(6); }},
    {"dtmf", [] { return identify_test::Dtmf("159#26*0D3A7B48C0#9*21D5"); }},
    {"chord",
     [] {
       return identify_test::Sines({262, 330, 392, 523}, 0.1, 6);
     }},
    {"tone", [] { return identify_test::Sines({1004}, 0.2, 6); }},
};

std::vector<std::string> HypothesisNames() {
  std::vector<std::string> names;
  for (const zvoice::Hypothesis &h : zvoice::AllHypotheses()) names.push_back(h.name);
  return names;
}

// The names a report's verdict stands for: its own and those of hypotheses
// that decode the bytes to the same samples.
std::vector<std::string> Answer(const zvoice::Identification &result) {
  // An unknown verdict is compared by the name "unknown".
  if (result.unknown) return {"unknown"};
  std::vector<std::string> names{result.candidates.front().hypothesis->name};
  for (const zvoice::Hypothesis *h : result.candidates.front().same_as) names.push_back(h->name);
  return names;
}

// The temporary file is removed when this returns; only the identification result is kept.
zvoice::Identification IdentifyBytes(const std::vector<uint8_t> &bytes, const std::string &name) {
  const TestFile file(name);
  file.Write(bytes);
  return zvoice::Identify(zvoice::ReadExcerpt(file.path(), zvoice::kDefaultSeconds), std::nullopt);
}

class SmallSetTest : public testing::TestWithParam<std::tuple<size_t, std::string>> {};

TEST_P(SmallSetTest, NamesTheHypothesisOfATwoSecondExcerpt) {
  const size_t signal = std::get<0>(GetParam());
  const std::string hypothesis_name = std::get<1>(GetParam());
  const auto hypotheses = zvoice::AllHypotheses();
  const zvoice::Hypothesis &hypothesis =
      *std::find_if(hypotheses.begin(), hypotheses.end(),
                    [&](const zvoice::Hypothesis &h) { return h.name == hypothesis_name; });
  const std::vector<uint8_t> stream =
      identify_test::Encode(kSignals[signal].make(), hypothesis_name);
  // 2 s from 1.5 s on: a stream met mid-way, in whole code groups.
  const auto group = static_cast<size_t>(hypothesis.bytes_per_group);
  // Both values are rounded down to whole code groups. For example, at 16000 bytes per second with
  // 2-byte groups, the excerpt starts at byte 24000 and runs for 32000 bytes.
  const size_t start = static_cast<size_t>(hypothesis.bytes_per_second) * 3 / 2 / group * group;
  const size_t length = static_cast<size_t>(hypothesis.bytes_per_second) * 2 / group * group;
  ASSERT_LE(start + length, stream.size());
  const std::vector<uint8_t> excerpt(stream.begin() + static_cast<std::ptrdiff_t>(start),
                                     stream.begin() + static_cast<std::ptrdiff_t>(start + length));

  const zvoice::Identification result = IdentifyBytes(excerpt, "excerpt");
  const auto answer = Answer(result);
  EXPECT_NE(std::find(answer.begin(), answer.end(), hypothesis_name), answer.end())
      << kSignals[signal].name << " as " << hypothesis_name << " identified as " << answer.front();
}

INSTANTIATE_TEST_SUITE_P(EveryHypothesis, SmallSetTest,
                         testing::Combine(testing::Range<size_t>(0, std::size(kSignals)),
                                          testing::ValuesIn(HypothesisNames())),
                         [](const auto &info) {
                           std::string name = std::string(kSignals[std::get<0>(info.param)].name) +
                                              "_" + std::get<1>(info.param);
                           // Test names may hold only letters, digits and underscores, so
                           // "AAL2-G726-24" becomes "AAL2_G726_24".
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

struct NonAudio {
  const char *name;
  std::vector<uint8_t> bytes;
};

TEST(SmallSetNonAudioTest, RandomBytesTextAndMachineCodeAreUnknown) {
  const NonAudio cases[] = {
      {"random 1", identify_test::RandomBytes(32000, 1)},
      {"random 2", identify_test::RandomBytes(160000, 2)},
      {"random short", identify_test::RandomBytes(900, 3)},
      {"text", identify_test::Text(32000)},
      {"machine code 1", identify_test::MachineCode(32000, 4)},
      {"machine code 2", identify_test::MachineCode(160000, 5)},
  };
  for (const NonAudio &c : cases) {
    const zvoice::Identification result = IdentifyBytes(c.bytes, "nonaudio");
    // The text after << is built only when the expectation fails, that is, when the result is not
    // unknown.
    EXPECT_TRUE(result.unknown) << c.name << " identified as "
                                << result.candidates.front().hypothesis->name;
  }
}

}  // namespace

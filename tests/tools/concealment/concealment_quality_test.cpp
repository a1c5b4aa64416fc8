// Concealment on a minute of speech, several seeds at 1, 5 and 10 % loss:
// over the concealed stretches plus 10 ms after each, the concealer's
// log-spectral distance to the loss-free decode is lower than silence
// filling's and than plain repetition of the previous packet's.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "concealment_quality.h"

namespace zvoice_test {
namespace {

TEST(ConcealmentQuality, BeatsSilenceAndRepetitionOnSpeech) {
  const std::filesystem::path dir = ZT_CONCEALMENT_TEST_DIR;
  std::filesystem::create_directories(dir);
  const std::vector<int16_t> speech = SpeechMinute(dir.string());
  ASSERT_GE(speech.size(), 60u * 8000)
      << "espeak-ng (scripts/packages.txt) made no minute of speech";
  std::printf("speech: %.1f s\n", static_cast<double>(speech.size()) / 8000);
  std::printf("loss  seed  LSD dB: conceal silence repeat   segSNR dB: conceal silence repeat\n");
  for (double percent : {1.0, 5.0, 10.0}) {
    double lsd[3] = {};
    for (uint64_t seed : {1, 2, 3, 4}) {
      const auto lost = LossPattern(speech.size() / 160, percent, seed);
      Quality q[3];
      int i = 0;
      for (Fill fill : {Fill::kConcealer, Fill::kSilence, Fill::kRepetition}) {
        q[i] = Measure(speech, Conceal(speech, lost, fill), lost);
        lsd[i] += q[i].lsd_db;
        ++i;
      }
      std::printf("%3.0f%%  %4llu  %15.2f %7.2f %6.2f  %18.2f %7.2f %6.2f\n", percent,
                  static_cast<unsigned long long>(seed), q[0].lsd_db, q[1].lsd_db, q[2].lsd_db,
                  q[0].segsnr_db, q[1].segsnr_db, q[2].segsnr_db);
      EXPECT_LT(q[0].lsd_db, q[1].lsd_db) << percent << "% seed " << seed;
      EXPECT_LT(q[0].lsd_db, q[2].lsd_db) << percent << "% seed " << seed;
    }
    std::printf("%3.0f%%  mean  %15.2f %7.2f %6.2f\n", percent, lsd[0] / 4, lsd[1] / 4, lsd[2] / 4);
  }
}

}  // namespace
}  // namespace zvoice_test

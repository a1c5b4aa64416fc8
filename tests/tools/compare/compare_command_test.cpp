// zvoice compare end to end: rows chosen by --codecs and --chain, JSON and
// CSV on standard output, the report, and each kind of bad input refused in
// one line before any work.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "cli/zvoice_runner.h"

namespace {

namespace fs = std::filesystem;
using zvoice_test::RunResult;

// Adds nothing to zvoice_test::ZvoiceTest; it only gives these end-to-end tests their suite name.
class Compare : public zvoice_test::ZvoiceTest {};

TEST_F(Compare, CodecsAndChainsAreTheRowsInOrder) {
  // "pcmu" and "6" come out as g711u and g726-32, so a codec can be picked by another name or by
  // its type number; the three --chain stages become a single row.
  const RunResult r = Run({"compare", "--json", "--codecs", "pcmu,6", "--chain",
                           "g711a,g726-32,g711u", "--loss", "5", "--burst", "3", "--level", "-26"});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  const nlohmann::json json = nlohmann::json::parse(r.out);
  // Rows come in order: the --codecs entries as given, then the chain.
  ASSERT_EQ(json["rows"].size(), 3u);
  EXPECT_EQ(json["rows"][0]["label"], "g711u");
  EXPECT_EQ(json["rows"][1]["label"], "g726-32");
  // A chain's label joins its stages with " > ", in the order the audio passes through them.
  EXPECT_EQ(json["rows"][2]["label"], "g711a > g726-32 > g711u");
  EXPECT_EQ(json["settings"]["loss_percent"], 5.0);
  EXPECT_EQ(json["settings"]["max_burst"], 3);
  // --level is met by gain: the input's measured active level plus the gain applied must equal the
  // level asked for. For example, an input at -20 dBov gets -6 dB of gain to land at -26.
  EXPECT_NEAR(
      json["input"]["active_level_dbov"].get<double>() + json["input"]["gain_db"].get<double>(),
      -26.0, 1e-9);
  for (const auto &row : json["rows"]) {
    EXPECT_GT(row["concealed_ms"].get<double>(), 0.0) << row;
    EXPECT_TRUE(row["weighted_snr_db"].is_number()) << row;
  }
  // Every row lost the same frames.
  EXPECT_EQ(json["rows"][0]["concealed_ms"], json["rows"][2]["concealed_ms"]);
}

TEST_F(Compare, LevelScalesTheInputToTheActiveSpeechLevelAskedFor) {
  // Writes the levelled input into `dir` with --out, then measures that written input.wav again;
  // the level it reports must already sit at -36.
  const auto level_of = [&](const std::string &dir) {
    EXPECT_EQ(
        Run({"compare", "--codecs", "g711a", "--level", "-36", "--out", Path(dir)}).exit_status, 0);
    const RunResult again =
        Run({"compare", "--json", "--codecs", "g711a", "--level", "-36", Path(dir + "/input.wav")});
    return nlohmann::json::parse(again.out)["input"]["active_level_dbov"].get<double>();
  };
  EXPECT_NEAR(level_of("levelled"), -36.0, 0.2);
}

TEST_F(Compare, SilentInputGivesUndefinedFiguresEverywhere) {
  // One second of zeros at 8000 Hz.
  zvoice_test::WriteWav8k(Path("silence.wav"), std::vector<int16_t>(8000, 0));
  const RunResult json = Run({"compare", "--json", "--level", "-26", Path("silence.wav")});
  ASSERT_EQ(json.exit_status, 0) << json.err;
  // NaN is not valid JSON, so undefined figures must appear as null for the parse below to
  // succeed.
  EXPECT_EQ(json.out.find("NaN"), std::string::npos);
  const nlohmann::json parsed = nlohmann::json::parse(json.out);
  for (const auto &row : parsed["rows"]) {
    EXPECT_TRUE(row["snr_db"].is_null()) << row;
    EXPECT_TRUE(row["segmental_snr_db"].is_null()) << row;
    EXPECT_TRUE(row["weighted_snr_db"].is_null()) << row;
  }
  // The run still succeeds with exit 0; the lack of speech is only a message on standard error.
  EXPECT_NE(json.err.find("no active speech"), std::string::npos) << json.err;
  const RunResult csv = Run({"compare", "--csv", "--codecs", "g711a", Path("silence.wav")});
  // CSV gives label g711a, type 1, an empty failure and a 64 kbit/s payload; the undefined figures
  // further along are empty fields.
  EXPECT_NE(csv.out.find("g711a,1,,64,"), std::string::npos) << csv.out;
  EXPECT_EQ(csv.out.find("nan"), std::string::npos) << csv.out;
  const RunResult table = Run({"compare", "--codecs", "g711a", Path("silence.wav")});
  // The human-readable table must not print "nan" either.
  EXPECT_EQ(table.out.find("nan"), std::string::npos) << table.out;
}

TEST_F(Compare, ReportIsOneSelfContainedPage) {
  const RunResult r = Run({"compare", "--codecs", "g711a,adpcm", "--report", Path("cmp.html"),
                           "--report-seconds", "2"});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  // The report's path is announced on standard error, which keeps standard output free for the
  // table.
  EXPECT_NE(r.err.find("cmp.html"), std::string::npos) << r.err;
  std::ifstream in(Path("cmp.html"));
  const std::string page((std::istreambuf_iterator<char>(in)), {});
  // rfind with position 0 matches only at the start, so this is a starts-with test.
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  // The page must not depend on the network. The audio is embedded as base64 data URIs, checked
  // just below.
  EXPECT_EQ(page.find("http://"), std::string::npos);
  EXPECT_EQ(page.find("https://"), std::string::npos);
  EXPECT_NE(page.find("data:audio/wav;base64,"), std::string::npos);
  // The page records the command line that produced it.
  EXPECT_NE(page.find("--report-seconds 2"), std::string::npos) << "the command line";
}

// Refused before any work: one line, exit 2, nothing written.
TEST_F(Compare, BadOptionsAreRefusedInOneLine) {
  // Each case pairs the options added to the command with a text the one-line error must contain.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--codecs", "g711a,g729"}, "g729"},
      {{"--codecs", "g711a,,g711u"}, "missing"},
      {{"--chain", "g711a,opus"}, "opus"},
      {{"--loss", "101"}, "--loss"},
      {{"--loss", "-1"}, "--loss"},
      {{"--burst", "0"}, "--burst"},
      {{"--level", "3"}, "--level"},
      {{"--json", "--csv"}, "--csv"},
      {{"--report", Path("no/such/dir/r.html")}, "--report"},
      {{"--report", Path("")}, "--report"},
  };
  for (const auto &[options, says] : cases) {
    // The --out directory is named first in every case, so its absence after the run shows that no
    // work started.
    std::vector<std::string> args = {"compare", "--out", Path("out")};
    args.insert(args.end(), options.begin(), options.end());
    SCOPED_TRACE(testing::PrintToString(options));
    const RunResult r = Run(args);
    EXPECT_EQ(r.exit_status, 2);
    // Exactly one newline: the refusal is a single line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(Path("out"))) << "work started";
  }
}

}  // namespace

// The machine-readable forms of a comparison: valid JSON and CSV with
// undefined figures marked as such, never NaN.
#include "compare/compared_output.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

namespace zvoice {
namespace {

// The marker of an undefined figure in RowFigures.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds one measured two-stage row and one failed row. The input name and the failure text hold
// commas and quotes to exercise escaping.
Comparison Sample() {
  Comparison c;
  c.input.label = "quiet, \"odd\".wav";
  c.input.samples = 16000;
  ComparedRow measured;
  measured.plan.codecs = {&FindCodec("g711a"), &FindCodec("g726-32")};
  // The infinite SNR and the two NaN figures exercise the "inf", null and empty-field encodings
  // checked below.
  measured.figures =
      RowFigures{64,   65.6, 80, 88, 164, 20,  std::numeric_limits<double>::infinity(),
                 kNaN, kNaN, 0,  0,  900, 1200};
  ComparedRow failed;
  failed.plan.codecs = {&FindCodec("adpcm-lead")};
  failed.failure = "round trip failed, \"badly\"";
  c.rows = {measured, failed};
  return c;
}

TEST(ComparedOutput, JsonHasNullForUndefinedAndNoNaN) {
  // Default settings: frame_ms is 20, and level_dbov is null because no level was asked for.
  const std::string text = ComparisonJson(Sample(), CompareSettings{});
  EXPECT_EQ(text.find("NaN"), std::string::npos);
  const nlohmann::json json = nlohmann::json::parse(text);
  EXPECT_EQ(json["input"]["name"], "quiet, \"odd\".wav");
  EXPECT_EQ(json["settings"]["frame_ms"], 20);
  EXPECT_TRUE(json["settings"]["level_dbov"].is_null());
  const auto &row = json["rows"][0];
  EXPECT_EQ(row["label"], "g711a > g726-32");
  EXPECT_EQ(row["types"], nlohmann::json::array({1, 6}));
  // JSON has no infinity, so an infinite figure is written as the string "inf".
  EXPECT_EQ(row["snr_db"], "inf");
  EXPECT_TRUE(row["segmental_snr_db"].is_null());
  EXPECT_EQ(row["rtp_ipv4_kbps"], 80);
  EXPECT_EQ(json["rows"][1]["failure"], "round trip failed, \"badly\"");
  // A failed row carries its failure text and no figure fields at all.
  EXPECT_FALSE(json["rows"][1].contains("snr_db"));
}

TEST(ComparedOutput, CsvRowsHaveTheHeadersFieldsAndEmptyUndefined) {
  std::istringstream lines(ComparisonCsv(Sample()));
  std::string header, measured, failed;
  std::getline(lines, header);
  std::getline(lines, measured);
  std::getline(lines, failed);
  EXPECT_EQ(header.rfind("label,types,failure,payload_kbps,", 0), 0u) << header;
  // The measured row starts with its label, its types joined by ">", an empty failure and the
  // figures; NaN figures become empty fields between "inf" and the zeros.
  EXPECT_EQ(measured.rfind("g711a > g726-32,1>6,,64,80,88,65.6,164,20,inf,,,0,0,900,1200", 0), 0u)
      << measured;
  // CSV quoting: the failure holds a comma, so it is wrapped in quotes and its inner quotes are
  // doubled. Type 35 is that of adpcm-lead, and the figures are all empty.
  EXPECT_EQ(failed, "adpcm-lead,35,\"round trip failed, \"\"badly\"\"\",,,,,,,,,,,,,");
  const auto fields = [](const std::string &line) {
    return std::count(line.begin(), line.end(), ',');
  };
  // Equal comma counts mean the measured row has exactly as many fields as the header.
  EXPECT_EQ(fields(measured), fields(header));
}

}  // namespace
}  // namespace zvoice

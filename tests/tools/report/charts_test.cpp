// The charts and the numbers on the page: gaps, undefined and failed rows,
// the best bar, and values that never read "nan" or "-0".
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "report/svg_bar_chart.h"
#include "report/svg_line_chart.h"
#include "report/value_format.h"

namespace zvoice {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

size_t Count(const std::string &text, const std::string &what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

struct FormatCase {
  double value;
  const char *text;
};

class FormatValueCases : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatValueCases, Reads) {
  EXPECT_EQ(FormatValue(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Values, FormatValueCases,
                         ::testing::Values(FormatCase{kNan, "–"}, FormatCase{kInf, "∞"},
                                           FormatCase{-kInf, "-∞"}, FormatCase{-0.001, "0.00"},
                                           FormatCase{64.0, "64"}, FormatCase{-3.0, "-3"},
                                           FormatCase{2.346, "2.35"}, FormatCase{13.333, "13.3"},
                                           FormatCase{-12.25, "-12.2"},
                                           FormatCase{1234.6, "1235"}));

// Runs of values become one subpath each; a lone value between gaps a dot.
TEST(LineChart, LeavesGapsAtUndefinedValues) {
  const std::string svg = LineChartHtml(
      {"segSNR", "dB", 1.0, {{"a", {1, 2, kNan, 3, 4}}, {"b", {5, kNan, 6, 7, kNan, 8}}}});
  EXPECT_EQ(Count(svg, "<path"), 2u);
  std::string paths;
  for (size_t at = svg.find(" d=\""); at != std::string::npos; at = svg.find(" d=\"", at + 1)) {
    paths += svg.substr(at, svg.find('"', at + 4) - at);
  }
  EXPECT_EQ(Count(paths, "M"), 3u);  // a: two runs; b: one run and two dots
  EXPECT_EQ(Count(svg, "<circle"), 2u);
  EXPECT_EQ(Count(svg, "<li>"), 2u);  // the legend
}

// Three hours, one value a second: drawn from the means of runs.
TEST(LineChart, AveragesALongSeries) {
  std::vector<double> values(3 * 3600, 20.0);
  values[7] = 40.0;
  const std::string svg = LineChartHtml({"segSNR", "dB", 1.0, {{"a", values}}});
  EXPECT_LE(Count(svg, "L"), 900u);
  EXPECT_GT(Count(svg, "L"), 400u);
  // The 40 dB second is one of a run of 12 averaged to 21.7 dB: the axis
  // ends at 22.
  EXPECT_NE(svg.find(">22.0<"), std::string::npos);
  EXPECT_EQ(svg.find(">40<"), std::string::npos);
}

TEST(LineChart, SaysWhenNothingIsDefined) {
  const std::string html = LineChartHtml({"segSNR", "dB", 1.0, {{"a", {kNan, kNan}}, {"b", {}}}});
  EXPECT_EQ(html.find("<svg"), std::string::npos);
  EXPECT_NE(html.find("undefined"), std::string::npos);
}

// Each bar's group: its title, label, bar or "undefined", value.
std::vector<std::string> BarGroups(const std::string &svg) {
  std::vector<std::string> groups;
  for (size_t at = svg.find("<g>"); at != std::string::npos; at = svg.find("<g>", at + 1)) {
    groups.push_back(svg.substr(at, svg.find("</g>", at) - at));
  }
  return groups;
}

TEST(BarChart, HighlightsTheBestAndNamesTheUndefined) {
  const std::string svg =
      BarChartHtml({"clipped",
                    "%",
                    false,
                    {{"x", 3.0, false}, {"y", 1.0, false}, {"z", kNan, false}, {"w", 0, true}}});
  const std::vector<std::string> groups = BarGroups(svg);
  ASSERT_EQ(groups.size(), 4u);
  EXPECT_EQ(groups[0].find("best"), std::string::npos);
  EXPECT_NE(groups[1].find("class=\"bar best\""), std::string::npos);
  EXPECT_NE(groups[2].find(">undefined<"), std::string::npos);
  EXPECT_EQ(groups[2].find("<rect"), std::string::npos);
  EXPECT_NE(groups[3].find(">failed<"), std::string::npos);
  EXPECT_EQ(groups[3].find("<rect"), std::string::npos);
}

}  // namespace
}  // namespace zvoice

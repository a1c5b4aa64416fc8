// A comparison written out: a table for people, JSON and CSV for programs,
// and the content of the HTML report. NaN figures are undefined in every
// form: "-" in the table, null in JSON, an empty CSV field.
#pragma once

#include <cstdio>
#include <span>
#include <string>

#include "compare/comparison.h"
#include "report/report_content.h"

namespace zvoice {

// One figure of every row: its JSON and CSV key, its name and unit for
// people, and which way is better.
struct MeasureColumn {
  const char *key;
  const char *name;
  const char *unit;
  bool higher_is_better;
  double RowFigures::*figure;
};
std::span<const MeasureColumn> MeasureColumns();

void PrintTable(std::FILE *out, const Comparison &comparison, const CompareSettings &settings);
std::string ComparisonJson(const Comparison &comparison, const CompareSettings &settings);
std::string ComparisonCsv(const Comparison &comparison);

// The settings as name and value, for people: ("frame", "20 ms"), ...
std::vector<std::pair<std::string, std::string>> DescribeSettings(const CompareSettings &settings,
                                                                  const ComparedInput &input);
// "12.50 s, 8000 Hz mono (resampled 48000 Hz to 8000 Hz)".
std::string DescribeInput(const ComparedInput &input);

// The report's content; moves the audio excerpts out of `comparison`.
ReportContent MakeReportContent(Comparison &comparison, const CompareSettings &settings,
                                const std::string &command_line);

}  // namespace zvoice

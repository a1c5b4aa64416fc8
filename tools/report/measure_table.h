// The table of every measure of every row, the best value of each column
// highlighted, an undefined one shown as "–", a failed row with its failure.
#pragma once

#include <string>
#include <vector>

#include "report/report_content.h"

namespace zvoice {

// Row labels link to the rows' sections, "#row-1" onwards.
std::string MeasureTableHtml(const ReportContent &content);

// A row's value of measure `m`; NaN when it has none (a failed row).
double ValueOf(const ReportRow &row, size_t m);

// Measure `m` down the rows, as the table, the bars and the rows' sections
// show it.
struct MeasureColumn {
  std::vector<double> values;  // NaN for a failed row
  std::vector<bool> best;      // as MarkBest() marks them
  int decimals = 0;            // as ColumnDecimals() finds them
};
MeasureColumn ColumnOf(const ReportContent &content, size_t m);

}  // namespace zvoice

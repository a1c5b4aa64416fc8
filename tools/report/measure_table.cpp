/*
 * Builds the measure table from columns of values. ColumnOf() reads one measure down every row,
 * counting a failed row as NaN, then lets MarkBest() and ColumnDecimals() set the highlight and
 * the decimals, so the table, the bar charts' rows and the rows' chips all print a column alike.
 * MeasureTableHtml() builds every column first and then writes the table row by row, reading each
 * column at index r.
 */
#include "report/measure_table.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "report/best_values.h"
#include "report/html_escape.h"
#include "report/series_palette.h"
#include "report/value_format.h"

namespace zvoice {

double ValueOf(const ReportRow &row, size_t m) {
  // A row with fewer values than measures reads NaN for the rest instead of indexing past its
  // values.
  return m < row.values.size() ? row.values[m] : std::nan("");
}

MeasureColumn ColumnOf(const ReportContent &content, size_t m) {
  MeasureColumn column;
  for (const ReportRow &row : content.rows) {
    // A failed row counts as NaN even if it holds values, so it is never marked best.
    column.values.push_back(row.failure.empty() ? ValueOf(row, m) : std::nan(""));
  }
  // content.measures is indexed without a check, so m must be below measures.size().
  column.best = MarkBest(column.values, content.measures[m].higher_is_better);
  column.decimals = ColumnDecimals(column.values);
  return column;
}

std::string MeasureTableHtml(const ReportContent &content) {
  const size_t measures = content.measures.size();
  std::vector<MeasureColumn> columns;
  // Each column is built once here and then read as columns[m].values[r] for every row.
  for (size_t m = 0; m < measures; ++m) columns.push_back(ColumnOf(content, m));

  std::string html =
      "<div class=\"table-wrap\"><table class=\"measures\">\n<thead><tr>"
      "<th scope=\"col\">Row</th><th scope=\"col\">Codec</th>";
  for (const ReportMeasure &measure : content.measures) {
    // The title and the arrow both show which direction is better for this measure.
    html += std::string("<th scope=\"col\" title=\"") +
            (measure.higher_is_better ? "higher is better" : "lower is better") + "\">" +
            EscapeHtml(measure.name) + (measure.higher_is_better ? "&nbsp;↑" : "&nbsp;↓") +
            "<span class=\"unit\">" + EscapeHtml(measure.unit) + "</span></th>";
  }
  html += "</tr></thead>\n<tbody>\n";
  for (size_t r = 0; r < content.rows.size(); ++r) {
    const ReportRow &row = content.rows[r];
    html += "<tr><th scope=\"row\"><span class=\"swatch\" style=\"background:" +
            std::string(StyleOfSeries(r).colour) + "\"></span><a href=\"#row-" +
            std::to_string(r + 1) + "\">" + EscapeHtml(row.label) + "</a></th><td>" +
            EscapeHtml(row.description) + "</td>";
    if (!row.failure.empty()) {
      // A failure cell spans the measure columns, and is never narrower than one cell.
      html += "<td class=\"failure\" colspan=\"" + std::to_string(std::max<size_t>(measures, 1)) +
              "\">failed: " + EscapeHtml(row.failure) + "</td>";
    } else {
      for (size_t m = 0; m < measures; ++m) {
        const double v = columns[m].values[r];
        // An undefined value shows as a dash, with "undefined" as its tooltip.
        if (std::isnan(v)) {
          html += "<td class=\"undefined\" title=\"undefined\">–</td>";
        } else {
          html += std::string(columns[m].best[r] ? "<td class=\"best\">" : "<td>") +
                  FormatFixed(v, columns[m].decimals) + "</td>";
        }
      }
    }
    html += "</tr>\n";
  }
  return html + "</tbody></table></div>\n";
}

}  // namespace zvoice

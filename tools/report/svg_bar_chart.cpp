/*
 * Draws one measure as a horizontal bar per row in an inline SVG inside a captioned figure.
 * BarChartHtml sizes the label column from the longest label and takes the value range from the
 * finite values, always including zero. It then writes one group per row holding a tooltip title,
 * a right-aligned label, and either a bar with its value or an "undefined" or "failed" note.
 * MarkBest picks the highlighted rows, ColumnDecimals gives every value the same decimals, and a
 * vertical line marks zero last.
 */
#include "report/svg_bar_chart.h"

#include <algorithm>
#include <cmath>

#include "report/best_values.h"
#include "report/chart_scale.h"
#include "report/html_escape.h"
#include "report/value_format.h"

namespace zvoice {
namespace {

constexpr double kWidth = 480.0;
constexpr double kRowHeight = 22.0;
constexpr double kBarHeight = 14.0;
constexpr double kCharWidth = 6.6;  // of a 12 px sans-serif label, roughly
constexpr double kMinLabelWidth = 56.0;
constexpr double kMaxLabelWidth = 190.0;
constexpr double kValueWidth = 58.0;  // the values' column on the right
constexpr double kGap = 8.0;

// Characters of a label, counted as UTF-8 sequences.
size_t CharCount(const std::string &text) {
  // Counts each byte that is not a UTF-8 continuation byte (10xxxxxx), so a two-byte "é" counts as
  // one character.
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The label cut to `chars` characters, with an ellipsis when cut.
std::string Shortened(const std::string &label, size_t chars) {
  if (CharCount(label) <= chars) return label;
  size_t kept = 0;
  size_t end = 0;
  // Keeps chars - 1 characters, each a lead byte with its continuation bytes, so the ellipsis
  // brings the result to exactly `chars` characters.
  while (end < label.size() && kept < chars - 1) {
    ++end;
    while (end < label.size() && (label[end] & 0xC0) == 0x80) ++end;
    ++kept;
  }
  return label.substr(0, end) + "…";
}

}  // namespace

std::string BarChartHtml(const BarChart &chart) {
  size_t longest = 0;
  for (const Bar &bar : chart.bars) longest = std::max(longest, CharCount(bar.label));
  // The column fits the longest label plus a gap, within 56..190 px. A 40-character label gives 40
  // * 6.6 + 8 = 272, clamped to 190, so (190 - 8) / 6.6 = 27.6 keeps 27 characters: 26 plus the
  // ellipsis. With no bars the width is 56 and 7 characters fit.
  const double label_width =
      std::clamp(static_cast<double>(longest) * kCharWidth + kGap, kMinLabelWidth, kMaxLabelWidth);
  const size_t label_chars = static_cast<size_t>((label_width - kGap) / kCharWidth);
  const double plot_left = label_width;
  const double plot_right = kWidth - kValueWidth - kGap;

  std::vector<double> values;
  // Both ends start at 0 so zero is always on the axis and every bar grows from the zero line.
  double low = 0.0;
  double high = 0.0;
  for (const Bar &bar : chart.bars) {
    // A failed row becomes NaN so MarkBest and ColumnDecimals treat it like an undefined value.
    const double v = bar.failed ? std::nan("") : bar.value;
    values.push_back(v);
    if (std::isfinite(v)) {
      low = std::min(low, v);
      high = std::max(high, v);
    }
  }
  // When every finite value equals the other end (all zero, or none finite), the span of 1 keeps
  // the axis from having zero width.
  if (low == high) high = low + 1.0;
  const Axis axis{low, high, high - low};
  const std::vector<bool> best = MarkBest(values, chart.higher_is_better);
  const int decimals = ColumnDecimals(values);
  const double zero = ToCoordinate(axis, 0.0, plot_left, plot_right);
  // Rows are 22 px apart with a 2 px margin above the first and below the last.
  const double height = static_cast<double>(chart.bars.size()) * kRowHeight + 4.0;

  const std::string title = EscapeHtml(chart.title);
  const std::string unit = EscapeHtml(chart.unit);
  std::string html = "<figure class=\"bar-chart\"><figcaption><span class=\"measure\">" + title +
                     "</span>" + (unit.empty() ? "" : " <span class=\"unit\">" + unit + "</span>") +
                     " <span class=\"better\">" +
                     (chart.higher_is_better ? "higher is better" : "lower is better") +
                     "</span></figcaption>\n";
  html += "<svg viewBox=\"0 0 " + Coord(kWidth) + " " + Coord(height) + "\" width=\"" +
          Coord(kWidth) + "\" height=\"" + Coord(height) + "\" role=\"img\" aria-label=\"" + title +
          " of each row\">\n";
  for (size_t i = 0; i < chart.bars.size(); ++i) {
    const Bar &bar = chart.bars[i];
    const double v = values[i];
    const double top = static_cast<double>(i) * kRowHeight + 2.0;
    const double text_y = top + kRowHeight / 2.0 + 4.0;
    const std::string label = EscapeHtml(bar.label);
    const std::string value_text = bar.failed ? "failed" : FormatFixed(v, decimals);
    html += "<g><title>" + label + ": " + value_text +
            (unit.empty() || !std::isfinite(v) ? "" : " " + unit) + "</title>";
    html += "<text class=\"label\" x=\"" + Coord(plot_left - kGap) + "\" y=\"" + Coord(text_y) +
            "\" text-anchor=\"end\">" + EscapeHtml(Shortened(bar.label, label_chars)) + "</text>";
    if (std::isnan(v)) {
      html += "<text class=\"undefined\" x=\"" + Coord(zero + 4.0) + "\" y=\"" + Coord(text_y) +
              "\">" + (bar.failed ? "failed" : "undefined") + "</text>";
    } else {
      // Infinite values are outside the range, so their bars run to the plot's edge on their own
      // side.
      const double end = std::isinf(v) ? (v > 0 ? plot_right : plot_left)
                                       : ToCoordinate(axis, v, plot_left, plot_right);
      // A negative value's bar starts at its end and reaches right to the zero line.
      const double x = std::min(zero, end);
      // A zero value still shows as a hairline.
      const double width = std::max(std::fabs(end - zero), 1.0);
      html += std::string("<rect class=\"") + (best[i] ? "bar best" : "bar") + "\" x=\"" +
              Coord(x) + "\" y=\"" + Coord(top + (kRowHeight - kBarHeight) / 2.0) + "\" width=\"" +
              Coord(width) + "\" height=\"" + Coord(kBarHeight) + "\" rx=\"2\"/>";
      html += std::string("<text class=\"") + (best[i] ? "value best" : "value") + "\" x=\"" +
              Coord(kWidth - 2.0) + "\" y=\"" + Coord(text_y) + "\" text-anchor=\"end\">" +
              value_text + "</text>";
    }
    html += "</g>\n";
  }
  // Drawn after the bars so the zero line lies over them.
  html += "<line class=\"zero\" x1=\"" + Coord(zero) + "\" y1=\"0\" x2=\"" + Coord(zero) +
          "\" y2=\"" + Coord(height) + "\"/>\n</svg></figure>\n";
  return html;
}

}  // namespace zvoice

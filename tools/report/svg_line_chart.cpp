/*
 * Draws values over time as an inline SVG line chart with a gridded y axis, a time axis and an
 * HTML legend. LineChartHtml first replaces any chart with a series longer than 900 values by one
 * whose series are averaged in runs and whose step grows to match. It then takes the y range from
 * the finite values of every series, rounds both axes with RoundAxis, writes grid lines and tick
 * labels, one group per series from SeriesSvg, and the legend. SeriesSvg and LegendHtml both pick
 * the style by the series' index, so each legend entry matches its line.
 */
#include "report/svg_line_chart.h"

#include <algorithm>
#include <cmath>

#include "report/chart_scale.h"
#include "report/html_escape.h"
#include "report/series_palette.h"

namespace zvoice {
namespace {

constexpr double kWidth = 960.0;
constexpr double kHeight = 300.0;
constexpr double kLeft = 52.0;
constexpr double kRight = 16.0;
constexpr double kTop = 12.0;
constexpr double kBottom = 40.0;
// More points than this (a long input, one per second) are averaged in
// runs, so that the chart stays about one point per unit of width.
constexpr size_t kMaxPoints = 900;

// Each run of `factor` values replaced by the mean of its defined ones
// (NaN when none is).
std::vector<double> Thinned(const std::vector<double> &values, size_t factor) {
  std::vector<double> thinned;
  // The last run may be shorter: 1801 values with factor 3 give 601 means, the last one of a
  // single value.
  for (size_t start = 0; start < values.size(); start += factor) {
    double sum = 0.0;
    size_t count = 0;
    for (size_t i = start; i < std::min(start + factor, values.size()); ++i) {
      if (std::isnan(values[i])) continue;
      sum += values[i];
      ++count;
    }
    // A run with no defined value stays NaN, so it still leaves a gap.
    thinned.push_back(count > 0 ? sum / static_cast<double>(count) : std::nan(""));
  }
  return thinned;
}

// The SVG of one series: a path with a new subpath after each gap, and a dot
// for a value with gaps on both sides.
std::string SeriesSvg(const LineSeries &series, size_t index, double step, const Axis &x_axis,
                      const Axis &y_axis) {
  const SeriesStyle style = StyleOfSeries(index);
  std::string path;
  std::string dots;
  const auto &v = series.values;
  for (size_t i = 0; i < v.size(); ++i) {
    if (std::isnan(v[i])) continue;
    const std::string x =
        Coord(ToCoordinate(x_axis, (static_cast<double>(i) + 0.5) * step, kLeft, kWidth - kRight));
    const std::string y = Coord(
        ToCoordinate(y_axis, std::clamp(v[i], y_axis.low, y_axis.high), kHeight - kBottom, kTop));
    const bool after_gap = i == 0 || std::isnan(v[i - 1]);
    const bool before_gap = i + 1 == v.size() || std::isnan(v[i + 1]);
    // A lone value would be a one-point subpath, which strokes nothing, so it is drawn as a dot
    // instead.
    if (after_gap && before_gap) {
      dots += "<circle cx=\"" + x + "\" cy=\"" + y + "\" r=\"2\"/>";
    } else {
      // "M" after a gap starts a new subpath, so no line crosses the gap.
      path += (after_gap ? "M" : "L") + x + " " + y;
    }
  }
  std::string svg = "<g class=\"series\" stroke=\"" + std::string(style.colour) + "\" fill=\"" +
                    std::string(style.colour) + "\"><title>" + EscapeHtml(series.label) +
                    "</title>";
  // A series made only of lone values has no path, just its dots.
  if (!path.empty()) {
    svg += "<path fill=\"none\" d=\"" + path + "\"";
    if (!style.dash.empty()) svg += " stroke-dasharray=\"" + std::string(style.dash) + "\"";
    svg += "/>";
  }
  return svg + dots + "</g>\n";
}

std::string LegendHtml(const LineChart &chart) {
  std::string html = "<ul class=\"legend\">";
  for (size_t i = 0; i < chart.series.size(); ++i) {
    const SeriesStyle style = StyleOfSeries(i);
    html +=
        "<li><svg width=\"28\" height=\"10\" aria-hidden=\"true\"><line x1=\"1\" y1=\"5\" "
        "x2=\"27\" y2=\"5\" stroke=\"" +
        std::string(style.colour) + "\" stroke-width=\"2.5\"";
    if (!style.dash.empty()) html += " stroke-dasharray=\"" + std::string(style.dash) + "\"";
    html += "/></svg>" + EscapeHtml(chart.series[i].label) + "</li>";
  }
  return html + "</ul>\n";
}

}  // namespace

std::string LineChartHtml(const LineChart &chart_in) {
  size_t most = 0;
  for (const LineSeries &series : chart_in.series) most = std::max(most, series.values.size());
  // The factor is the ceiling of most / 900: 900 values give 1 and no thinning, 901 to 1800 give
  // 2, and an empty chart gives 0.
  const size_t factor = (most + kMaxPoints - 1) / kMaxPoints;
  LineChart thinned;
  if (factor > 1) {
    // The step is scaled by the factor so each mean keeps its place in time.
    thinned = {chart_in.title, chart_in.y_unit, chart_in.step * static_cast<double>(factor), {}};
    for (const LineSeries &series : chart_in.series) {
      thinned.series.push_back({series.label, Thinned(series.values, factor)});
    }
  }
  const LineChart &chart = factor > 1 ? thinned : chart_in;
  double low = INFINITY;
  // The ends start crossed, so low > high after the loop means no finite value in any series.
  double high = -INFINITY;
  size_t longest = 0;
  for (const LineSeries &series : chart.series) {
    longest = std::max(longest, series.values.size());
    for (const double v : series.values) {
      if (!std::isfinite(v)) continue;
      low = std::min(low, v);
      high = std::max(high, v);
    }
  }
  const std::string title = EscapeHtml(chart.title);
  std::string html = "<figure class=\"line-chart\"><figcaption><span class=\"measure\">" + title +
                     "</span> <span class=\"unit\">" + EscapeHtml(chart.y_unit) +
                     "</span></figcaption>\n";
  if (low > high) return html + "<p class=\"undefined\">undefined for every row</p></figure>\n";

  // The time axis spans the longest series, longest * step seconds.
  const Axis x_axis = RoundAxis(0.0, static_cast<double>(longest) * chart.step, 10);
  const Axis y_axis = RoundAxis(low, high, 6);
  const double plot_bottom = kHeight - kBottom;
  html += "<svg viewBox=\"0 0 " + Coord(kWidth) + " " + Coord(kHeight) + "\" width=\"" +
          Coord(kWidth) + "\" height=\"" + Coord(kHeight) + "\" role=\"img\" aria-label=\"" +
          title + " over time\">\n<g class=\"grid\">";
  // Tick labels are collected apart and written in a later group, after every grid line.
  std::string labels;
  for (const double t : AxisTicks(y_axis)) {
    const std::string y = Coord(ToCoordinate(y_axis, t, plot_bottom, kTop));
    html += "<line x1=\"" + Coord(kLeft) + "\" y1=\"" + y + "\" x2=\"" + Coord(kWidth - kRight) +
            "\" y2=\"" + y + "\"/>";
    labels += "<text x=\"" + Coord(kLeft - 6.0) + "\" y=\"" + y +
              "\" dy=\"4\" text-anchor=\"end\">" + TickLabel(y_axis, t) + "</text>";
  }
  for (const double t : AxisTicks(x_axis)) {
    const std::string x = Coord(ToCoordinate(x_axis, t, kLeft, kWidth - kRight));
    html += "<line x1=\"" + x + "\" y1=\"" + Coord(kTop) + "\" x2=\"" + x + "\" y2=\"" +
            Coord(plot_bottom) + "\"/>";
    labels += "<text x=\"" + x + "\" y=\"" + Coord(plot_bottom + 16.0) +
              "\" text-anchor=\"middle\">" + TickLabel(x_axis, t) + "</text>";
  }
  html += "</g>\n<g class=\"tick\">" + labels + "<text x=\"" +
          Coord((kLeft + kWidth - kRight) / 2.0) + "\" y=\"" + Coord(kHeight - 4.0) +
          "\" text-anchor=\"middle\">time (s)</text></g>\n";
  // Series come after the grid, so their lines lie over it.
  for (size_t i = 0; i < chart.series.size(); ++i) {
    html += SeriesSvg(chart.series[i], i, chart.step, x_axis, y_axis);
  }
  return html + "</svg>\n" + LegendHtml(chart) + "</figure>\n";
}

}  // namespace zvoice

/*
 * Builds the page top to bottom through one sink: the header, the sticky input player, the input
 * section, the measure table, the charts, a section per row, then the footer. Small sections are
 * assembled as strings and written at once. Audio and images are written by the figure writers
 * straight through the same sink in pieces, so the order of the write calls is the order of the
 * page. A failed row gets a failure line in place of its values and audio.
 */
#include "report/html_report.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "report/html_escape.h"
#include "report/measure_table.h"
#include "report/page_style.h"
#include "report/series_palette.h"
#include "report/signal_figures.h"
#include "report/svg_bar_chart.h"
#include "report/svg_line_chart.h"
#include "report/value_format.h"

namespace zvoice {
namespace {

// Dividing by 32768 maps -32768 to exactly -1.0 and 32767 to just under 1.0; the spectrograms take
// float samples at this scale.
std::vector<float> FullScale(std::span<const int16_t> samples) {
  std::vector<float> scaled(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) scaled[i] = static_cast<float>(samples[i]) / 32768.0f;
  return scaled;
}

// decoded - input at full scale 1.0, over the length both have.
std::vector<float> ErrorSignal(std::span<const int16_t> input, std::span<const int16_t> decoded) {
  // The error is as long as the shorter signal, so both are compared sample by sample from their
  // start.
  std::vector<float> error(std::min(input.size(), decoded.size()));
  for (size_t i = 0; i < error.size(); ++i) {
    // The int16 values are promoted to int before subtracting, so a difference of up to 65535 does
    // not wrap.
    error[i] = static_cast<float>(decoded[i] - input[i]) / 32768.0f;
  }
  return error;
}

// Half the sample rate, the top of the spectrogram: 8000 Hz gives "4 kHz".
std::string KiloHertz(int rate) {
  return FormatValue(rate / 2000.0) + " kHz";
}

std::string ExcerptSeconds(const ReportContent &content) {
  // The max guards against a zero rate. Example: 24000 samples at 8000 Hz gives "3.0".
  return FormatFixed(static_cast<double>(content.input.size()) / std::max(content.rate, 1), 1);
}

void WriteHeader(const ReportContent &content, const TextSink &write) {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"generator\" content=\"zvoice compare\">\n<title>" +
      EscapeHtml(content.title) + " – zvoice compare</title>\n<style>" + std::string(kPageStyle) +
      "</style>\n</head>\n<body>\n";
  // Every user-supplied string goes through EscapeHtml(); only the fixed markup is written as it
  // is.
  html += "<header class=\"page\">\n<p class=\"kicker\">zvoice compare</p>\n<h1>" +
          EscapeHtml(content.title) + "</h1>\n<p class=\"input-description\">" +
          EscapeHtml(content.input_description) + "</p>\n";
  // The settings list is left out entirely when there are no settings, rather than written as an
  // empty list.
  if (!content.settings.empty()) {
    html += "<dl class=\"settings\">";
    for (const auto &[name, value] : content.settings) {
      html += "<dt>" + EscapeHtml(name) + "</dt><dd>" + EscapeHtml(value) + "</dd>";
    }
    html += "</dl>\n";
  }
  if (!content.command_line.empty()) {
    html += "<pre class=\"command\"><code>" + EscapeHtml(content.command_line) + "</code></pre>\n";
  }
  // The header is opened and closed in this one write.
  write(html + "</header>\n");
}

// The input's player stays at the top of the window, so that it can be
// played beside any row's.
void WriteListenBar(const ReportContent &content, const TextSink &write) {
  // With no input excerpt, there is no listen bar at all.
  if (content.input.empty()) return;
  write("<nav class=\"listen-bar\" aria-label=\"Input audio\"><div><strong>Input</strong>");
  WriteAudioPlayer(content.input, content.rate, "input", write);
  write("<span class=\"hint\">the first " + ExcerptSeconds(content) +
        " s; each row's decoded audio plays in its section</span></div></nav>\n");
}

void WriteInputSection(const ReportContent &content, const TextSink &write) {
  write(
      "<section class=\"card\" id=\"input\">\n<h2>Input</h2>\n<p class=\"note\">Audio and "
      "pictures: the first " +
      ExcerptSeconds(content) + " s of " + FormatFixed(content.input_seconds, 1) +
      " s. The figures cover the whole input.</p>\n");
  // The excerpt note is written before this check, so it appears even when there is no audio.
  if (content.input.empty()) {
    write("<p class=\"note\">No audio to show.</p>\n</section>\n");
    return;
  }
  write("<div class=\"figures\">\n<figure><figcaption>Waveform</figcaption>");
  WriteWaveformImage(content.input, "waveform of the input", write);
  write("</figure>\n<figure><figcaption>Spectrogram, 0 to " + KiloHertz(content.rate) +
        "</figcaption>");
  WriteSpectrogramImage(FullScale(content.input), content.rate, "spectrogram of the input", write);
  write("</figure>\n</div>\n" + SpectrogramKeyHtml() + "</section>\n");
}

void WriteCharts(const ReportContent &content, const TextSink &write) {
  std::string html =
      "<section class=\"card\" id=\"charts\">\n<h2>Measures across the rows</h2>\n"
      "<div class=\"charts\">\n";
  for (size_t m = 0; m < content.measures.size(); ++m) {
    const ReportMeasure &measure = content.measures[m];
    // Every row gets a bar; the third field is true for a failed row.
    BarChart chart{measure.name, measure.unit, measure.higher_is_better, {}};
    for (const ReportRow &row : content.rows) {
      chart.bars.push_back({row.label, ValueOf(row, m), !row.failure.empty()});
    }
    html += BarChartHtml(chart);
  }
  write(html + "</div>\n</section>\n");

  // A failed row keeps its place with an empty series and a "(failed)" label, so the series stay
  // in row order.
  LineChart line{"Segmental SNR of each second", "dB", 1.0, {}};
  for (const ReportRow &row : content.rows) {
    line.series.push_back(
        {row.failure.empty() ? row.label : row.label + " (failed)",
         row.failure.empty() ? row.segmental_snr_by_second : std::vector<double>{}});
  }
  write("<section class=\"card\" id=\"over-time\">\n<h2>Over time</h2>\n" + LineChartHtml(line) +
        "</section>\n");
}

std::string ValueChips(const ReportContent &content, size_t r) {
  std::string html = "<ul class=\"chips\">";
  for (size_t m = 0; m < content.measures.size(); ++m) {
    // Rebuilt for every row's section, because best marking needs the whole column and not just
    // row r.
    const MeasureColumn column = ColumnOf(content, m);
    const double v = column.values[r];
    const std::string &unit = content.measures[m].unit;
    // An undefined value prints "undefined" and drops its unit.
    html += std::string(column.best[r] ? "<li class=\"best\">" : "<li>") +
            EscapeHtml(content.measures[m].name) + " " +
            (std::isnan(v) ? "undefined" : FormatFixed(v, column.decimals)) +
            (unit.empty() || std::isnan(v) ? "" : " " + EscapeHtml(unit)) + "</li>";
  }
  return html + "</ul>\n";
}

void WriteRowSection(const ReportContent &content, size_t r, const TextSink &write) {
  const ReportRow &row = content.rows[r];
  // The id "row-(r+1)" is what the table's row links point to, and the swatch uses the same
  // StyleOfSeries(r) colour as the table.
  write("<section class=\"card row\" id=\"row-" + std::to_string(r + 1) +
        "\">\n<h3><span><span class=\"swatch\" style=\"background:" +
        std::string(StyleOfSeries(r).colour) + "\"></span>" + EscapeHtml(row.label) +
        "</span><span class=\"description\">" + EscapeHtml(row.description) + "</span></h3>\n");
  // A failed row ends its section here, with no chips, audio or figures.
  if (!row.failure.empty()) {
    write("<p class=\"failure\">failed: " + EscapeHtml(row.failure) + "</p>\n</section>\n");
    return;
  }
  write(ValueChips(content, r));
  if (row.decoded.empty()) {
    write("<p class=\"note\">No decoded audio to show.</p>\n</section>\n");
    return;
  }
  write("<div class=\"row-audio\">");
  WriteAudioPlayer(row.decoded, content.rate, "decoded " + row.label, write);
  write("</div>\n<div class=\"figures\">\n<figure><figcaption>Waveform, decoded</figcaption>");
  WriteWaveformImage(row.decoded, "waveform of " + row.label, write);
  write("</figure>\n<figure><figcaption>Spectrogram, decoded, 0 to " + KiloHertz(content.rate) +
        "</figcaption>");
  WriteSpectrogramImage(FullScale(row.decoded), content.rate, "spectrogram of " + row.label, write);
  write("</figure>\n");
  // The error spectrogram is drawn only when both the input and the decoded audio have samples.
  const std::vector<float> error = ErrorSignal(content.input, row.decoded);
  if (!error.empty()) {
    write("<figure><figcaption>Spectrogram of the error (decoded − input)</figcaption>");
    WriteSpectrogramImage(error, content.rate, "spectrogram of the error of " + row.label, write);
    write("</figure>\n");
  }
  write("</div>\n</section>\n");
}

}  // namespace

// The part order here is the page order; `write` is the only output, and nothing is returned.
void WriteHtmlReport(const ReportContent &content,
                     const std::function<void(std::string_view)> &write) {
  WriteHeader(content, write);
  WriteListenBar(content, write);
  write("<main>\n");
  WriteInputSection(content, write);
  // The table is built whole as one string before it is written.
  write("<section class=\"card\" id=\"table\">\n<h2>All measures</h2>\n" +
        MeasureTableHtml(content) + "</section>\n");
  WriteCharts(content, write);
  // Rows are written in content order, so section r matches table row r and its "#row-(r+1)" link.
  for (size_t r = 0; r < content.rows.size(); ++r) WriteRowSection(content, r, write);
  write(
      "</main>\n<footer>Written by zvoice compare. Bars and table: the whole input; audio and "
      "pictures: its first " +
      ExcerptSeconds(content) + " s.</footer>\n</body>\n</html>\n");
}

}  // namespace zvoice

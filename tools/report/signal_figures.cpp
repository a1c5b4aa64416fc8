/*
 * Writes the report's audio and pictures straight into the page. A player takes a WAV data URI as
 * its source, and waveform and spectrogram images are PNG data URIs in img tags, alongside an SVG
 * key for the spectrogram colours. Each writer sends its opening tag, streams the encoded data
 * through the sink, then sends the closing quote, so one tag spans many sink calls.
 */
#include "report/signal_figures.h"

#include <array>
#include <string>
#include <vector>

#include "graphics/png_writer.h"
#include "graphics/raster.h"
#include "graphics/spectrogram.h"
#include "graphics/waveform.h"
#include "report/base64_writer.h"
#include "report/html_escape.h"
#include "report/value_format.h"
#include "report/wav_data_uri.h"

namespace zvoice {
namespace {

void WriteImage(const Raster &image, std::string_view alt, const TextSink &sink) {
  sink("<img width=\"" + std::to_string(image.width) + "\" height=\"" +
       std::to_string(image.height) + "\" alt=\"" + EscapeHtml(alt) +
       "\" src=\"data:image/png;base64,");
  // A fresh writer per image: Finish() pads and flushes the last group, and that must happen
  // before the closing quote is sent.
  Base64Writer base64(sink);
  // The PNG is encoded whole in memory; only its Base64 text goes out in pieces.
  base64.Add(EncodePng(image));
  base64.Finish();
  sink("\">");
}

}  // namespace

std::string SpectrogramKeyHtml() {
  constexpr int kStops = 12;
  std::string html = "<p class=\"key\"><span>" + FormatValue(kSpectrogramFloorDb) +
                     " dBFS</span><svg viewBox=\"0 0 " + std::to_string(kStops) +
                     " 1\" preserveAspectRatio=\"none\" aria-hidden=\"true\">";
  for (int i = 0; i < kStops; ++i) {
    // Each of the 12 stops samples the middle of its slice of the floor-to-top range, at (i + 0.5)
    // / 12; the last one sits at 23/24 of the way up.
    const double level =
        kSpectrogramFloorDb + (kSpectrogramTopDb - kSpectrogramFloorDb) * (i + 0.5) / kStops;
    const std::array<uint8_t, 3> rgb = SpectrogramColour(level);
    // A width of 1.05 makes neighbouring rects overlap slightly, so the stretched SVG shows no
    // seams between them.
    html += "<rect x=\"" + std::to_string(i) +
            "\" y=\"0\" width=\"1.05\" height=\"1\" fill=\"rgb(" + std::to_string(rgb[0]) + "," +
            std::to_string(rgb[1]) + "," + std::to_string(rgb[2]) + ")\"/>";
  }
  return html + "</svg><span>" + FormatValue(kSpectrogramTopDb) + " dBFS</span></p>\n";
}

void WriteAudioPlayer(std::span<const int16_t> samples, int rate, std::string_view name,
                      const TextSink &sink) {
  // The name is escaped because it becomes an attribute value.
  sink("<audio controls preload=\"metadata\" aria-label=\"" + EscapeHtml(name) + "\" src=\"");
  WriteWavDataUri(samples, rate, sink);
  sink("\"></audio>");
}

void WriteWaveformImage(std::span<const int16_t> samples, std::string_view alt,
                        const TextSink &sink) {
  WriteImage(DrawWaveform(samples, kWaveformWidth, kWaveformHeight), alt, sink);
}

void WriteSpectrogramImage(std::span<const float> samples, int rate, std::string_view alt,
                           const TextSink &sink) {
  WriteImage(DrawSpectrogram(samples, rate, kSpectrogramWidth, kSpectrogramHeight), alt, sink);
}

}  // namespace zvoice

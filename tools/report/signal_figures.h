// What the page shows of one signal, embedded as data URIs: its player, its
// waveform and its spectrogram (PNG images from graphics/).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "report/text_sink.h"

namespace zvoice {

// Pixel sizes of the images; the page scales them to the column's width.
inline constexpr int kWaveformWidth = 960;
inline constexpr int kWaveformHeight = 110;
inline constexpr int kSpectrogramWidth = 960;
inline constexpr int kSpectrogramHeight = 160;

// <audio controls> of the samples as a 16-bit WAV; `name` (escaped here)
// labels it for assistive technology.
void WriteAudioPlayer(std::span<const int16_t> samples, int rate, std::string_view name,
                      const TextSink &sink);

// <img> of the waveform, with its width, height and `alt` text (escaped here).
void WriteWaveformImage(std::span<const int16_t> samples, std::string_view alt,
                        const TextSink &sink);

// <img> of the spectrogram from 0 Hz to rate / 2 of samples at full scale
// 1.0, with its width, height and `alt` text (escaped here).
void WriteSpectrogramImage(std::span<const float> samples, int rate, std::string_view alt,
                           const TextSink &sink);

// The spectrograms' colour scale from its floor to its top in dBFS, as a
// strip with its two ends named.
std::string SpectrogramKeyHtml();

}  // namespace zvoice

// The whole page for a small comparison: text from the user escaped, one
// player per signal, every image a sized PNG, undefined values shown as such
// and never as "nan" or "inf", tags that close, and the page handed over in
// pieces.
#include "report/html_report.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

#include "base64_decoder.h"

namespace zvoice {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

std::vector<int16_t> Tone(size_t count, double amplitude) {
  std::vector<int16_t> samples(count);
  for (size_t i = 0; i < count; ++i) {
    samples[i] = static_cast<int16_t>(
        amplitude * std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(i) / 8000.0));
  }
  return samples;
}

// Two rows: one with an undefined value and a label that looks like markup,
// one failed.
ReportContent SmallContent(size_t excerpt_samples) {
  ReportContent content;
  content.title = "speech <1>.wav";
  content.input_description = "2.00 s, 8000 Hz mono";
  content.settings = {{"frame", "20 ms"}, {"loss", "5 % & bursts"}};
  content.command_line = "zvoice compare --report 'a&b.html' \"x<y\"";
  content.input_seconds = 2.0;
  content.input = Tone(excerpt_samples, 8000.0);
  content.measures = {{"SNR", "dB", true}, {"clipped", "%", false}};
  ReportRow good;
  good.label = "g<7&1\">a";
  good.description = "G.711 A-law";
  good.values = {35.5, kNan};
  good.decoded = Tone(excerpt_samples, 7900.0);
  good.segmental_snr_by_second = {34.0, kNan};
  ReportRow failed;
  failed.label = "g726-16";
  failed.description = "G.726 16 kbit/s";
  failed.failure = "frame 3: <bad> code";
  content.rows = {good, failed};
  return content;
}

struct Page {
  std::string html;
  size_t pieces = 0;
  size_t largest_piece = 0;
};

Page Write(const ReportContent &content) {
  Page page;
  WriteHtmlReport(content, [&](std::string_view piece) {
    page.html += piece;
    ++page.pieces;
    page.largest_piece = std::max(page.largest_piece, piece.size());
  });
  return page;
}

size_t Count(const std::string &text, const std::string &what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

bool IsBase64(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=';
}

// The page with every base64 payload of a data URI cut out. (Scanned by
// hand: std::regex recurses per character and overflows on a payload.)
std::string WithoutPayloads(const std::string &html) {
  const std::string marker = ";base64,";
  std::string text;
  size_t from = 0;
  for (size_t at = html.find(marker); at != std::string::npos; at = html.find(marker, from)) {
    text.append(html, from, at + marker.size() - from);
    from = at + marker.size();
    while (from < html.size() && IsBase64(html[from])) ++from;
  }
  return text.append(html, from);
}

// Every tag of the page that starts with `start`, whole.
std::vector<std::string> Tags(const std::string &html, const std::string &start) {
  std::vector<std::string> tags;
  for (size_t at = html.find(start); at != std::string::npos; at = html.find(start, at + 1)) {
    tags.push_back(html.substr(at, html.find('>', at) + 1 - at));
  }
  return tags;
}

// The value of attribute `name` in the tag `tag`; empty when absent.
std::string Attribute(const std::string &tag, const std::string &name) {
  const size_t at = tag.find(" " + name + "=\"");
  if (at == std::string::npos) return "";
  const size_t start = at + name.size() + 3;
  return tag.substr(start, tag.find('"', start) - start);
}

TEST(HtmlReport, EscapesWhatTheUserWrote) {
  const std::string html = Write(SmallContent(800)).html;
  for (const char *raw :
       {"speech <1>.wav", "g<7&1\">a", "'a&b.html'", "x<y", "<bad>", "% & bursts"}) {
    EXPECT_EQ(html.find(raw), std::string::npos) << raw;
  }
  for (const char *escaped :
       {"speech &lt;1&gt;.wav", "g&lt;7&amp;1&quot;&gt;a", "&#39;a&amp;b.html&#39;",
        "&quot;x&lt;y&quot;", "frame 3: &lt;bad&gt; code", "5 % &amp; bursts"}) {
    EXPECT_NE(html.find(escaped), std::string::npos) << escaped;
  }
}

TEST(HtmlReport, PlaysEachSignalOnceAndShowsSizedPngImages) {
  const std::string html = Write(SmallContent(800)).html;
  // The input and the row that did not fail.
  EXPECT_EQ(Count(html, "<audio "), 2u);
  EXPECT_EQ(Count(html, "<audio controls"), 2u);
  // Input: waveform, spectrogram; the row: waveform, spectrogram, error.
  const std::vector<std::string> images = Tags(html, "<img ");
  for (const std::string &tag : images) {
    const std::string src = Attribute(tag, "src");
    const std::string prefix = "data:image/png;base64,";
    ASSERT_EQ(src.substr(0, prefix.size()), prefix) << tag.substr(0, 100);
    EXPECT_FALSE(Attribute(tag, "alt").empty());
    const std::vector<uint8_t> png =
        testing::DecodeBase64(std::string_view(src).substr(prefix.size()));
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    const auto be32 = [&](size_t at) {
      return std::to_string(uint32_t{png[at]} << 24 | uint32_t{png[at + 1]} << 16 |
                            uint32_t{png[at + 2]} << 8 | png[at + 3]);
    };
    EXPECT_EQ(Attribute(tag, "width"), be32(16));  // IHDR
    EXPECT_EQ(Attribute(tag, "height"), be32(20));
  }
  EXPECT_EQ(images.size(), 5u);
}

TEST(HtmlReport, ShowsUndefinedValuesAndFailuresWithoutNanOrInf) {
  const std::string text = WithoutPayloads(Write(SmallContent(800)).html);
  EXPECT_FALSE(std::regex_search(text, std::regex("\\b(nan|inf|infinity)\\b", std::regex::icase)));
  EXPECT_NE(text.find("<td class=\"undefined\" title=\"undefined\">–</td>"), std::string::npos);
  EXPECT_NE(text.find(">undefined</text>"), std::string::npos);  // the clipped bar of row 1
  EXPECT_NE(text.find("<td class=\"failure\" colspan=\"2\">failed: frame 3"), std::string::npos);
  EXPECT_NE(text.find("<p class=\"failure\">failed: frame 3"), std::string::npos);
}

// Every element opened is closed, in order (void elements and SVG's
// self-closed ones aside), and nothing leaves the page.
TEST(HtmlReport, IsOnePageWhoseTagsClose) {
  const std::string text = WithoutPayloads(Write(SmallContent(800)).html);
  EXPECT_EQ(text.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_EQ(text.find("http"), std::string::npos);
  EXPECT_EQ(text.find("<script"), std::string::npos);
  EXPECT_EQ(text.find("<link"), std::string::npos);
  std::vector<std::string> open;
  const std::regex tag("<(/?)([a-zA-Z0-9]+)[^>]*?(/?)>");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), tag); it != std::sregex_iterator();
       ++it) {
    const std::string name = (*it)[2];
    if ((*it)[3] == "/" || name == "meta" || name == "img") continue;
    if ((*it)[1] == "/") {
      ASSERT_FALSE(open.empty()) << "</" << name << "> closes nothing";
      ASSERT_EQ(open.back(), name) << "</" << name << "> closes <" << open.back() << ">";
      open.pop_back();
    } else {
      open.push_back(name);
    }
  }
  EXPECT_TRUE(open.empty()) << "<" << open.back() << "> is never closed";
}

// 30 s of audio for two signals: the page arrives in many bounded pieces.
TEST(HtmlReport, HandsOverALongExcerptInPieces) {
  const Page page = Write(SmallContent(30 * 8000));
  EXPECT_GT(page.html.size(), 2u * 30 * 8000 * 2 * 4 / 3);  // two WAVs in base64
  EXPECT_GT(page.pieces, 20u);
  EXPECT_LE(page.largest_piece, 64u * 1024);
}

}  // namespace
}  // namespace zvoice

/*
 * Renders a finished comparison as a text table, JSON, CSV, or the content of a report page.
 * kColumns binds each figure's key, name, unit and direction to a RowFigures member pointer. JSON,
 * CSV and the report all iterate it, while the text table lists its columns by hand. NaN marks an
 * undefined figure and infinity a perfect match, and each output spells them its own way. A failed
 * row carries its message in place of figures.
 */
#include "compare/compared_output.h"

#include <array>
#include <cmath>
#include <nlohmann/json.hpp>

namespace zvoice {
namespace {

// The order here sets the CSV column order and the order of report measures, which rows' values
// must follow index for index. higher_is_better is true for the three SNRs and both speeds.
constexpr std::array<MeasureColumn, 13> kColumns{{
    {"payload_kbps", "payload bit rate", "kbit/s", false, &RowFigures::payload_kbps},
    {"rtp_ipv4_kbps", "RTP over IPv4", "kbit/s", false, &RowFigures::rtp_ipv4_kbps},
    {"rtp_ipv6_kbps", "RTP over IPv6", "kbit/s", false, &RowFigures::rtp_ipv6_kbps},
    {"framed_kbps", "with 4-byte frame headers", "kbit/s", false, &RowFigures::framed_kbps},
    {"frame_bytes", "bytes per frame", "bytes", false, &RowFigures::frame_bytes},
    {"frame_ms", "frame duration", "ms", false, &RowFigures::frame_ms},
    {"snr_db", "SNR", "dB", true, &RowFigures::snr_db},
    {"segmental_snr_db", "segmental SNR", "dB", true, &RowFigures::segmental_snr_db},
    {"weighted_snr_db", "frequency-weighted segmental SNR", "dB", true,
     &RowFigures::weighted_snr_db},
    {"clipped_percent", "clipped", "%", false, &RowFigures::clipped_percent},
    {"concealed_ms", "concealed", "ms", false, &RowFigures::concealed_ms},
    {"encode_speed", "encode speed", "x real time", true, &RowFigures::encode_speed},
    {"decode_speed", "decode speed", "x real time", true, &RowFigures::decode_speed},
}};

std::string Format(const char *format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The table's and CSV's text of a figure: "-" (or "") when undefined.
std::string Figure(double value, const char *format, const char *undefined = "-") {
  // NaN prints as "-" in the table and as "" in CSV. An infinite SNR prints as "inf".
  if (std::isnan(value)) return undefined;
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  return Format(format, value);
}

// Joined with a bare ">", unlike Label's " > ", so CSV cells stay compact.
std::string TypesOf(const RowPlan &plan) {
  std::string types;
  for (const Codec *codec : plan.codecs) {
    if (!types.empty()) types += ">";
    types += std::to_string(codec->type);
  }
  return types;
}

int LabelWidth(const Comparison &comparison) {
  // At least 12 wide, widened to the longest label so every row's columns line up under the
  // header.
  size_t width = 12;
  for (const ComparedRow &row : comparison.rows) width = std::max(width, row.plan.Label().size());
  return static_cast<int>(width);
}

std::string LossSetting(const CompareSettings &settings) {
  // For 3 % loss in bursts up to 4 with seed 7, the text reads "3 % of frames, in bursts of 1 to 4
  // frames, seed 7; concealed".
  if (settings.loss_percent <= 0.0) return "none";
  std::string text = Format("%g %% of frames", settings.loss_percent);
  text += settings.max_burst == 1
              ? ", one at a time"
              : ", in bursts of 1 to " + std::to_string(settings.max_burst) + " frames";
  return text + ", seed " + std::to_string(settings.seed) + "; concealed";
}

std::string LevelSetting(const CompareSettings &settings, const ComparedInput &input) {
  if (!settings.level_dbov) return "as recorded";
  std::string text = Format("%g dBov active speech level", *settings.level_dbov);
  // Without a found level only the target is shown. A NaN found level means no active speech, so
  // the input stays unscaled.
  if (!input.level_found_dbov) return text;
  if (std::isnan(*input.level_found_dbov)) return text + " (no active speech found: not scaled)";
  // With a found level of -31.2 and gain_db 5.2 this appends " (found -31.2 dBov, gain +5.2 dB)".
  return text + Format(" (found %.1f dBov, ", *input.level_found_dbov) +
         Format("gain %+.1f dB)", input.gain_db);
}

}  // namespace

std::span<const MeasureColumn> MeasureColumns() {
  return kColumns;
}

std::string DescribeInput(const ComparedInput &input) {
  std::string text = Format("%.2f s, 8000 Hz mono", input.seconds());
  if (!input.conversion.empty()) text += " (" + input.conversion + ")";
  return text;
}

std::vector<std::pair<std::string, std::string>> DescribeSettings(const CompareSettings &settings,
                                                                  const ComparedInput &input) {
  return {
      {"frame", std::to_string(settings.frame_ms) + " ms"},
      {"packet loss", LossSetting(settings)},
      {"input level", LevelSetting(settings, input)},
  };
}

void PrintTable(std::FILE *out, const Comparison &comparison, const CompareSettings &settings) {
  const ComparedInput &input = comparison.input;
  std::fprintf(out, "%s: %s, %d ms frames\n", input.label.c_str(), DescribeInput(input).c_str(),
               settings.frame_ms);
  for (const auto &[name, value] : DescribeSettings(settings, input)) {
    // The frame setting is skipped because the first line already states it.
    if (name != "frame") std::fprintf(out, "%s: %s\n", name.c_str(), value.c_str());
  }
  // The concealed column appears only with loss, in both header lines and every row, so the
  // columns stay aligned.
  const bool lossy = settings.loss_percent > 0.0;
  const int width = LabelWidth(comparison);
  std::fprintf(out, "\n%5s  %-*s %7s %7s %7s %7s %6s %6s %6s %6s %8s %7s", "type", width, "codec",
               "payload", "RTP", "RTP", "frames", "bytes/", "frame", "SNR", "segSNR", "fwSNRseg",
               "clipped");
  if (lossy) std::fprintf(out, " %9s", "concealed");
  std::fprintf(out, " %8s %8s\n", "encode", "decode");
  std::fprintf(out, "%5s  %-*s %7s %7s %7s %7s %6s %6s %6s %6s %8s %7s", "", width, "", "kbit/s",
               "IPv4", "IPv6", "+4B hdr", "frame", "ms", "dB", "dB", "dB", "%");
  if (lossy) std::fprintf(out, " %9s", "ms");
  std::fprintf(out, " %8s %8s\n", "x real", "x real");
  for (const ComparedRow &row : comparison.rows) {
    const std::string type =
        row.plan.codecs.size() == 1 ? std::to_string(row.plan.codecs[0]->type) : "";
    std::fprintf(out, "%5s  %-*s", type.c_str(), width, row.plan.Label().c_str());
    if (!row.failure.empty()) {
      std::fprintf(out, " failed: %s\n", row.failure.c_str());
      // A failed row prints its message instead of figures.
      continue;
    }
    const RowFigures &f = row.figures;
    std::fprintf(out, " %7s %7s %7s %7s %6s %6s %6s %6s %8s %7s",
                 Figure(f.payload_kbps, "%.1f").c_str(), Figure(f.rtp_ipv4_kbps, "%.1f").c_str(),
                 Figure(f.rtp_ipv6_kbps, "%.1f").c_str(), Figure(f.framed_kbps, "%.1f").c_str(),
                 Figure(f.frame_bytes, "%.0f").c_str(), Figure(f.frame_ms, "%.5g").c_str(),
                 Figure(f.snr_db, "%.1f").c_str(), Figure(f.segmental_snr_db, "%.1f").c_str(),
                 Figure(f.weighted_snr_db, "%.1f").c_str(),
                 Figure(f.clipped_percent, "%.2f").c_str());
    if (lossy) std::fprintf(out, " %9s", Figure(f.concealed_ms, "%.0f").c_str());
    // Speeds bypass Figure and print as whole multiples, for example "350x".
    std::fprintf(out, " %7.0fx %7.0fx\n", f.encode_speed, f.decode_speed);
  }
  std::fprintf(out,
               "\npayload: the codec's bits. RTP: packets of one frame with RTP, UDP and IP\n"
               "headers (40 bytes over IPv4, 60 over IPv6; no link layer); type 3 is DVI4 with\n"
               "its 4-byte header, type 35 has no RTP format. +4B hdr: with the library's\n"
               "4-byte frame headers. SNR, segSNR (20 ms segments above -50 dBFS) and fwSNRseg\n"
               "(frequency-weighted, 30 ms frames, 25 bands) compare the output with the\n"
               "input; '-' where the input is too quiet to measure. clipped: output samples at\n"
               "full scale. Speeds: audio duration over coding time, one thread; a tandem's\n"
               "rates and frames are those of its last codec.\n");
}

std::string ComparisonJson(const Comparison &comparison, const CompareSettings &settings) {
  using nlohmann::json;
  // JSON has no NaN or infinity: an undefined figure is null, a perfect
  // match's SNR the string "inf".
  const auto number = [](double value) -> json {
    // A NaN becomes null and an infinity becomes the string "inf" or "-inf".
    if (std::isnan(value)) return nullptr;
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    return value;
  };
  const ComparedInput &in = comparison.input;
  json input = {
      {"name", in.label},   {"seconds", in.seconds()},     {"samples", in.samples},
      {"rate", kCodecRate}, {"conversion", in.conversion}, {"clipped_samples", in.clipped}};
  // The level keys appear only when a level was measured. A measured NaN becomes null through
  // `number`.
  if (in.level_found_dbov) {
    input["active_level_dbov"] = number(*in.level_found_dbov);
    input["gain_db"] = in.gain_db;
  }
  json setting = {{"frame_ms", settings.frame_ms},
                  {"loss_percent", settings.loss_percent},
                  {"max_burst", settings.max_burst},
                  {"seed", settings.seed},
                  {"level_dbov", settings.level_dbov ? json(*settings.level_dbov) : json(nullptr)}};
  json rows = json::array();
  for (const ComparedRow &row : comparison.rows) {
    json codecs = json::array();
    json types = json::array();
    for (const Codec *codec : row.plan.codecs) {
      codecs.push_back(codec->name);
      types.push_back(codec->type);
    }
    json object = {{"label", row.plan.Label()}, {"codecs", codecs}, {"types", types}};
    if (!row.failure.empty()) {
      object["failure"] = row.failure;
    } else {
      for (const MeasureColumn &column : kColumns) {
        // Reads each figure through the column's member pointer, so keys match the CSV header.
        object[column.key] = number(row.figures.*column.figure);
      }
    }
    rows.push_back(std::move(object));
  }
  // Indented two spaces, with a final newline.
  return json{{"input", input}, {"settings", setting}, {"rows", rows}}.dump(2) + "\n";
}

std::string ComparisonCsv(const Comparison &comparison) {
  // The header row is label, types, failure, then one column per kColumns key.
  std::string csv = "label,types,failure";
  for (const MeasureColumn &column : kColumns) csv += std::string(",") + column.key;
  csv += "\n";
  for (const ComparedRow &row : comparison.rows) {
    // Labels and failures hold no comma or quote but a failure might: quote it.
    std::string failure = row.failure;
    // Doubles every quote. The search resumes two places on to skip both quote characters, so `say
    // "x"` becomes `say ""x""`.
    for (size_t at = failure.find('"'); at != std::string::npos; at = failure.find('"', at + 2)) {
      failure.insert(at, "\"");
    }
    csv += row.plan.Label() + "," + TypesOf(row.plan) + ",";
    if (!failure.empty()) csv += "\"" + failure + "\"";
    for (const MeasureColumn &column : kColumns) {
      csv += ",";
      // A failed row still gets every comma, so each line has the same number of fields.
      if (row.failure.empty()) csv += Figure(row.figures.*column.figure, "%.6g", "");
    }
    csv += "\n";
  }
  return csv;
}

// `comparison` is not const because its excerpts and per-second SNRs are moved into the content,
// so each comparison can be used here once.
ReportContent MakeReportContent(Comparison &comparison, const CompareSettings &settings,
                                const std::string &command_line) {
  ReportContent content;
  content.title = comparison.input.label;
  content.input_description = DescribeInput(comparison.input);
  content.settings = DescribeSettings(settings, comparison.input);
  // The excerpt's length is read here, before the move into content.input below.
  content.settings.emplace_back(
      "audio in this page",
      Format("the first %.1f s",
             static_cast<double>(comparison.input_excerpt.size()) / kCodecRate));
  content.command_line = command_line;
  content.rate = kCodecRate;
  content.input_seconds = comparison.input.seconds();
  content.input = std::move(comparison.input_excerpt);
  for (const MeasureColumn &column : kColumns) {
    content.measures.push_back({column.name, column.unit, column.higher_is_better});
  }
  for (ComparedRow &row : comparison.rows) {
    ReportRow out;
    out.label = row.plan.Label();
    for (const Codec *codec : row.plan.codecs) {
      // A tandem's description joins each codec's description with ", then ".
      if (!out.description.empty()) out.description += ", then ";
      out.description += codec->description;
    }
    out.failure = row.failure;
    if (row.failure.empty()) {
      // Values follow kColumns order so they line up with `measures` by index. A failed row leaves
      // them empty.
      for (const MeasureColumn &column : kColumns) out.values.push_back(row.figures.*column.figure);
    }
    out.decoded = std::move(row.excerpt);
    out.segmental_snr_by_second = std::move(row.segmental_snr_by_second);
    content.rows.push_back(std::move(out));
  }
  return content;
}

}  // namespace zvoice

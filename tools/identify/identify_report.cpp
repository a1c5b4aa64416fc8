/*
 * Formats an Identification as a text report or as JSON, each leading with the verdict and a
 * ready-to-run zvoice command. A headed file reports only its format and returns early. Otherwise
 * the verdict is "unknown" or the first candidate, followed by the first `top` candidates in
 * ranked order. Every command is built by DecodeCommand, which quotes the input path for a POSIX
 * shell and names out.wav as the output.
 */
#include "identify/identify_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zvoice {
namespace {

std::string ShellQuoted(const std::string &path) {
  // Paths made only of letters, digits and these punctuation marks pass unquoted. An empty path is
  // not plain, so it becomes ''.
  const bool plain = !path.empty() && std::all_of(path.begin(), path.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("-_./+,:@%=").find(c) != std::string_view::npos;
  });
  if (plain) return path;
  std::string quoted = "'";
  // Single quotes keep everything literal except a quote itself. Each quote therefore closes the
  // quoting, adds an escaped quote and reopens it, so it's becomes 'it'\''s'.
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Percent(double share) {
  char text[16];
  // Rounds down, so 0.999 shows as 99 % and only a confidence of exactly 1 shows as 100 %.
  std::snprintf(text, sizeof text, "%.0f %%", std::floor(share * 100));
  return text;
}

std::string NameWithSame(const Candidate &c) {
  std::string name = c.hypothesis->name;
  for (const Hypothesis *h : c.same_as) name += std::string("=") + h->name;
  return name;
}

}  // namespace

std::string DecodeCommand(const char *arguments, const std::string &path) {
  return std::string("zvoice ") + arguments + " " + ShellQuoted(path) + " out.wav";
}

std::string TextReport(const Identification &result, const std::string &path, size_t top) {
  std::string text;
  // A headed result has no candidates, so it must return before the ranked table is built.
  if (result.headed) {
    text = result.name + ": " + result.headed->name +
           " file (from its header): " + result.headed->holds + "\n";
    if (!result.headed->command.empty())
      text += "  " + DecodeCommand(result.headed->command.c_str(), path) + "\n";
    return text;
  }
  if (result.unknown) {
    text = result.name + ": unknown, " + Percent(result.unknown_confidence) +
           ": decoded under every hypothesis it sounds like none of them\n";
  } else {
    // Rank sets unknown whenever candidates is empty, so front() here always has an element.
    const Candidate &best = result.candidates.front();
    text = result.name + ": " + best.hypothesis->description + ", " + Percent(best.confidence) +
           "\n  " + DecodeCommand(best.hypothesis->command, path) + "\n";
    if (!best.same_as.empty()) {
      text += "  (these bytes decode to the same samples as";
      for (const Hypothesis *h : best.same_as) text += std::string(" ") + h->name;
      text += ")\n";
    }
  }
  text += "\n   # confidence  hypothesis         decode with\n";
  const size_t shown = std::min(top, result.candidates.size());
  for (size_t i = 0; i < shown; ++i) {
    const Candidate &c = result.candidates[i];
    char line[96];
    // %10s right-aligns the percentage. A merged name longer than 18 characters widens its column
    // and shifts the command to the right.
    std::snprintf(line, sizeof line, "  %2zu %10s  %-18s ", i + 1, Percent(c.confidence).c_str(),
                  NameWithSame(c).c_str());
    text += line + DecodeCommand(c.hypothesis->command, path) + "\n";
  }
  char footer[128];
  std::snprintf(footer, sizeof footer, "examined %llu bytes of %s\n",
                static_cast<unsigned long long>(result.bytes_examined), result.name.c_str());
  return text + footer;
}

nlohmann::json JsonReport(const Identification &result, const std::string &path, size_t top) {
  nlohmann::json json;
  json["input"] = result.name;
  if (result.headed) {
    json["verdict"] = result.headed->name;
    json["certain"] = true;
    // Confidence 1 and an empty candidate array keep a headed answer's keys in line with those of
    // a guessed one.
    json["confidence"] = 1.0;
    json["holds"] = result.headed->holds;
    // The command is null, not an empty string, when the format has no zvoice command.
    json["command"] = result.headed->command.empty()
                          ? nlohmann::json(nullptr)
                          : nlohmann::json(DecodeCommand(result.headed->command.c_str(), path));
    json["candidates"] = nlohmann::json::array();
    return json;
  }
  json["certain"] = false;
  if (result.unknown) {
    json["verdict"] = "unknown";
    json["confidence"] = result.unknown_confidence;
    json["command"] = nullptr;
  } else {
    const Candidate &best = result.candidates.front();
    json["verdict"] = best.hypothesis->name;
    json["confidence"] = best.confidence;
    json["command"] = DecodeCommand(best.hypothesis->command, path);
  }
  // Reported even when it equals the verdict's own confidence, so consumers always find it under
  // this key.
  json["unknown_confidence"] = result.unknown_confidence;
  json["bytes_examined"] = result.bytes_examined;
  nlohmann::json byte_measures;
  for (size_t k = 0; k < kByteMeasureCount; ++k)
    byte_measures[ByteMeasureNames()[k]] = result.byte_measures[k];
  json["byte_measures"] = byte_measures;
  nlohmann::json candidates = nlohmann::json::array();
  const auto names = MeasureNames();
  for (size_t i = 0; i < std::min(top, result.candidates.size()); ++i) {
    const Candidate &c = result.candidates[i];
    nlohmann::json same = nlohmann::json::array();
    for (const Hypothesis *h : c.same_as) same.push_back(h->name);
    nlohmann::json measures;
    // Each measure is stored under its MeasureNames name: the signal features first, then the
    // three measures that Rank adds.
    for (size_t k = 0; k < kMeasureCount; ++k) measures[names[k]] = c.measures[k];
    candidates.push_back({{"name", c.hypothesis->name},
                          {"description", c.hypothesis->description},
                          {"same_as", same},
                          {"confidence", c.confidence},
                          {"score", c.score},
                          {"seconds", c.seconds},
                          {"command", DecodeCommand(c.hypothesis->command, path)},
                          {"measures", measures}});
  }
  json["candidates"] = candidates;
  return json;
}

}  // namespace zvoice

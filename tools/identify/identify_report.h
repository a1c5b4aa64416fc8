// How identify reports its answer: a verdict line, the exact zvoice command
// that decodes the stream, and the ranked hypotheses, as text or as JSON.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "identify/identify.h"

namespace zvoice {

// The command that reads the input under a candidate, with `path` quoted for
// a POSIX shell where it needs it.
std::string DecodeCommand(const char *arguments, const std::string &path);

// The report for people: the verdict, its command and the `top` best
// hypotheses with their confidence.
std::string TextReport(const Identification &result, const std::string &path, size_t top);

// The same as JSON, with each hypothesis's measures.
nlohmann::json JsonReport(const Identification &result, const std::string &path, size_t top);

}  // namespace zvoice

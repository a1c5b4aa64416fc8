// What a comparison codes, and under which conditions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codecs/codec_catalog.h"

namespace zvoice {

// One row of a comparison: a codec, or a tandem of codecs as a call that
// crosses gateways is coded (each decodes what the one before it decoded
// and codes it again).
struct RowPlan {
  std::vector<const Codec *> codecs;  // in coding order, at least one
  // "g726-32", or "g711a > g726-32 > g711u" for a tandem.
  std::string Label() const;
  // Name for a file of the row's audio: "g726-32", "g711a_g726-32_g711u".
  std::string FileName() const;
};

struct CompareSettings {
  int frame_ms = 20;
  double loss_percent = 0.0;  // frames lost on the link to the listener
  int max_burst = 1;          // lost in bursts of 1 to max_burst frames
  uint64_t seed = 1;
  std::optional<double> level_dbov;  // active speech level to scale the input to
  int report_seconds = 60;           // audio the report embeds, from the start
};

// The rows of `codec_list` (comma-separated names, aliases or type numbers),
// then one row per tandem of `chains`; all twelve types when both are empty.
// Throws a usage error naming an unknown codec.
std::vector<RowPlan> PlanRows(const std::optional<std::string> &codec_list,
                              const std::vector<std::string> &chains);

}  // namespace zvoice

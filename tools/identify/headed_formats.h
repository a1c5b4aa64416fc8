// Files that say what they are in their first bytes. Their magic numbers
// name them with certainty; identify does not guess at what follows.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zvoice {

struct HeadedFormat {
  const char *name;     // "WAV", "AU", "zvoice stream file", "pcap", ...
  std::string holds;    // what such a file carries
  std::string command;  // zvoice arguments that read it, before the file name ("" none)
};

// The format whose magic `start` (the input's first bytes) begins with.
std::optional<HeadedFormat> RecogniseHeadedFormat(std::span<const uint8_t> start);

}  // namespace zvoice

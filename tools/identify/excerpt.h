// The bytes identify examines: the start of the input, or for a regular file
// longer than the examined time, one-second stretches taken evenly across it
// (the first at offset 0), so that a long recording is judged by more than
// its opening.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zvoice {

// Bytes of one second of 16-bit PCM, the widest hypothesis: one stretch.
inline constexpr size_t kStretchBytes = 16000;
// Fewer bytes than this cannot be judged: 50 ms of 16-bit PCM, 100 ms of G.711.
inline constexpr size_t kMinimumBytes = 800;

struct Excerpt {
  std::string name;            // for messages: the path, or "standard input"
  std::vector<uint8_t> bytes;  // contiguous: the input's start; else the stretches back to back
  bool contiguous = true;
  std::vector<uint64_t> offsets;  // where each stretch starts in the input (spread only)
  uint64_t input_bytes = 0;       // the input's size (contiguous from a pipe: bytes read)
};

// Reads what `seconds` of audio under any hypothesis needs from `path` ("-":
// standard input, read from its start without seeking). Throws a failure
// naming the input when it cannot be read, is empty or is shorter than
// kMinimumBytes.
Excerpt ReadExcerpt(const std::string &path, double seconds);

}  // namespace zvoice

// An output that starts with a header holding sizes: the header goes out
// first, the data after it, and at the end the header is written again with
// the sizes filled in, where the target allows. On a pipe the first header
// is the last, so it carries the format's "length unknown" values.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "streams/output_target.h"

namespace zvoice {

struct ContainerTotals {
  uint64_t data_bytes = 0;
  uint64_t samples = 0;  // sample frames
};

class ContainerWriter {
 public:
  // `header(totals)` serializes the header for `totals`, or with "length
  // unknown" values for nullopt; its length must not depend on them.
  using HeaderFn = std::function<std::vector<uint8_t>(std::optional<ContainerTotals>)>;

  ContainerWriter(std::unique_ptr<OutputTarget> target, HeaderFn header);

  // Data bytes, counted in data_bytes().
  void Write(std::span<const uint8_t> bytes);
  // Bytes after the data that the header's sizes do not count (a pad byte).
  void WriteTrailer(std::span<const uint8_t> bytes);
  uint64_t data_bytes() const { return data_bytes_; }
  bool can_rewrite() const { return target_->can_rewrite(); }
  const std::string &name() const { return target_->name(); }

  // Completes the header with the data size and `samples`, and commits.
  void Finish(uint64_t samples);

 private:
  std::unique_ptr<OutputTarget> target_;
  HeaderFn header_;
  uint64_t data_bytes_ = 0;
};

}  // namespace zvoice

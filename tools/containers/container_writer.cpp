/*
 * Emits a header from the caller's HeaderFn before any data, counts data bytes as they pass, and
 * in Finish rewrites the header at offset 0 with the real totals when the target allows, then
 * commits.
 */
#include "containers/container_writer.h"

namespace zvoice {

ContainerWriter::ContainerWriter(std::unique_ptr<OutputTarget> target, HeaderFn header)
    : target_(std::move(target)), header_(std::move(header)) {
  // A provisional header of the right length, completed by Finish().
  const auto first = target_->can_rewrite() ? header_(ContainerTotals{}) : header_(std::nullopt);
  if (!first.empty()) target_->Write(first);
}

void ContainerWriter::Write(std::span<const uint8_t> bytes) {
  target_->Write(bytes);
  data_bytes_ += bytes.size();
}

void ContainerWriter::WriteTrailer(std::span<const uint8_t> bytes) {
  // Trailer bytes bypass data_bytes_, so the header's data size leaves them out.
  target_->Write(bytes);
}

void ContainerWriter::Finish(uint64_t samples) {
  if (target_->can_rewrite()) {
    const auto header = header_(ContainerTotals{data_bytes_, samples});
    if (!header.empty()) target_->Rewrite(0, header);
  }
  target_->Commit();
}

}  // namespace zvoice

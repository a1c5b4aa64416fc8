/*
 * Builds ContainerWriters for WAV and AU. Their header callbacks serialize the header from the
 * final totals, or with the formats' unknown sizes when no totals are given.
 */
#include "common/cli_error.h"
#include "containers/sink_parts.h"

namespace zvoice {

ContainerWriter MakeWavWriter(std::unique_ptr<OutputTarget> target, const WavFormat &format) {
  // The name is copied first because target is moved into the writer, and the order in which
  // arguments are evaluated is unspecified.
  std::string name = target->name();
  return ContainerWriter(std::move(target), [format, name](std::optional<ContainerTotals> totals) {
    if (!totals) return SerializeWavHeader(format, std::nullopt);
    // RIFF sizes are 32 bits and count the header and a pad byte too.
    if (totals->data_bytes > 0xFFFFFF00u || totals->samples >= kWavUnknownSize) {
      throw Failure(name + ": too long for a WAV file (more than 4 GiB of data); use au or zvf");
    }
    return SerializeWavHeader(format, WavSizes{static_cast<uint32_t>(totals->data_bytes),
                                               static_cast<uint32_t>(totals->samples)});
  });
}

ContainerWriter MakeAuWriter(std::unique_ptr<OutputTarget> target, const AuHeader &header) {
  return ContainerWriter(std::move(target), [header](std::optional<ContainerTotals> totals) {
    AuHeader h = header;
    // An AU too long for 32 bits is not an error: it gets the unknown size, as on a pipe.
    h.data_size = totals && totals->data_bytes < kAuUnknownSize
                      ? static_cast<uint32_t>(totals->data_bytes)
                      : kAuUnknownSize;
    return SerializeAuHeader(h);
  });
}

}  // namespace zvoice

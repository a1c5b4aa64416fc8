/*
 * Opens the coded-audio writer for an output type, after first checking that the container holds
 * the codec. zvf goes to the frame file and WAV to the IMA block writer or a code stream. AU goes
 * to a code stream of the LSB-first payload codec, and raw to a code stream of the codec as given.
 */
#include "containers/coded_sink.h"

#include "common/cli_error.h"
#include "containers/coded_formats.h"
#include "containers/sink_parts.h"

namespace zvoice {

std::unique_ptr<PcmSink> OpenCodedSink(std::unique_ptr<OutputTarget> target, OutputType type,
                                       const Codec &codec, int frame_samples) {
  if (!ContainerHolds(type, codec)) throw UsageError(ContainerRefusal(type, codec));
  switch (type) {
    case OutputType::kZvf:
      return MakeZvfSink(std::move(target), codec, frame_samples);
    case OutputType::kWav:
      // Among ADPCM codecs only the IMA one passes ContainerHolds, so this is its writer.
      if (codec.family == CodecFamily::kAdpcm) return MakeImaWavSink(std::move(target));
      return MakeCodeStreamSink(std::move(target), CodeStreamContainer::kWav,
                                WavPayloadCodec(codec));
    case OutputType::kAu:
      return MakeCodeStreamSink(std::move(target), CodeStreamContainer::kAu, AuPayloadCodec(codec));
    default:
      return MakeCodeStreamSink(std::move(target), CodeStreamContainer::kRaw, codec);
  }
}

}  // namespace zvoice

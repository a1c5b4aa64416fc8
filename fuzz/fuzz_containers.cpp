// zvoice's readers of containers and streams fed any bytes: OpenInput
// recognises .zvf, WAV, AU or hands the bytes to libsndfile, and the source
// it returns is read to the end in blocks of a size drawn from the input.
// An input whose first byte is 0xFF is instead a headerless payload (--raw)
// of the codec that its second byte picks.
//
// Promises checked: every outcome is samples or one CliError whose message
// is a single non-empty line; no other exception; a source's format has at
// least one channel and a positive rate; every read returns whole frames
// that fit the buffer; the sanitizers see no bad access or leak.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "codecs/codec_catalog.h"
#include "common/cli_error.h"
#include "containers/open_input.h"
#include "memory_file.h"
#include "streams/byte_source.h"

namespace {

void ReadToEnd(const std::string &path, const zvoice::InputOptions &options, std::size_t frames) {
  zvoice::ByteSource bytes(path);
  const auto source = zvoice::OpenInput(bytes, options);
  const zvoice::PcmFormat format = source->format();
  ZT_FUZZ_CHECK(format.channels >= 1 && format.rate >= 1, "a usable format");
  std::vector<int16_t> block(frames * static_cast<std::size_t>(format.channels));
  while (const std::size_t got = source->Read(block)) {
    ZT_FUZZ_CHECK(got <= block.size(), "a read fits the buffer");
    ZT_FUZZ_CHECK(got % static_cast<std::size_t>(format.channels) == 0, "whole frames");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  zvoice::InputOptions options;
  if (size >= 2 && data[0] == 0xFF) {
    std::vector<const zvoice::Codec *> raw;
    for (const zvoice::Codec &codec : zvoice::AllCodecs()) {
      if (zvoice::HasRawForm(codec)) raw.push_back(&codec);
    }
    options.raw_codec = raw[data[1] % raw.size()];
    data += 2;
    size -= 2;
  }
  const zt_fuzz::MemoryFile file("fuzz_containers", data, size);
  // Odd and even block sizes, from one frame up: reads that do not line up
  // with the decoders' blocks.
  const std::size_t frames = 1 + (size * 7919) % 1000;
  try {
    ReadToEnd(file.path(), options, frames);
  } catch (const zvoice::CliError &e) {
    const std::string message = e.what();
    ZT_FUZZ_CHECK(!message.empty() && message.find('\n') == std::string::npos,
                  "one line says what is wrong");
  }
  return 0;
}

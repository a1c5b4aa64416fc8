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
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "codecs/codec_catalog.h"
#include "common/cli_error.h"
#include "containers/open_input.h"
#include "streams/byte_source.h"

#define ZT_FUZZ_CHECK(cond, what)                                                                  \
  do {                                                                                             \
    if (!(cond)) {                                                                                 \
      std::fprintf(stderr, "broken promise: %s (%s) at %s:%d\n", what, #cond, __FILE__, __LINE__); \
      std::abort();                                                                                \
    }                                                                                              \
  } while (0)

namespace {

// The input as a file of its own: a memory file reached through its
// descriptor's path, regular and seekable as a file on disk.
class MemoryFile {
 public:
  MemoryFile(const uint8_t *data, std::size_t size) {
    fd_ = memfd_create("fuzz_containers", MFD_CLOEXEC);
    ZT_FUZZ_CHECK(fd_ >= 0, "memfd_create");
    for (std::size_t done = 0; done < size;) {
      const ssize_t n = write(fd_, data + done, size - done);
      ZT_FUZZ_CHECK(n > 0, "write to the memory file");
      done += static_cast<std::size_t>(n);
    }
  }
  ~MemoryFile() { close(fd_); }
  MemoryFile(const MemoryFile &) = delete;
  MemoryFile &operator=(const MemoryFile &) = delete;
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_ = -1;
};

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
  const MemoryFile file(data, size);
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

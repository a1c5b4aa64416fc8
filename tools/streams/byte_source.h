// Input bytes from a file or from standard input ("-"), read front to back
// in blocks, with a look-ahead for recognising formats by their content.
// Works the same on regular files, pipes, FIFOs and devices; nothing here
// seeks, so memory stays constant whatever the input's length.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "streams/file_identity.h"

namespace zvoice {

class ByteSource {
 public:
  // Opens `path`, or takes standard input for "-". Throws a failure naming
  // the path when it cannot be opened or is a directory.
  explicit ByteSource(const std::string &path);
  ~ByteSource();
  ByteSource(const ByteSource &) = delete;
  ByteSource &operator=(const ByteSource &) = delete;

  // The name to use in messages: the path, or "standard input".
  const std::string &name() const { return name_; }
  std::optional<FileIdentity> identity() const;
  // True for a regular file (which other readers may seek in).
  bool is_regular_file() const { return regular_; }

  // Up to `count` bytes from the current position without consuming them;
  // fewer only when the input ends first.
  std::span<const uint8_t> Peek(size_t count);
  // Reads up to out.size() bytes; fewer only at the end of the input, 0 after
  // it. Throws a failure naming the input and the offset on a read error.
  size_t Read(std::span<uint8_t> out);
  // Consumes up to `count` bytes; returns how many there were.
  uint64_t Skip(uint64_t count);
  // Bytes consumed so far: the offset of the next byte Read() returns.
  uint64_t offset() const { return offset_; }

  // Hands the rest of the input (from offset()) to a reader that wants a
  // file descriptor, such as libsndfile. A regular file comes back as a
  // descriptor positioned there; anything else as the read end of a pipe that
  // a thread fills with the look-ahead and the rest of the input. The caller
  // owns the descriptor. This source is not read again afterwards.
  int DetachAsFd();

 private:
  struct Feeder;
  std::string name_;
  int fd_ = -1;
  bool owns_fd_ = false;
  bool regular_ = false;
  uint64_t offset_ = 0;
  std::vector<uint8_t> lookahead_;  // read from fd_, not yet consumed
  std::unique_ptr<Feeder> feeder_;
};

}  // namespace zvoice

/*
 * Opens the input, then reads either one block from its current position or, for a long regular
 * file, several aligned stretches with pread. Descriptor closes what open returned on every exit,
 * throws included, and ReadAt repeats short and interrupted reads until the count is met or the
 * input ends.
 */
#include "identify/excerpt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "common/cli_error.h"

namespace zvoice {
namespace {

// Stretches start at multiples of this: every hypothesis's code words and
// samples (groups of 1, 2, 3 and 5 bytes) stay aligned as at the file's start.
constexpr uint64_t kAlignment = 30;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    // Standard input is left open; only descriptors that open returned are closed.
    if (fd_ > STDIN_FILENO) close(fd_);
  }
  Descriptor(const Descriptor &) = delete;
  Descriptor &operator=(const Descriptor &) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

[[noreturn]] void ReadFailure(const std::string &name, uint64_t offset) {
  throw Failure(name + ": cannot read at byte " + std::to_string(offset) + ": " +
                std::strerror(errno));
}

// Reads up to `count` bytes at `offset` (or, with offset < 0, from the current
// position) into `out`; returns how many there were.
size_t ReadAt(int fd, uint8_t *out, size_t count, off_t offset, const std::string &name,
              uint64_t position) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = offset < 0
                          ? read(fd, out + done, count - done)
                          : pread(fd, out + done, count - done, offset + static_cast<off_t>(done));
    // An interrupted read is retried; n == 0 is end of input and returns a short count.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ReadFailure(name, position + done);
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

}  // namespace

Excerpt ReadExcerpt(const std::string &path, double seconds) {
  Excerpt excerpt;
  excerpt.name = path == "-" ? "standard input" : path;
  const int fd = path == "-" ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Failure(path + ": cannot open: " + std::strerror(errno));
  const Descriptor descriptor(fd);
  struct stat info {};
  if (fstat(fd, &info) != 0) throw Failure(excerpt.name + ": " + std::strerror(errno));
  if (S_ISDIR(info.st_mode)) throw Failure(excerpt.name + ": is a directory");

  // Example: 2.5 seconds gives three stretches and wants 40000 bytes.
  const size_t stretches = static_cast<size_t>(std::max(1.0, std::ceil(seconds)));
  const size_t wanted = static_cast<size_t>(std::ceil(seconds * kStretchBytes));
  const bool regular = S_ISREG(info.st_mode);
  const uint64_t size = static_cast<uint64_t>(info.st_size);
  // A pipe, one second or less, or a file no longer than wanted is read contiguously.
  if (regular && stretches > 1 && size > wanted) {
    // Spread: stretch i at offset i * (size - stretch) / (stretches - 1).
    excerpt.contiguous = false;
    excerpt.input_bytes = size;
    excerpt.bytes.resize(stretches * kStretchBytes);
    // size > wanted > kStretchBytes here, so a whole stretch fits after the last offset, rounded
    // down to a multiple of 30.
    const uint64_t last = (size - kStretchBytes) / kAlignment * kAlignment;
    for (size_t i = 0; i < stretches; ++i) {
      // Example: size 100000 and three stretches give last 84000 and offsets 0, 42000 and 84000.
      const uint64_t offset = last * i / (stretches - 1) / kAlignment * kAlignment;
      excerpt.offsets.push_back(offset);
      const size_t got = ReadAt(fd, excerpt.bytes.data() + i * kStretchBytes, kStretchBytes,
                                static_cast<off_t>(offset), excerpt.name, offset);
      // The size came from fstat, so a short read means the file changed.
      if (got < kStretchBytes) throw Failure(excerpt.name + ": shrank while it was read");
    }
    return excerpt;
  }
  excerpt.bytes.resize(wanted);
  // Trims the buffer to what the input held.
  excerpt.bytes.resize(ReadAt(fd, excerpt.bytes.data(), wanted, -1, excerpt.name, 0));
  // A pipe has no size, so the bytes read are counted instead.
  excerpt.input_bytes = regular ? size : excerpt.bytes.size();
  if (excerpt.bytes.empty()) throw Failure(excerpt.name + ": empty input, nothing to identify");
  if (excerpt.bytes.size() < kMinimumBytes) {
    throw Failure(excerpt.name + ": only " + std::to_string(excerpt.bytes.size()) +
                  " bytes; identify needs at least " + std::to_string(kMinimumBytes) +
                  " (50 ms of 16-bit PCM, 100 ms of G.711)");
  }
  return excerpt;
}

}  // namespace zvoice

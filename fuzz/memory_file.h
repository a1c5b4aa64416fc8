// The fuzzer's bytes as a file of their own, for the targets of zvoice's
// readers: a memory file reached through its descriptor's path, regular and
// seekable as a file on disk.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"

namespace zt_fuzz {

class MemoryFile {
 public:
  MemoryFile(const char *name, const uint8_t *data, std::size_t size) {
    fd_ = memfd_create(name, MFD_CLOEXEC);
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

}  // namespace zt_fuzz

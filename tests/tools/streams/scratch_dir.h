// Shared by the tests of streams/ and audio/.
// A directory of its own for each test, under the build tree (where device
// nodes can be made and opened, unlike a /tmp mounted nodev), and the few
// file operations the tests need.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace streams_test {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;

  const std::filesystem::path &path() const { return path_; }
  std::string operator/(const std::string &name) const { return (path_ / name).string(); }
  // Names in the directory, hidden ones included.
  std::set<std::string> Entries() const;

 private:
  std::filesystem::path path_;
};

std::vector<uint8_t> ReadFile(const std::string &path);
void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes);
std::vector<uint8_t> Pattern(size_t size);

// Reads everything from `fd` until end of input, then closes it.
std::vector<uint8_t> Drain(int fd);

// A thread that opens a FIFO for reading (which lets a writer's open()
// return) and collects what arrives.
class FifoReader {
 public:
  explicit FifoReader(std::string path);
  ~FifoReader();
  std::vector<uint8_t> Take();  // waits for the writer to close

 private:
  std::string path_;
  std::vector<uint8_t> bytes_;
  std::thread thread_;
};

// A thread that writes `bytes` to a FIFO in small pieces, as a slow
// producer; a reader that stops early ends it (EPIPE, not SIGPIPE).
class FifoWriter {
 public:
  FifoWriter(std::string path, std::vector<uint8_t> bytes);
  ~FifoWriter();

 private:
  std::thread thread_;
};

}  // namespace streams_test

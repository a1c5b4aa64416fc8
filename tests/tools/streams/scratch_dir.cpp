/*
 * Gives each test a fresh directory, made by mkdtemp under SCRATCH_BASE_DIR and removed with
 * everything in it on destruction, plus whole-file byte helpers. FifoReader and FifoWriter each
 * run one thread against a FIFO path. Opening a FIFO blocks until the other end is opened, so a
 * test starts both, lets the writer finish, then calls Take to join the reader and collect what it
 * drained.
 */
#include "scratch_dir.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace streams_test {

ScratchDir::ScratchDir() {
  std::filesystem::create_directories(SCRATCH_BASE_DIR);
  std::string pattern = std::string(SCRATCH_BASE_DIR) + "/t.XXXXXX";
  // mkdtemp rewrites the six X's in place inside pattern's buffer, so path_ gets the name actually
  // created.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ignored);
}

std::set<std::string> ScratchDir::Entries() const {
  std::set<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(path_)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::vector<uint8_t> ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty vector, since the iterator starts at end.
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  // The i/251 term shifts the byte sequence every 251 bytes so it does not repeat every 256; i =
  // 251 gives 1757 + 1, stored as 222.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

std::vector<uint8_t> Drain(int fd) {
  std::vector<uint8_t> bytes;
  uint8_t block[4096];
  for (;;) {
    const ssize_t got = read(fd, block, sizeof block);
    // Zero is end of input; an error, EINTR included, also ends the drain.
    if (got <= 0) break;
    bytes.insert(bytes.end(), block, block + got);
  }
  close(fd);
  return bytes;
}

FifoReader::FifoReader(std::string path)
    : path_(std::move(path)), thread_([this] {
        const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        // When open fails, bytes_ stays empty.
        if (fd >= 0) bytes_ = Drain(fd);
      }) {}

FifoReader::~FifoReader() {
  if (!thread_.joinable()) return;
  // A test that failed before writing: be the writer the reader waits for.
  const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) close(fd);
  thread_.join();
}

std::vector<uint8_t> FifoReader::Take() {
  thread_.join();
  return std::move(bytes_);
}

FifoWriter::FifoWriter(std::string path, std::vector<uint8_t> bytes)
    : thread_([path = std::move(path), bytes = std::move(bytes)] {
        sigset_t pipe_signal;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
        const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return;
        for (size_t at = 0; at < bytes.size(); at += 1000) {
          const size_t n = std::min<size_t>(1000, bytes.size() - at);
          // A short write or an error such as EPIPE stops writing.
          if (write(fd, bytes.data() + at, n) != static_cast<ssize_t>(n)) break;
          // Yields on every sixteenth chunk (at = 0, 16000, 32000, ...) to let the reader run.
          if (at % 16000 == 0) std::this_thread::yield();
        }
        close(fd);
      }) {}

FifoWriter::~FifoWriter() {
  thread_.join();
}

}  // namespace streams_test

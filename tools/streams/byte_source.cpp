#include "streams/byte_source.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "common/cli_error.h"

namespace zvoice {
namespace {

constexpr size_t kBlockBytes = 64 * 1024;

CliError OpenFailure(const std::string &path, int error) {
  return Failure("cannot read '" + path + "': " + std::strerror(error));
}

// read() that retries when a signal interrupts it.
ssize_t ReadSome(int fd, void *out, size_t count) {
  for (;;) {
    const ssize_t got = read(fd, out, count);
    if (got >= 0 || errno != EINTR) return got;
  }
}

}  // namespace

// The thread that fills the pipe DetachAsFd() hands out. It waits in poll()
// on the input or the pipe and on a stop pipe, so that the destructor can end
// it even when the reader stopped reading or the input never ends.
struct ByteSource::Feeder {
  int input = -1;
  int pipe_write = -1;
  int stop_read = -1;
  int stop_write = -1;
  std::vector<uint8_t> pending;  // the look-ahead, sent first
  std::thread thread;

  ~Feeder() {
    if (thread.joinable()) {
      const char stop = 0;
      while (write(stop_write, &stop, 1) < 0 && errno == EINTR) {
      }
      thread.join();
    }
    for (int fd : {pipe_write, stop_read, stop_write}) {
      if (fd >= 0) close(fd);
    }
  }

  // Waits until `fd` is ready for `events`; false when told to stop.
  bool WaitFor(int fd, short events) const {
    pollfd fds[2] = {{fd, events, 0}, {stop_read, POLLIN, 0}};
    for (;;) {
      const int ready = poll(fds, 2, -1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0 || fds[1].revents != 0) return false;
      return true;  // ready, or an error or hang-up that read/write will report
    }
  }

  // Writes all of `bytes` to the pipe; false when the reader closed it or
  // the feeder is told to stop.
  bool Send(const uint8_t *bytes, size_t count) const {
    while (count > 0) {
      if (!WaitFor(pipe_write, POLLOUT)) return false;
      const ssize_t written = write(pipe_write, bytes, count);
      if (written < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (written < 0) return false;  // EPIPE: the reader has what it wants
      bytes += written;
      count -= static_cast<size_t>(written);
    }
    return true;
  }

  void Run() {
    if (!Send(pending.data(), pending.size())) return Done();
    pending = {};
    std::vector<uint8_t> block(kBlockBytes);
    for (;;) {
      if (!WaitFor(input, POLLIN)) break;
      const ssize_t got = ReadSome(input, block.data(), block.size());
      // A read error ends the stream early; the reader sees a short input.
      if (got <= 0 || !Send(block.data(), static_cast<size_t>(got))) break;
    }
    Done();
  }

  // Closing the write end is the reader's end of input.
  void Done() {
    close(pipe_write);
    pipe_write = -1;
  }
};

ByteSource::ByteSource(const std::string &path) {
  if (path == "-") {
    name_ = "standard input";
    fd_ = STDIN_FILENO;
  } else {
    name_ = path;
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) throw OpenFailure(path, errno);
    owns_fd_ = true;
  }
  struct stat st {};
  if (fstat(fd_, &st) != 0) {
    const int error = errno;
    if (owns_fd_) close(fd_);
    throw OpenFailure(name_, error);
  }
  if (S_ISDIR(st.st_mode)) {
    if (owns_fd_) close(fd_);
    throw OpenFailure(name_, EISDIR);
  }
  regular_ = S_ISREG(st.st_mode);
}

ByteSource::~ByteSource() {
  feeder_.reset();  // stops the thread before its input is closed
  if (owns_fd_ && fd_ >= 0) close(fd_);
}

std::optional<FileIdentity> ByteSource::identity() const {
  if (fd_ < 0) return std::nullopt;
  return IdentityOfFd(fd_);
}

std::span<const uint8_t> ByteSource::Peek(size_t count) {
  while (lookahead_.size() < count) {
    const size_t have = lookahead_.size();
    lookahead_.resize(count);
    const ssize_t got = ReadSome(fd_, lookahead_.data() + have, count - have);
    if (got < 0) {
      const int error = errno;
      lookahead_.resize(have);
      throw Failure("cannot read '" + name_ + "' at byte " + std::to_string(offset_ + have) + ": " +
                    std::strerror(error));
    }
    lookahead_.resize(have + static_cast<size_t>(got));
    if (got == 0) break;
  }
  return {lookahead_.data(), std::min(count, lookahead_.size())};
}

size_t ByteSource::Read(std::span<uint8_t> out) {
  const size_t from_lookahead = std::min(out.size(), lookahead_.size());
  std::copy_n(lookahead_.begin(), from_lookahead, out.begin());
  lookahead_.erase(lookahead_.begin(), lookahead_.begin() + static_cast<ptrdiff_t>(from_lookahead));
  size_t done = from_lookahead;
  offset_ += from_lookahead;
  while (done < out.size()) {
    const ssize_t got = ReadSome(fd_, out.data() + done, out.size() - done);
    if (got < 0) {
      const int error = errno;
      throw Failure("cannot read '" + name_ + "' at byte " + std::to_string(offset_) + ": " +
                    std::strerror(error));
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
    offset_ += static_cast<uint64_t>(got);
  }
  return done;
}

uint64_t ByteSource::Skip(uint64_t count) {
  std::vector<uint8_t> scratch(static_cast<size_t>(std::min<uint64_t>(count, kBlockBytes)));
  uint64_t skipped = 0;
  while (skipped < count) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(count - skipped, scratch.size()));
    const size_t got = Read(std::span(scratch).first(want));
    skipped += got;
    if (got < want) break;
  }
  return skipped;
}

int ByteSource::DetachAsFd() {
  if (regular_) {
    // A descriptor of its own, so that the reader may close it; it shares
    // the file position, which goes back over the look-ahead.
    const int fd = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0 || lseek(fd, static_cast<off_t>(offset_), SEEK_SET) < 0) {
      const int error = errno;
      if (fd >= 0) close(fd);
      throw OpenFailure(name_, error);
    }
    lookahead_.clear();
    return fd;
  }
  auto feeder = std::make_unique<Feeder>();
  int data[2];
  int stop[2];
  if (pipe2(data, O_CLOEXEC) != 0) throw OpenFailure(name_, errno);
  if (pipe2(stop, O_CLOEXEC) != 0) {
    const int error = errno;
    close(data[0]);
    close(data[1]);
    throw OpenFailure(name_, error);
  }
  feeder->input = fd_;
  feeder->pipe_write = data[1];
  feeder->stop_read = stop[0];
  feeder->stop_write = stop[1];
  fcntl(data[1], F_SETFL, O_NONBLOCK);  // the write end only: partial writes, no stalls
  feeder->pending = std::move(lookahead_);
  lookahead_.clear();
  // The thread runs with every signal blocked: SIGINT and the like go to the
  // main thread, and a reader that closes the pipe gives EPIPE, not SIGPIPE.
  sigset_t all;
  sigset_t saved;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &saved);
  try {
    feeder->thread = std::thread([f = feeder.get()] { f->Run(); });
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    close(data[0]);
    throw;
  }
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  feeder_ = std::move(feeder);
  return data[0];
}

}  // namespace zvoice

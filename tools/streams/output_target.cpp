#include "streams/output_target.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/cli_error.h"
#include "streams/signal_cleanup.h"

namespace zvoice {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit on a path

CliError WriteFailure(const std::string &name, int error) {
  return Failure("cannot write '" + name + "': " + std::strerror(error));
}

std::string DirectoryOf(const std::string &path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Follows symbolic links from `path` to what they end at: an existing file
// (`st` filled, true) or a name that does not exist yet (false).
bool ResolveLinks(const std::string &name, std::string &path, struct stat &st) {
  for (int depth = 0; depth < kMaxLinks; ++depth) {
    if (lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) return false;
      throw WriteFailure(name, errno);
    }
    if (!S_ISLNK(st.st_mode)) return true;
    std::vector<char> target(static_cast<size_t>(std::max<off_t>(st.st_size, 255)) + 1);
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length < 0) throw WriteFailure(name, errno);
    if (static_cast<size_t>(length) == target.size()) throw WriteFailure(name, ENAMETOOLONG);
    const std::string link(target.data(), static_cast<size_t>(length));
    path = link.starts_with('/') ? link : DirectoryOf(path) + link;
  }
  throw WriteFailure(name, ELOOP);
}

int ConnectSocket(const std::string &name, const std::string &path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) throw WriteFailure(name, ENAMETOOLONG);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw WriteFailure(name, errno);
  if (connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
    const int error = errno;
    close(fd);
    throw WriteFailure(name, error);
  }
  return fd;
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

OutputTarget::OutputTarget(const std::string &path, std::span<const FileIdentity> inputs) {
  const auto refuse_if_input = [&](const struct stat &st) {
    if (!S_ISREG(st.st_mode)) return;  // devices and pipes are never an input's bytes
    if (std::ranges::find(inputs, FileIdentity{st.st_dev, st.st_ino}) != inputs.end()) {
      throw UsageError("output '" + name_ + "' is the same file as an input");
    }
  };

  if (path == "-") {
    name_ = "standard output";
    fd_ = STDOUT_FILENO;
    struct stat st {};
    if (fstat(fd_, &st) == 0) refuse_if_input(st);
    return;
  }
  name_ = path;
  if (path.empty()) throw WriteFailure(name_, ENOENT);

  final_path_ = path;
  struct stat st {};
  const bool exists = ResolveLinks(name_, final_path_, st);
  if (exists && S_ISDIR(st.st_mode)) throw WriteFailure(name_, EISDIR);
  if (exists && !S_ISREG(st.st_mode)) {
    // A device, FIFO or socket: written in place, never replaced.
    fd_ = S_ISSOCK(st.st_mode) ? ConnectSocket(name_, final_path_)
                               : open(final_path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) throw WriteFailure(name_, errno);
    owns_fd_ = true;
    return;
  }
  if (exists) refuse_if_input(st);
  if (final_path_.ends_with('/')) throw WriteFailure(name_, EISDIR);

  // A hidden name beside the final file keeps the rename on one file system.
  const std::string directory = DirectoryOf(final_path_);
  const std::string pattern = directory + "." + final_path_.substr(directory.size()) + ".XXXXXX";
  std::vector<char> temp(pattern.begin(), pattern.end());
  temp.push_back('\0');
  {
    SignalBlock blocked;  // created and registered as one step
    fd_ = mkostemp(temp.data(), O_CLOEXEC);
    if (fd_ < 0) throw WriteFailure(name_, errno);
    owns_fd_ = true;
    temporary_ = true;
    temp_path_ = temp.data();
    try {
      cleanup_slot_ = RegisterTemporary(temp_path_.c_str());
    } catch (...) {
      unlink(temp_path_.c_str());
      temp_path_.clear();
      throw;
    }
  }
  // mkostemp creates mode 0600. Give the file what a plain open() would:
  // an existing file keeps its mode and owner, a new one follows the umask.
  if (exists) {
    fchmod(fd_, st.st_mode & 07777);
    if (st.st_uid != geteuid() || st.st_gid != getegid()) {
      [[maybe_unused]] const int ignored = fchown(fd_, st.st_uid, st.st_gid);
    }
  } else {
    fchmod(fd_, NewFileMode());
  }
}

OutputTarget::~OutputTarget() {
  if (owns_fd_ && fd_ >= 0) close(fd_);
  if (!temp_path_.empty()) {
    SignalBlock blocked;
    unlink(temp_path_.c_str());
    WithdrawTemporary(cleanup_slot_);
  }
}

void OutputTarget::Write(std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EPIPE) EndByBrokenPipe();
    if (written < 0) throw WriteFailure(name_, errno);
    bytes = bytes.subspan(static_cast<size_t>(written));
  }
}

void OutputTarget::Rewrite(uint64_t offset, std::span<const uint8_t> bytes) {
  if (!temporary_) throw WriteFailure(name_, ESPIPE);
  while (!bytes.empty()) {
    const ssize_t written = pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) throw WriteFailure(name_, errno);
    bytes = bytes.subspan(static_cast<size_t>(written));
    offset += static_cast<uint64_t>(written);
  }
}

void OutputTarget::Commit() {
  if (owns_fd_ && fd_ >= 0) {
    // No fsync: the rename alone makes the file appear whole to other
    // programs, which is the promise; surviving a power cut is not.
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) throw WriteFailure(name_, errno);
  }
  if (temp_path_.empty()) return;
  // With the signals blocked, a signal cannot land between the rename and
  // the withdrawal and remove the file that now has the final name.
  SignalBlock blocked;
  if (std::rename(temp_path_.c_str(), final_path_.c_str()) != 0) {
    throw WriteFailure(name_, errno);  // the destructor removes the temporary file
  }
  WithdrawTemporary(cleanup_slot_);
  temp_path_.clear();
}

}  // namespace zvoice

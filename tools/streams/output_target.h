// Where one output goes, without destroying anything on the way:
// - a regular file, a name that does not exist yet, or a symbolic link to
//   either (followed, however deep; a dangling link's target is created) is
//   written under a temporary name in the final file's directory and renamed
//   into place by Commit(), so it appears whole or not at all and a link
//   stays a link;
// - anything else (a character device such as a null device, a FIFO, a
//   socket, and "-" for standard output) is opened and written directly:
//   never renamed over, unlinked or truncated.
// A target that is the same regular file as one of the inputs (by device
// and inode, through any name or link) is refused before anything is
// written; a device or FIFO named as both holds no input's bytes.
// Temporary files are removed by the destructor, and by the signal handlers
// of streams/signal_cleanup.h when the program is killed.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "streams/file_identity.h"

namespace zvoice {

class OutputTarget {
 public:
  // Throws a usage error (exit 2) when `path` reaches one of `inputs`, and a
  // failure naming the path when it cannot be written (a directory, a
  // missing directory, no permission).
  OutputTarget(const std::string &path, std::span<const FileIdentity> inputs);
  ~OutputTarget();
  OutputTarget(const OutputTarget &) = delete;
  OutputTarget &operator=(const OutputTarget &) = delete;

  // The path as given, or "standard output".
  const std::string &name() const { return name_; }

  // Writes all of `bytes`. A reader that has closed the pipe ends the
  // program quietly, as a signal-killed cat does; other errors throw a
  // failure naming the output.
  void Write(std::span<const uint8_t> bytes);

  // True when bytes already written can be written again (the temporary
  // file of a regular target): headers that hold sizes are completed at the
  // end. False for pipes and devices, which get "length unknown" headers.
  bool can_rewrite() const { return temporary_; }
  // Overwrites bytes written before; only when can_rewrite().
  void Rewrite(uint64_t offset, std::span<const uint8_t> bytes);

  // The descriptor, for a writer that wants one (libsndfile). Bytes written
  // through it count as written.
  int fd() const { return fd_; }

  // Completes the output: flushes, closes and, for a temporary file, renames
  // it into place. Without Commit() a temporary file is removed.
  void Commit();

 private:
  std::string name_;
  std::string final_path_;  // the file to replace: the path with links resolved
  std::string temp_path_;
  int fd_ = -1;
  bool owns_fd_ = false;
  bool temporary_ = false;
  int cleanup_slot_ = -1;  // the temporary file's registration for the signal handlers
};

}  // namespace zvoice

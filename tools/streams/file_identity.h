// Which file a path or descriptor reaches, whatever the path: an output that
// is one of the inputs is refused before anything is read or written.
#pragma once

#include <sys/types.h>

#include <optional>

namespace zvoice {

struct FileIdentity {
  dev_t device;
  ino_t inode;
  friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

// The identity of what an open descriptor reaches.
std::optional<FileIdentity> IdentityOfFd(int fd);

}  // namespace zvoice

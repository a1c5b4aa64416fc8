/*
 * Device and inode of what an open descriptor reaches; empty when fstat fails.
 */
#include "streams/file_identity.h"

#include <sys/stat.h>

namespace zvoice {

std::optional<FileIdentity> IdentityOfFd(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

}  // namespace zvoice

// Writes through OutputTarget until a test kills it. Modes:
//   hold PATH     writes a block to PATH, says "ready", and waits;
//   commit PATH   replaces PATH with a whole 256 KiB file again and again,
//                 saying "ready" after the first, so that signals land in
//                 every step, the final write and Commit() among them;
//   stdout        writes to standard output until the reader goes;
//   stdout-ignoring  the same with SIGPIPE ignored by the parent.
// "ready" goes to descriptor 3 when it is open, else to stderr.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "streams/output_target.h"
#include "streams/signal_cleanup.h"

namespace {

void SayReady() {
  const int fd = fcntl(3, F_GETFD) >= 0 ? 3 : STDERR_FILENO;
  [[maybe_unused]] const ssize_t ignored = write(fd, "ready\n", 6);
}

}  // namespace

int main(int argc, char **argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "stdout-ignoring") signal(SIGPIPE, SIG_IGN);
  zvoice::InstallSignalCleanup();
  std::vector<uint8_t> block(64 * 1024, 0x5a);
  if (mode == "hold" && argc > 2) {
    zvoice::OutputTarget out(argv[2], {});
    out.Write(block);
    SayReady();
    for (;;) pause();
  }
  if (mode == "commit" && argc > 2) {
    for (bool first = true;; first = false) {
      zvoice::OutputTarget out(argv[2], {});
      for (int i = 0; i < 4; ++i) out.Write(block);
      out.Commit();
      if (first) SayReady();
    }
  }
  if (mode.starts_with("stdout")) {
    zvoice::OutputTarget out("-", {});
    SayReady();
    for (;;) out.Write(block);
  }
  std::fprintf(stderr, "usage: %s hold|commit PATH, or stdout|stdout-ignoring\n", argv[0]);
  return 2;
}

// Death by signal without leftovers. SIGINT, SIGTERM, SIGHUP and SIGPIPE
// remove the temporary files of the outputs in progress, restore the
// signal's default action and raise it again, so that shells and make see
// the program die by that signal. A registered path is removed by the
// handler until it is withdrawn; withdrawing happens with the signals
// blocked, around the rename that completes an output.
#pragma once

#include <signal.h>

namespace zvoice {

// Installs the handlers; called once at the start of main().
void InstallSignalCleanup();

// Registers a temporary file for removal by the handlers; returns a slot
// number for WithdrawTemporary(). Throws when all slots are in use.
int RegisterTemporary(const char *path);

// Withdraws a registration. Call with the signals blocked (see
// SignalBlock) when a rename follows.
void WithdrawTemporary(int slot);

// Ends the program as SIGPIPE's default action does, quietly, after removing
// the registered temporary files: what a write to a pipe whose reader has
// gone does, also when the parent left SIGPIPE ignored.
[[noreturn]] void EndByBrokenPipe();

// Blocks the cleanup signals for its lifetime.
class SignalBlock {
 public:
  SignalBlock();
  ~SignalBlock();
  SignalBlock(const SignalBlock &) = delete;
  SignalBlock &operator=(const SignalBlock &) = delete;

 private:
  sigset_t saved_;
};

}  // namespace zvoice

#include "streams/signal_cleanup.h"

#include <limits.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "common/cli_error.h"

namespace zvoice {
namespace {

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// The temporary files the handler removes. A slot's path is written with the
// signals blocked before the slot is marked in use, so the handler never
// sees half a path. Few outputs are ever open at once.
constexpr int kSlots = 1024;  // rtp extract keeps an output open per stream
char temporary_paths[kSlots][PATH_MAX];
volatile sig_atomic_t slot_in_use[kSlots];

sigset_t CleanupSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signo : kCleanupSignals) sigaddset(&set, signo);
  return set;
}

void RemoveTemporaries() {
  for (int i = 0; i < kSlots; ++i) {
    if (slot_in_use[i]) {
      unlink(temporary_paths[i]);
      slot_in_use[i] = 0;
    }
  }
}

// Only async-signal-safe calls from here on.
[[noreturn]] void DieBy(int signo) {
  RemoveTemporaries();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signo, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signo);
  raise(signo);  // stays pending until unblocked
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  _exit(128 + signo);  // not reached: the default action ends the program
}

void OnSignal(int signo) {
  DieBy(signo);
}

}  // namespace

void InstallSignalCleanup() {
  const sigset_t all = CleanupSet();
  for (int signo : kCleanupSignals) {
    struct sigaction old {};
    sigaction(signo, nullptr, &old);
    // A signal the parent ignores (nohup, background jobs) stays ignored.
    if (old.sa_handler == SIG_IGN && signo != SIGPIPE) continue;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    action.sa_mask = all;
    sigaction(signo, &action, nullptr);
  }
}

int RegisterTemporary(const char *path) {
  if (std::strlen(path) >= PATH_MAX) throw Failure(std::string("path too long: ") + path);
  SignalBlock blocked;
  for (int i = 0; i < kSlots; ++i) {
    if (!slot_in_use[i]) {
      std::strcpy(temporary_paths[i], path);
      slot_in_use[i] = 1;
      return i;
    }
  }
  throw Failure("too many outputs open at once");
}

void WithdrawTemporary(int slot) {
  if (slot >= 0 && slot < kSlots) slot_in_use[slot] = 0;
}

void EndByBrokenPipe() {
  SignalBlock blocked;  // the handler's steps, without it running halfway
  DieBy(SIGPIPE);
}

SignalBlock::SignalBlock() {
  const sigset_t set = CleanupSet();
  pthread_sigmask(SIG_BLOCK, &set, &saved_);
}

SignalBlock::~SignalBlock() {
  pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace zvoice

// Death by signal without leftovers: the helper program writes through
// OutputTarget and is killed; it must die by that very signal and leave no
// hidden temporary file. A reader that closes the pipe ends it quietly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "scratch_dir.h"

extern char **environ;

namespace zvoice {
namespace {

using streams_test::ReadFile;
using streams_test::ScratchDir;

struct Helper {
  pid_t pid = -1;
  int ready = -1;   // read end of the helper's descriptor 3
  int output = -1;  // read end of its standard output
  int errors = -1;  // read end of its stderr
};

// Starts the helper with pipes on descriptors 1, 2 and 3.
Helper Start(const std::vector<std::string> &args, bool ignore_sigpipe = false) {
  int ready[2], output[2], errors[2];
  EXPECT_EQ(pipe2(ready, O_CLOEXEC) | pipe2(output, O_CLOEXEC) | pipe2(errors, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
  posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The test program's own signal state is not the helper's.
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  if (!ignore_sigpipe) sigaddset(&signals, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<std::string> argv_strings{SIGNAL_HELPER};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (std::string &s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  Helper helper;
  EXPECT_EQ(posix_spawn(&helper.pid, SIGNAL_HELPER, &actions, &attributes, argv.data(), environ),
            0);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(ready[1]);
  close(output[1]);
  close(errors[1]);
  helper.ready = ready[0];
  helper.output = output[0];
  helper.errors = errors[0];
  return helper;
}

bool WaitReady(const Helper &helper) {
  char line[6];
  return read(helper.ready, line, sizeof line) == static_cast<ssize_t>(sizeof line);
}

// Waits for the helper; its status, and what it said on stderr.
int Finish(Helper &helper, std::string *errors = nullptr) {
  int status = 0;
  waitpid(helper.pid, &status, 0);
  const std::vector<uint8_t> said = streams_test::Drain(helper.errors);
  if (errors != nullptr) *errors = std::string(said.begin(), said.end());
  close(helper.ready);
  if (helper.output >= 0) close(helper.output);
  return status;
}

class SignalCleanupTest : public ::testing::TestWithParam<int> {
 protected:
  ScratchDir dir_;
};

TEST_P(SignalCleanupTest, WaitingWriterDiesByTheSignalAndLeavesNothing) {
  const int signo = GetParam();
  streams_test::WriteFile(dir_ / "out.wav", {1, 2, 3});
  Helper helper = Start({"hold", dir_ / "out.wav"});
  ASSERT_TRUE(WaitReady(helper));
  EXPECT_EQ(dir_.Entries().size(), 2u);  // the temporary file exists while writing
  kill(helper.pid, signo);
  const int status = Finish(helper);
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), signo);
  EXPECT_EQ(dir_.Entries(), std::set<std::string>{"out.wav"});
  EXPECT_EQ(ReadFile(dir_ / "out.wav"), (std::vector<uint8_t>{1, 2, 3}));
}

// Signals at spread-out moments of a loop of writes and commits: whatever
// step they land in, the target is whole and nothing hidden is left.
TEST_P(SignalCleanupTest, SignalAroundCommitLeavesTheTargetWholeAndNothingHidden) {
  const int signo = GetParam();
  for (int round = 0; round < 12; ++round) {
    Helper helper = Start({"commit", dir_ / "out.wav"});
    ASSERT_TRUE(WaitReady(helper));
    std::this_thread::sleep_for(std::chrono::microseconds(round * 700));
    kill(helper.pid, signo);
    const int status = Finish(helper);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ", status " << status;
    EXPECT_EQ(WTERMSIG(status), signo);
    ASSERT_EQ(dir_.Entries(), std::set<std::string>{"out.wav"}) << "round " << round;
    EXPECT_EQ(std::filesystem::file_size(dir_ / "out.wav"), 4u * 64 * 1024);
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalCleanupTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto &info) { return std::string(sigabbrev_np(info.param)); });

// As `zvoice decode x.wav - | head -c 100`: the reader goes, the writer ends
// quietly by SIGPIPE, also when its parent left SIGPIPE ignored.
TEST(BrokenPipeTest, ClosedReaderEndsTheWriterQuietly) {
  for (const bool ignoring : {false, true}) {
    Helper helper = Start({ignoring ? "stdout-ignoring" : "stdout"}, ignoring);
    ASSERT_TRUE(WaitReady(helper));
    char some[100];
    EXPECT_EQ(read(helper.output, some, sizeof some), static_cast<ssize_t>(sizeof some));
    close(helper.output);
    helper.output = -1;
    std::string errors;
    const int status = Finish(helper, &errors);
    ASSERT_TRUE(WIFSIGNALED(status)) << "ignoring " << ignoring << ", status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGPIPE);
    EXPECT_EQ(errors, "");
  }
}

}  // namespace
}  // namespace zvoice

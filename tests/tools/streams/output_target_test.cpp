// OutputTarget: regular files and links are replaced whole through a hidden
// temporary file; devices, FIFOs, sockets and standard output are written in
// place and stay what they were; an output that is an input is refused.
#include "streams/output_target.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "common/cli_error.h"
#include "scratch_dir.h"
#include "streams/byte_source.h"

namespace zvoice {
namespace {

using streams_test::FifoReader;
using streams_test::Pattern;
using streams_test::ReadFile;
using streams_test::ScratchDir;
using streams_test::WriteFile;

// lstat does not follow links, so the tests can see that a link stays a link and a node keeps its
// type.
struct stat Lstat(const std::string &path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

// Opens, writes and commits in one go; an empty `inputs` list refuses no path as an input.
void WriteAndCommit(const std::string &path, const std::vector<uint8_t> &bytes,
                    std::span<const FileIdentity> inputs = {}) {
  OutputTarget out(path, inputs);
  out.Write(bytes);
  out.Commit();
}

class OutputTargetTest : public ::testing::Test {
 protected:
  ScratchDir dir_;
  // 10000 bytes of Pattern, compared whole after each write.
  const std::vector<uint8_t> data_ = Pattern(10000);
};

TEST_F(OutputTargetTest, RegularFileIsReplacedOnlyAtCommitAndKeepsItsMode) {
  const std::string path = dir_ / "out.wav";
  WriteFile(path, {1, 2, 3});
  // A mode different from the new-file default, so finding it afterwards shows the old mode was
  // carried over.
  chmod(path.c_str(), 0640);
  {
    OutputTarget out(path, {});
    EXPECT_TRUE(out.can_rewrite());
    out.Write(data_);
    // Overwrites the first two of the bytes written so far, which a regular file allows.
    out.Rewrite(0, std::vector<uint8_t>{9, 9});
    EXPECT_EQ(ReadFile(path), (std::vector<uint8_t>{1, 2, 3}));  // untouched until Commit
    EXPECT_EQ(dir_.Entries().size(), 2u);                        // the target and a hidden file
    out.Commit();
  }
  std::vector<uint8_t> expected = data_;
  // The result is the written data with the Rewrite applied.
  expected[0] = expected[1] = 9;
  EXPECT_EQ(ReadFile(path), expected);
  // The replacement keeps mode 0640 from the file it replaced.
  EXPECT_EQ(Lstat(path).st_mode & 07777, 0640u);
  // After Commit the hidden file is gone, having become out.wav.
  EXPECT_EQ(dir_.Entries(), std::set<std::string>{"out.wav"});
}

TEST_F(OutputTargetTest, NewFileGetsTheUmaskModeAndNothingIsLeftWithoutCommit) {
  // With umask 027 a new file is expected at 0640, as 0666 with the 027 bits cleared gives. The
  // old mask is put back at once so other tests keep it.
  const mode_t saved = umask(027);
  WriteAndCommit(dir_ / "new.au", data_);
  umask(saved);
  EXPECT_EQ(Lstat(dir_ / "new.au").st_mode & 07777, 0640u);
  {
    // Destroyed without Commit: neither abandoned.au nor its hidden file may remain.
    OutputTarget abandoned(dir_ / "abandoned.au", {});
    abandoned.Write(data_);
  }
  EXPECT_EQ(dir_.Entries(), std::set<std::string>{"new.au"});
}

TEST_F(OutputTargetTest, LinksStayLinksAndTheirTargetsAreWritten) {
  std::filesystem::create_directory(dir_.path() / "sub");
  WriteFile(dir_ / "sub/real.wav", {1});
  // link -> sub/hop -> real.wav (relative to sub/), and a dangling one.
  std::filesystem::create_symlink("hop", dir_.path() / "sub/link");
  std::filesystem::create_symlink("real.wav", dir_.path() / "sub/hop");
  // The chain is top -> sub/link -> sub/hop -> sub/real.wav, each target relative to the directory
  // of its own link.
  std::filesystem::create_symlink("sub/link", dir_.path() / "top");
  // created.wav does not exist yet, so writing through the dangling link must create it there.
  std::filesystem::create_symlink("sub/created.wav", dir_.path() / "dangling");

  WriteAndCommit(dir_ / "top", data_);
  WriteAndCommit(dir_ / "dangling", Pattern(10));

  for (const char *link : {"top", "sub/link", "sub/hop", "dangling"}) {
    EXPECT_TRUE(S_ISLNK(Lstat(dir_ / link).st_mode)) << link;
  }
  // The data reach the end of the chain, and no link was replaced by a file.
  EXPECT_EQ(ReadFile(dir_ / "sub/real.wav"), data_);
  EXPECT_EQ(ReadFile(dir_ / "sub/created.wav"), Pattern(10));
  EXPECT_EQ(dir_.Entries(), (std::set<std::string>{"dangling", "sub", "top"}));
  // sub holds real.wav, created.wav, link and hop, and no leftover hidden file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path() / "sub"), {}), 4);
}

// Makes the node the test writes to; says why when the system refuses.
bool MakeNullDevice(const std::string &path, std::string &why) {
  // Making a character device node usually needs privilege, so a refusal becomes a skip rather
  // than a failure.
  if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    why = std::string("mknod refused: ") + std::strerror(errno);
    return false;
  }
  // Opening is tried too, because a mount can allow creating the node but forbid using it.
  const int fd = open(path.c_str(), O_WRONLY);
  if (fd < 0) {
    why = std::string("opening the device node refused (nodev mount?): ") + std::strerror(errno);
    return false;
  }
  close(fd);
  return true;
}

TEST_F(OutputTargetTest, CharacterDeviceIsWrittenInPlaceAndStaysADevice) {
  const std::string node = dir_ / "null";
  std::string why;
  if (!MakeNullDevice(node, why)) GTEST_SKIP() << why;
  std::filesystem::create_symlink("null", dir_.path() / "to-null");
  // Both the node and a link to it are written.
  for (const std::string &path : {node, dir_ / "to-null"}) {
    OutputTarget out(path, {});
    // A device cannot be rewritten at an offset.
    EXPECT_FALSE(out.can_rewrite());
    out.Write(data_);
    out.Commit();
  }
  const struct stat st = Lstat(node);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  // The same type and device number show that the node was written through, not replaced.
  EXPECT_EQ(st.st_rdev, makedev(1, 3));
  EXPECT_TRUE(S_ISLNK(Lstat(dir_ / "to-null").st_mode));
  EXPECT_EQ(dir_.Entries(), (std::set<std::string>{"null", "to-null"}));
}

TEST_F(OutputTargetTest, FifoIsWrittenInPlaceAndTheDataArrives) {
  const std::string fifo = dir_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The reader must run before the write, or Write would block on 200000 bytes the pipe cannot
  // hold.
  FifoReader reader(fifo);
  const std::vector<uint8_t> big = Pattern(200000);  // more than the pipe holds
  {
    OutputTarget out(fifo, {});
    EXPECT_FALSE(out.can_rewrite());
    // Rewrite on a FIFO throws CliError, even before any data is written.
    EXPECT_THROW(out.Rewrite(0, big), CliError);
    out.Write(big);
    out.Commit();
  }
  // Every byte arrives, in order.
  EXPECT_EQ(reader.Take(), big);
  EXPECT_TRUE(S_ISFIFO(Lstat(fifo).st_mode));
  EXPECT_EQ(dir_.Entries(), std::set<std::string>{"fifo"});
}

TEST_F(OutputTargetTest, SocketIsConnectedToAndStaysASocket) {
  const std::string path = dir_ / "sock";
  // A listening Unix socket at the path; OutputTarget must connect to it and send the data.
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path has a fixed size and a longer path cannot be bound, so the test is skipped.
  if (path.size() >= sizeof address.sun_path) GTEST_SKIP() << "build path too long for a socket";
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  std::vector<uint8_t> received;
  std::thread server([&] {
    const int connection = accept(listener, nullptr, nullptr);
    // Accepts one connection and reads it to its end.
    if (connection >= 0) received = streams_test::Drain(connection);
  });
  {
    OutputTarget out(path, {});
    out.Write(data_);
    out.Commit();
  }
  // The block above closes the output first, so Drain sees the end of input and join returns.
  server.join();
  close(listener);
  EXPECT_EQ(received, data_);
  EXPECT_TRUE(S_ISSOCK(Lstat(path).st_mode));
}

TEST_F(OutputTargetTest, DashIsStandardOutputWrittenInPlace) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::vector<uint8_t> received;
  std::thread reader([&] { received = streams_test::Drain(fds[0]); });
  const int saved = dup(STDOUT_FILENO);
  // Standard output now goes into the pipe; the original descriptor is kept in `saved`.
  dup2(fds[1], STDOUT_FILENO);
  close(fds[1]);
  {
    OutputTarget out("-", {});
    // "-" is standard output.
    EXPECT_EQ(out.name(), "standard output");
    out.Write(data_);
    out.Commit();
  }
  dup2(saved, STDOUT_FILENO);  // closes the pipe's last write end
  close(saved);
  reader.join();
  EXPECT_EQ(received, data_);
}

TEST_F(OutputTargetTest, AnInputReachedThroughAnyNameIsRefusedUntouched) {
  const std::string input = dir_ / "in.wav";
  WriteFile(input, data_);
  std::filesystem::create_symlink("in.wav", dir_.path() / "link.wav");
  std::filesystem::create_hard_link(input, dir_.path() / "hard.wav");
  ByteSource source(input);
  // The identity of the open input, against which each output path is compared.
  const FileIdentity inputs[] = {*source.identity()};
  // The file itself, a symlink, a hard link and a path with a "./" part all name the same file.
  for (const std::string &path : {input, dir_ / "link.wav", dir_ / "hard.wav", dir_ / "./in.wav"}) {
    try {
      OutputTarget out(path, inputs);
      ADD_FAILURE() << path << " accepted";
    } catch (const CliError &e) {
      // Refused with the usage status, unlike the failures in the next test, and the message names
      // the path as given.
      EXPECT_EQ(e.exit_status(), kExitUsage) << path;
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
  }
  // The input keeps its bytes, and no hidden file was left behind.
  EXPECT_EQ(ReadFile(input), data_);
  EXPECT_EQ(dir_.Entries(), (std::set<std::string>{"hard.wav", "in.wav", "link.wav"}));
}

TEST_F(OutputTargetTest, DirectoriesAndMissingDirectoriesAreClearFailures) {
  // The cases are a directory, the same directory named with a trailing ".", and a file in a
  // directory that does not exist.
  const std::string cases[][2] = {{dir_.path().string(), "Is a directory"},
                                  {dir_ / ".", "Is a directory"},
                                  {dir_ / "missing/out.wav", "No such file or directory"}};
  for (const auto &[path, why] : cases) {
    try {
      OutputTarget out(path, {});
      ADD_FAILURE() << path << " accepted";
    } catch (const CliError &e) {
      EXPECT_EQ(e.exit_status(), kExitFailure);
      // The message is exactly "cannot write '<path>': <reason>".
      EXPECT_EQ(std::string(e.what()), "cannot write '" + path + "': " + why);
    }
  }
  // Nothing was created in the directory.
  EXPECT_TRUE(dir_.Entries().empty());
}

}  // namespace
}  // namespace zvoice

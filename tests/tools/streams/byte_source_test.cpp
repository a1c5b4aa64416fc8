// ByteSource: the same bytes in the same order from a regular file, a FIFO
// and standard input, through Peek/Read/Skip and through DetachAsFd().
#include "streams/byte_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "common/cli_error.h"
#include "scratch_dir.h"

namespace zvoice {
namespace {

using streams_test::Drain;
using streams_test::FifoWriter;
using streams_test::Pattern;
using streams_test::ScratchDir;

// How the input reaches the ByteSource.
enum class Kind { kRegular, kFifo };

class ByteSourceTest : public ::testing::TestWithParam<Kind> {
 protected:
  // A source over `bytes`; a FIFO gets a writer thread that lives as long
  // as the fixture.
  std::unique_ptr<ByteSource> Open(const std::vector<uint8_t> &bytes) {
    const std::string path = dir_ / "input";
    if (GetParam() == Kind::kRegular) {
      streams_test::WriteFile(path, bytes);
    } else {
      EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
      writer_ = std::make_unique<FifoWriter>(path, bytes);
    }
    return std::make_unique<ByteSource>(path);
  }

  ScratchDir dir_;
  std::unique_ptr<FifoWriter> writer_;
};

TEST_P(ByteSourceTest, PeekReadAndSkipKeepOffsetsAndOrder) {
  const std::vector<uint8_t> data = Pattern(100000);
  auto source = Open(data);
  EXPECT_EQ(source->is_regular_file(), GetParam() == Kind::kRegular);

  const auto head = source->Peek(12);
  ASSERT_EQ(head.size(), 12u);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), data.begin()));
  EXPECT_EQ(source->offset(), 0u);

  std::vector<uint8_t> part(5);  // shorter than the look-ahead
  ASSERT_EQ(source->Read(part), 5u);
  EXPECT_TRUE(std::equal(part.begin(), part.end(), data.begin()));
  EXPECT_EQ(source->Skip(10), 10u);  // across the end of the look-ahead
  EXPECT_EQ(source->offset(), 15u);

  std::vector<uint8_t> block(30000);  // longer than one write of the producer
  ASSERT_EQ(source->Read(block), block.size());
  EXPECT_TRUE(std::equal(block.begin(), block.end(), data.begin() + 15));
  EXPECT_EQ(source->Skip(1000000), data.size() - 30015);
  EXPECT_EQ(source->Read(block), 0u);
  EXPECT_TRUE(source->Peek(4).empty());
}

TEST_P(ByteSourceTest, DetachAsFdHandsOverLookAheadAndRest) {
  const std::vector<uint8_t> data = Pattern(300000);  // more than a pipe holds
  auto source = Open(data);
  std::vector<uint8_t> first(7);
  ASSERT_EQ(source->Read(first), 7u);
  ASSERT_EQ(source->Peek(64).size(), 64u);
  const std::vector<uint8_t> rest = Drain(source->DetachAsFd());
  EXPECT_EQ(rest, std::vector<uint8_t>(data.begin() + 7, data.end()));
}

TEST_P(ByteSourceTest, ReaderThatStopsEarlyDoesNotHangTheSource) {
  auto source = Open(Pattern(1 << 20));
  const int fd = source->DetachAsFd();
  uint8_t some[100];
  EXPECT_EQ(read(fd, some, sizeof some), static_cast<ssize_t>(sizeof some));
  close(fd);
  source.reset();  // must return although the input is not at its end
}

INSTANTIATE_TEST_SUITE_P(Inputs, ByteSourceTest, ::testing::Values(Kind::kRegular, Kind::kFifo),
                         [](const auto &info) {
                           return info.param == Kind::kRegular ? "RegularFile" : "Fifo";
                         });

// "-" is standard input: a pipe put in place of descriptor 0 for the test.
TEST(ByteSourceStdinTest, DashIsStandardInput) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const int saved = dup(STDIN_FILENO);
  dup2(fds[0], STDIN_FILENO);
  close(fds[0]);
  const std::vector<uint8_t> data = Pattern(5000);
  std::thread writer([&] {
    EXPECT_EQ(write(fds[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
    close(fds[1]);
  });
  std::vector<uint8_t> got;
  {
    ByteSource source("-");
    EXPECT_EQ(source.name(), "standard input");
    EXPECT_FALSE(source.is_regular_file());
    source.Skip(1);
    got = Drain(source.DetachAsFd());
  }
  writer.join();
  dup2(saved, STDIN_FILENO);
  close(saved);
  EXPECT_EQ(got, std::vector<uint8_t>(data.begin() + 1, data.end()));
}

TEST(ByteSourceOpenTest, DirectoryAndMissingFileAreOneLineFailures) {
  ScratchDir dir;
  const std::string cases[][2] = {{dir.path().string(), "Is a directory"},
                                  {dir / "missing.wav", "No such file"}};
  for (const auto &[path, why] : cases) {
    try {
      ByteSource source(path);
      ADD_FAILURE() << path << " opened";
    } catch (const CliError &e) {
      EXPECT_EQ(e.exit_status(), kExitFailure);
      EXPECT_NE(std::string(e.what()).find("'" + path + "'"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace zvoice

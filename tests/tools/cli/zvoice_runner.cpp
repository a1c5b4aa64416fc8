/*
 * Runs the zvoice binary as a child process with its standard streams redirected to files, and
 * moves audio and raw bytes in and out of files for the tests. RunZvoice opens the input and
 * capture files, passes their descriptors to SpawnZvoice, waits for the child, then reads the
 * captured output and deletes the files. ZvoiceTest::SetUp gives each test a fresh directory,
 * which RunZvoice uses for those files. The audio helpers wrap libsndfile, writing float or 16-bit
 * samples and reading any file it can open as interleaved 16-bit samples.
 */
#include "zvoice_runner.h"

#include <fcntl.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

// Passed to posix_spawn so the child inherits the test's environment.
extern char **environ;

namespace zvoice_test {

pid_t SpawnZvoice(const std::vector<std::string> &args, int stdin_fd, int stdout_fd,
                  int stderr_fd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const int fds[] = {stdin_fd, stdout_fd, stderr_fd};
  // Targets 0, 1 and 2 are the child's stdin, stdout and stderr; a negative descriptor leaves that
  // stream inherited.
  for (int target = 0; target < 3; ++target) {
    if (fds[target] >= 0) posix_spawn_file_actions_adddup2(&actions, fds[target], target);
  }
  std::vector<std::string> argv_strings{ZVOICE_BINARY};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char *> argv;
  // The pointers refer into argv_strings, so it must stay alive until posix_spawn returns.
  for (std::string &s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, ZVOICE_BINARY, &actions, nullptr, argv.data(), environ);
  // Destroyed before the failure check, so the actions are released on both paths.
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot run " ZVOICE_BINARY);
  return pid;
}

RunResult RunZvoice(const std::vector<std::string> &args, const std::filesystem::path &dir,
                    const std::string &stdin_path) {
  const std::string out_path = (dir / "zvoice.stdout").string();
  const std::string err_path = (dir / "zvoice.stderr").string();
  const std::string empty_path = (dir / "zvoice.stdin").string();
  // The temporary stream creates a zero-length file and closes it at the end of this statement.
  if (stdin_path.empty()) std::ofstream(empty_path, std::ios::binary);
  const int in = open(stdin_path.empty() ? empty_path.c_str() : stdin_path.c_str(), O_RDONLY);
  const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const pid_t pid = SpawnZvoice(args, in, out, err);
  // The child holds its own copies, so the parent can close these at once.
  close(in);
  close(out);
  close(err);
  int status = 0;
  // Waiting first ensures the capture files hold all of the child's output before they are read.
  waitpid(pid, &status, 0);
  const auto slurp = [](const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // A child killed by a signal reports -1.
  RunResult result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out_path), slurp(err_path)};
  // Deleting the capture files keeps them out of the directory listings that the tests compare
  // before and after each run.
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  std::filesystem::remove(empty_path);
  return result;
}

void ZvoiceTest::SetUp() {
  const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  // Parameterised names contain '/', e.g. "Codecs/EveryCodec.StreamFileRoundTrip/g711a", which
  // would otherwise create nested directories.
  std::replace(name.begin(), name.end(), '/', '.');
  dir_ = std::filesystem::path(ZVOICE_TEST_DIR) / name;
  // Clears files left by an earlier run of the same test.
  std::filesystem::remove_all(dir_);
  std::filesystem::create_directories(dir_);
}

void WriteAudio(const std::filesystem::path &path, int format, int rate, int channels,
                const std::vector<float> &samples) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) throw std::runtime_error("cannot write " + path.string());
  // Counts frames, not samples: 88200 interleaved stereo values give 44100 frames.
  sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()) / channels);
  sf_close(file);
}

void WriteWav8k(const std::filesystem::path &path, const std::vector<int16_t> &samples) {
  SF_INFO info{};
  info.samplerate = 8000;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) throw std::runtime_error("cannot write " + path.string());
  sf_writef_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(file);
}

Audio ReadAudio(const std::filesystem::path &path) {
  SF_INFO info{};
  SNDFILE *file = sf_open(path.c_str(), SFM_READ, &info);
  Audio audio;
  // An unreadable file yields rate 0 and no samples.
  if (file == nullptr) return audio;
  audio.rate = info.samplerate;
  audio.channels = info.channels;
  audio.samples.resize(static_cast<size_t>(info.frames * info.channels));
  sf_readf_short(file, audio.samples.data(), info.frames);
  sf_close(file);
  return audio;
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::filesystem::path &path, const std::vector<uint8_t> &bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace zvoice_test

// zvoice identify fed any bytes: the input is a file that ReadExcerpt
// samples (its first byte picks how many seconds, so that long inputs are
// also read in spread stretches), Identify decodes it under every hypothesis
// and both reports are written.
//
// Promises checked: every outcome is a report or one CliError whose message
// is a single non-empty line; no other exception; confidences lie in 0..1
// and sum to 1 with "none of them"; every hypothesis is in exactly one
// candidate of a headerless input; the sanitizers see no bad access or leak.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "common/cli_error.h"
#include "identify/excerpt.h"
#include "identify/identify.h"
#include "identify/identify_report.h"

#define ZT_FUZZ_CHECK(cond, what)                                                                  \
  do {                                                                                             \
    if (!(cond)) {                                                                                 \
      std::fprintf(stderr, "broken promise: %s (%s) at %s:%d\n", what, #cond, __FILE__, __LINE__); \
      std::abort();                                                                                \
    }                                                                                              \
  } while (0)

namespace {

// The input as a regular file reached through its descriptor's path.
class MemoryFile {
 public:
  MemoryFile(const uint8_t *data, std::size_t size) {
    fd_ = memfd_create("fuzz_identify", MFD_CLOEXEC);
    ZT_FUZZ_CHECK(fd_ >= 0, "memfd_create");
    for (std::size_t done = 0; done < size;) {
      const ssize_t n = write(fd_, data + done, size - done);
      ZT_FUZZ_CHECK(n > 0, "write to the memory file");
      done += static_cast<std::size_t>(n);
    }
  }
  ~MemoryFile() { close(fd_); }
  MemoryFile(const MemoryFile &) = delete;
  MemoryFile &operator=(const MemoryFile &) = delete;
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_ = -1;
};

void CheckResult(const zvoice::Identification &result, const std::string &path) {
  if (!result.headed) {
    double total = result.unknown_confidence;
    size_t hypotheses = 0;
    for (const zvoice::Candidate &c : result.candidates) {
      ZT_FUZZ_CHECK(c.confidence >= 0 && c.confidence <= 1, "confidence in 0..1");
      total += c.confidence;
      hypotheses += 1 + c.same_as.size();
    }
    ZT_FUZZ_CHECK(std::fabs(total - 1) < 1e-9, "confidences sum to 1");
    ZT_FUZZ_CHECK(hypotheses == zvoice::AllHypotheses().size(), "every hypothesis once");
  }
  ZT_FUZZ_CHECK(!zvoice::TextReport(result, path, 13).empty(), "a text report");
  ZT_FUZZ_CHECK(!zvoice::JsonReport(result, path, 13).dump().empty(), "a JSON report");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  const MemoryFile file(data, size);
  // 1 to 12 s, a default run for odd first bytes.
  const double seconds = size > 0 ? 1 + data[0] % 12 : 1;
  const std::optional<double> chosen =
      size > 0 && data[0] % 2 ? std::nullopt : std::optional<double>(seconds);
  try {
    const zvoice::Excerpt excerpt =
        zvoice::ReadExcerpt(file.path(), chosen.value_or(zvoice::kDefaultSeconds));
    CheckResult(zvoice::Identify(excerpt, chosen), file.path());
  } catch (const zvoice::CliError &e) {
    const std::string message = e.what();
    ZT_FUZZ_CHECK(!message.empty() && message.find('\n') == std::string::npos, "one-line message");
  }
  return 0;
}

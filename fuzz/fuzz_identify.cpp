// zvoice identify fed any bytes: the input is a file that ReadExcerpt
// samples (its first byte picks how many seconds, so that long inputs are
// also read in spread stretches), Identify decodes it under every hypothesis
// and both reports are written.
//
// Promises checked: every outcome is a report or one CliError whose message
// is a single non-empty line; no other exception; confidences lie in 0..1
// and sum to 1 with "none of them"; every hypothesis is in exactly one
// candidate of a headerless input; the sanitizers see no bad access or leak.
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
#include "memory_file.h"

namespace {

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
  const zt_fuzz::MemoryFile file("fuzz_identify", data, size);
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

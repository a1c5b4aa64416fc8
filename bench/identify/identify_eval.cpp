// Runs identify on every file named on standard input (one path a line) and
// prints one JSON line per file: the path and the full report with every
// hypothesis's measures. evaluate.py scores these lines against the labels;
// fit_weights.py fits the scorer's weights from them. Optional argument:
// the seconds to examine (default: as zvoice identify does).
//
// `identify_eval --encode CODEC` instead codes 8000 Hz 16-bit little-endian
// PCM from standard input into CODEC's headerless payload on standard output
// through the library, as `zvoice encode --raw` does, for building the set
// while zvoice itself cannot be built.
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "codecs/codec_catalog.h"
#include "codecs/frame_coder.h"
#include "identify/excerpt.h"
#include "identify/identify.h"
#include "identify/identify_report.h"

namespace {

int Encode(const char *codec_name) {
  const zvoice::Codec &codec = zvoice::FindCodec(codec_name);
  zvoice::FrameEncoder encoder(codec);
  std::vector<int16_t> pcm;
  uint8_t pair[2];
  while (std::fread(pair, 1, 2, stdin) == 2)
    pcm.push_back(static_cast<int16_t>(pair[0] | pair[1] << 8));
  zvoice::EncodeSignal(encoder, 480, pcm, [](std::span<const uint8_t> frame) {
    const auto payload = zvoice::PayloadOf(frame);
    std::fwrite(payload.data(), 1, payload.size(), stdout);
  });
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc > 2 && std::string(argv[1]) == "--encode") return Encode(argv[2]);
  std::optional<double> seconds;
  if (argc > 1) seconds = std::stod(argv[1]);
  std::string path;
  while (std::getline(std::cin, path)) {
    try {
      const zvoice::Excerpt excerpt =
          zvoice::ReadExcerpt(path, seconds.value_or(zvoice::kDefaultSeconds));
      nlohmann::json line = zvoice::JsonReport(zvoice::Identify(excerpt, seconds), path, 99);
      line["path"] = path;
      std::puts(line.dump().c_str());
    } catch (const std::exception &e) {
      std::puts(nlohmann::json({{"path", path}, {"error", e.what()}}).dump().c_str());
    }
  }
  return 0;
}

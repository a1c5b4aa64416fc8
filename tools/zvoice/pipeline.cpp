#include "pipeline.h"

#include <array>
#include <filesystem>
#include <vector>

#include "audio/sndfile_io.h"
#include "command_options.h"
#include "common/cli_error.h"
#include "containers/coded_sink.h"

namespace zvoice {
namespace {

template <typename Source>
void PumpBlocks(Source &from, PcmSink &sink) {
  std::vector<int16_t> block(kBlockSamples);
  try {
    while (const size_t got = from.Read(block)) sink.Write(std::span(block).first(got));
  } catch (const CliError &) {
    sink.Finish();
    throw;
  }
  sink.Finish();
}

}  // namespace

OutputType OutputTypeFor(const std::string &path, const std::optional<std::string> &type_option,
                         std::span<const OutputType> allowed, const Codec *codec) {
  std::error_code error;
  if (path != "-" && std::filesystem::is_directory(path, error)) {
    throw Failure("cannot write '" + path + "': Is a directory");
  }
  return ChooseOutputType(path, type_option, allowed, codec);
}

std::unique_ptr<OutputTarget> OpenOutput(const std::string &path, const ByteSource &bytes) {
  std::vector<FileIdentity> inputs;
  if (const auto identity = bytes.identity()) inputs.push_back(*identity);
  return std::make_unique<OutputTarget>(path, inputs);
}

std::unique_ptr<PcmSink> OpenPcmSink(std::unique_ptr<OutputTarget> target, OutputType type,
                                     PcmFormat format) {
  switch (type) {
    case OutputType::kFlac:
      return OpenSndfileSink(std::move(target), SndfileType::kFlac, format);
    case OutputType::kOgg:
      return OpenSndfileSink(std::move(target), SndfileType::kOgg, format);
    case OutputType::kAiff:
      return OpenSndfileSink(std::move(target), SndfileType::kAiff, format);
    default:
      return OpenPcmFileSink(std::move(target), type, format);
  }
}

void Pump(PcmSource &from, PcmSink &sink) {
  PumpBlocks(from, sink);
}

void Pump(CodecInput &from, PcmSink &sink) {
  PumpBlocks(from, sink);
}

void NoteConversion(const CodecInput &input, const std::string &name) {
  const std::string note = input.ConversionNote();
  if (!note.empty()) std::fprintf(stderr, "zvoice: %s: %s\n", name.c_str(), note.c_str());
}

void WarnClipping(uint64_t clipped, uint64_t total, const std::string &name) {
  if (clipped == 0) return;
  std::fprintf(stderr, "zvoice: %s: warning: clipped %s of %s to full scale\n", name.c_str(),
               std::to_string(clipped).c_str(), Count(total, "sample").c_str());
}

}  // namespace zvoice

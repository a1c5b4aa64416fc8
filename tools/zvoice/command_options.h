// Options that several commands share, with the checks CLI11 makes on them.
#pragma once

#include <optional>
#include <string>

#include "codecs/codec_catalog.h"
#include "containers/open_input.h"

namespace CLI {
class App;
}

namespace zvoice {

// --pcm FORMAT --rate HZ --channels N: how to read headerless PCM input.
struct PcmOptions {
  std::string encoding;  // empty: the input has a header
  int rate = 8000;
  int channels = 1;
  // The options as OpenInput takes them; throws a usage error for --rate or
  // --channels without --pcm.
  InputOptions ToInputOptions() const;
};
void AddPcmOptions(CLI::App &command, PcmOptions &options);

// -t/--type TYPE.
void AddTypeOption(CLI::App &command, std::optional<std::string> &type);

// -c/--codec CODEC, checked against the codec names, aliases and numbers.
void AddCodecOption(CLI::App &command, std::string &codec, const char *help);

// "1 sample", "2 samples".
std::string Count(uint64_t n, const char *noun);

// The command line as a shell would take it back: each argument quoted
// where it holds anything but letters, digits and -_./=:,+@%.
std::string ShellCommandLine(int argc, const char *const *argv);

}  // namespace zvoice

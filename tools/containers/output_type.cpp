/*
 * Settles which container an output gets from -t, the output path's extension, the types the
 * command allows and, for coded output, the codec. ChooseOutputType tries -t first and requires
 * any extension to agree with it. Without -t it decides from the extension and refuses standard
 * output. Raw-data extensions such as .alaw or .s16 choose raw output only when they describe what
 * is written. Error messages list choices through the same Allowed test used for choosing, so they
 * name only types that would be accepted.
 */
#include "containers/output_type.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "common/cli_error.h"
#include "containers/coded_formats.h"
#include "containers/coded_sink.h"

namespace zvoice {
namespace {

// Coded output may be zvf but not flac, ogg or aiff; decoded PCM is the reverse.
constexpr std::array<OutputType, 4> kCoded{OutputType::kWav, OutputType::kAu, OutputType::kZvf,
                                           OutputType::kRaw};
constexpr std::array<OutputType, 6> kPcm{OutputType::kWav,  OutputType::kAu,  OutputType::kRaw,
                                         OutputType::kFlac, OutputType::kOgg, OutputType::kAiff};

struct TypeName {
  const char *name;
  OutputType type;
};

// Names of -t and the extensions that say the same.
constexpr std::array<TypeName, 10> kTypeNames{{
    {"wav", OutputType::kWav},
    {"au", OutputType::kAu},
    {"snd", OutputType::kAu},
    {"zvf", OutputType::kZvf},
    {"raw", OutputType::kRaw},
    {"flac", OutputType::kFlac},
    {"ogg", OutputType::kOgg},
    {"oga", OutputType::kOgg},
    {"aiff", OutputType::kAiff},
    {"aif", OutputType::kAiff},
}};

// Extensions of headerless data that say what the bytes are.
enum class RawKind { kALaw, kMuLaw, kG726, kPcm };
struct RawExtension {
  const char *name;
  RawKind kind;
};
constexpr std::array<RawExtension, 11> kRawExtensions{{
    {"alaw", RawKind::kALaw},
    {"al", RawKind::kALaw},
    {"ulaw", RawKind::kMuLaw},
    {"ul", RawKind::kMuLaw},
    {"mulaw", RawKind::kMuLaw},
    {"g726", RawKind::kG726},
    {"s16", RawKind::kPcm},
    {"slin", RawKind::kPcm},
    {"sln", RawKind::kPcm},
    {"pcm", RawKind::kPcm},
    {"s16le", RawKind::kPcm},
}};

const char *RawKindName(RawKind kind) {
  switch (kind) {
    case RawKind::kALaw:
      return "headerless A-law";
    case RawKind::kMuLaw:
      return "headerless mu-law";
    case RawKind::kG726:
      return "headerless G.726";
    case RawKind::kPcm:
      return "headerless 16-bit PCM";
  }
  return "";
}

// True when headerless data of `kind` is what is being written: the codec's
// payload for coded output (codec set), 16-bit PCM for decoded output.
bool RawKindFits(RawKind kind, const Codec *codec) {
  // A null codec means decoded PCM, which only the PCM extensions describe.
  if (codec == nullptr) return kind == RawKind::kPcm;
  switch (kind) {
    case RawKind::kALaw:
      return codec->type == 1;
    case RawKind::kMuLaw:
      return codec->type == 2;
    case RawKind::kG726:
      return codec->family == CodecFamily::kG726;
    case RawKind::kPcm:
      return false;
  }
  return false;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The extension of the last path component, lower case, without the dot.
std::string Extension(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = base.find_last_of('.');
  // A leading dot marks a hidden file, not an extension: ".wav" and "a.b/c" give "", while "x.WAV"
  // gives "wav".
  if (dot == std::string::npos || dot == 0) return "";
  return Lower(base.substr(dot + 1));
}

std::optional<OutputType> TypeOfName(const std::string &name) {
  for (const TypeName &t : kTypeNames) {
    if (name == t.name) return t.type;
  }
  return std::nullopt;
}

std::optional<RawKind> RawKindOf(const std::string &extension) {
  for (const RawExtension &r : kRawExtensions) {
    if (extension == r.name) return r.kind;
  }
  return std::nullopt;
}

bool Allowed(OutputType type, std::span<const OutputType> allowed, const Codec *codec) {
  // With a null codec this tests list membership alone; callers use that to tell a type the
  // command forbids from one that merely cannot hold the codec.
  return std::find(allowed.begin(), allowed.end(), type) != allowed.end() &&
         (codec == nullptr || ContainerHolds(type, *codec));
}

// "wav, au, zvf or raw": the allowed types that can hold what is written.
std::string Fitting(std::span<const OutputType> allowed, const Codec *codec) {
  std::vector<const char *> names;
  for (const OutputType type : allowed) {
    if (Allowed(type, allowed, codec)) names.push_back(OutputTypeName(type));
  }
  std::string list;
  for (size_t i = 0; i < names.size(); ++i) {
    // Example: wav, au and raw join as "wav, au or raw"; a single name stands alone.
    if (i > 0) list += i + 1 == names.size() ? " or " : ", ";
    list += names[i];
  }
  return list;
}

std::string WhatIsWritten(const Codec *codec) {
  return codec ? std::string(codec->name) + " audio" : std::string("decoded audio");
}

}  // namespace

const char *OutputTypeName(OutputType type) {
  switch (type) {
    case OutputType::kWav:
      return "wav";
    case OutputType::kAu:
      return "au";
    case OutputType::kZvf:
      return "zvf";
    case OutputType::kRaw:
      return "raw";
    case OutputType::kFlac:
      return "flac";
    case OutputType::kOgg:
      return "ogg";
    case OutputType::kAiff:
      return "aiff";
  }
  return "";
}

std::span<const OutputType> CodedOutputTypes() {
  return kCoded;
}

std::span<const OutputType> PcmOutputTypes() {
  return kPcm;
}

OutputType ChooseOutputType(const std::string &path, const std::optional<std::string> &type_option,
                            std::span<const OutputType> allowed, const Codec *codec) {
  const std::string fits = Fitting(allowed, codec);
  // Standard output has no extension, so only -t can decide for it.
  const std::string extension = path == "-" ? "" : Extension(path);
  const std::optional<OutputType> by_name = TypeOfName(extension);
  const std::optional<RawKind> raw_kind = RawKindOf(extension);

  if (type_option) {
    const std::optional<OutputType> type = TypeOfName(Lower(*type_option));
    // A type the command allows but that cannot hold this codec gets the container's own refusal,
    // which is more specific than the message below.
    if (type && codec && Allowed(*type, allowed, nullptr) && !ContainerHolds(*type, *codec)) {
      throw UsageError(ContainerRefusal(*type, *codec));
    }
    if (!type || !Allowed(*type, allowed, codec)) {
      throw UsageError("-t " + *type_option + " is not a type for " + WhatIsWritten(codec) +
                       "; use " + fits);
    }
    // A type extension must equal -t, and a raw extension needs -t raw and must describe what is
    // written: out.alaw with -t wav, or with -t raw for G.726, is refused. An extension in neither
    // table, such as .bin, contradicts nothing.
    const bool contradicted =
        (by_name && *by_name != *type) ||
        (raw_kind && (*type != OutputType::kRaw || !RawKindFits(*raw_kind, codec)));
    if (contradicted) {
      throw UsageError(path + ": the extension ." + extension + " contradicts -t " + *type_option +
                       "; give the output a name that says " + OutputTypeName(*type) +
                       ", or no extension");
    }
    return *type;
  }
  if (path == "-") {
    throw UsageError("standard output needs -t TYPE to say what to write: " + fits);
  }
  // Raw extensions are checked before type names; "raw" itself is only in kTypeNames, so out.raw
  // takes the path below.
  if (raw_kind) {
    if (!RawKindFits(*raw_kind, codec) || !Allowed(OutputType::kRaw, allowed, codec)) {
      throw UsageError(path + ": the extension ." + extension + " names " + RawKindName(*raw_kind) +
                       ", not " + WhatIsWritten(codec) + "; name the output for one of " + fits);
    }
    return OutputType::kRaw;
  }
  // No extension, or one in neither table, leaves nothing to decide by.
  if (!by_name) {
    throw UsageError(path +
                     ": cannot tell the output type from the name; give -t TYPE or an "
                     "extension for one of " +
                     fits);
  }
  // As with -t, an allowed type that cannot hold the codec gets the container's own refusal.
  if (codec && Allowed(*by_name, allowed, nullptr) && !ContainerHolds(*by_name, *codec)) {
    throw UsageError(path + ": " + ContainerRefusal(*by_name, *codec));
  }
  // Reached for a type the command does not allow at all, e.g. .flac for coded output or .zvf for
  // decoded output.
  if (!Allowed(*by_name, allowed, codec)) {
    throw UsageError(path + ": a ." + extension + " file cannot hold " + WhatIsWritten(codec) +
                     "; name the output for one of " + fits);
  }
  return *by_name;
}

}  // namespace zvoice

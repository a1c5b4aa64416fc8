#include "rtp/stream_info.h"

#include "codecs/codec_catalog.h"

namespace zvoice::rtp {

std::string StreamInfo::undecodable_reason() const {
  if (encrypted) return "encrypted (SRTP)";
  switch (format.kind) {
    case PayloadKind::kAudio:
      return "";
    case PayloadKind::kComfortNoise:
      return "comfort noise only";
    case PayloadKind::kTelephoneEvent:
      return "telephone events";
    case PayloadKind::kUnsupported:
      break;
  }
  return format.name + " is not a codec of zvoice";
}

std::string StreamInfo::CodecText() const {
  std::string text = format.name;
  if (format.kind == PayloadKind::kAudio) {
    if (const Codec *codec = CodecOfType(format.codec_type))
      text += " (" + std::string(codec->name);
    text += format.bit_order_assumed ? ", bit order assumed)" : ")";
  }
  return text;
}

}  // namespace zvoice::rtp

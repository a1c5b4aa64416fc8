/*
 * Maps RTP payload names and numbers to a PayloadFormat. NamedPayloadFormat is the single matching
 * point, and StaticPayloadFormat turns a static payload type into a name and clock rate and passes
 * them there. DecodeAsFormat tries a payload name first and then the codec catalog. Formats the
 * library cannot decode come back as kUnsupported with a name for listing, never as a different
 * codec.
 */
#include "rtp/payload_format.h"

#include <algorithm>
#include <cctype>

#include "codecs/codec_catalog.h"
#include "common/cli_error.h"
#include "zelt_voice_engine.h"

namespace zvoice::rtp {
namespace {

std::string Upper(std::string_view s) {
  std::string u(s);
  // The cast to unsigned char keeps toupper defined for bytes above 127.
  std::transform(u.begin(), u.end(), u.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return u;
}

PayloadFormat Audio(std::string name, int type, int rate = 8000) {
  return PayloadFormat{std::move(name), rate, PayloadKind::kAudio, type, false};
}

}  // namespace

PayloadFormat NamedPayloadFormat(std::string_view encoding_name, int clock_rate) {
  const std::string n = Upper(encoding_name);
  // An out-of-range rate yields an unsupported format named with the rate, such as "PCMA/90000",
  // whose clock rate field is set to 8000.
  if (clock_rate < 1000 || clock_rate > 96000) {  // no telephony codec runs at such a rate
    return PayloadFormat{std::string(encoding_name) + "/" + std::to_string(clock_rate), 8000,
                         PayloadKind::kUnsupported, 0, false};
  }
  struct Named {
    const char *name;
    int type;
  };
  static constexpr Named kNamed[] = {
      {"PCMA", ZT_VOICE_G711A},
      {"PCMU", ZT_VOICE_G711U},
      {"DVI4", ZT_VOICE_ADPCM},
      {"G726-16", ZT_VOICE_G726_16K},
      {"G726-24", ZT_VOICE_G726_24K},
      {"G726-32", ZT_VOICE_G726_32K},
      {"G726-40", ZT_VOICE_G726_40K},
      {"AAL2-G726-16", ZT_VOICE_G726_16K_MSB},
      {"AAL2-G726-24", ZT_VOICE_G726_24K_MSB},
      {"AAL2-G726-32", ZT_VOICE_G726_32K_MSB},
      {"AAL2-G726-40", ZT_VOICE_G726_40K_MSB},
  };
  for (const Named &named : kNamed) {
    // The table's spelling is returned, so "pcma" comes back as "PCMA".
    if (n == named.name) return Audio(named.name, named.type, clock_rate);
  }
  if (n == "G721") {
    // G721 decodes with the 32 kbit/s G.726 type and is marked as having an assumed bit order.
    PayloadFormat f = Audio("G721", ZT_VOICE_G726_32K, clock_rate);
    f.bit_order_assumed = true;
    return f;
  }
  if (n == "CN") return PayloadFormat{"CN", clock_rate, PayloadKind::kComfortNoise, 0, false};
  if (n == "TELEPHONE-EVENT") {
    return PayloadFormat{"telephone-event", clock_rate, PayloadKind::kTelephoneEvent, 0, false};
  }
  // An unknown name keeps the caller's spelling and clock rate.
  return PayloadFormat{std::string(encoding_name), clock_rate, PayloadKind::kUnsupported, 0, false};
}

PayloadFormat StaticPayloadFormat(int pt) {
  // Each static type resolves through NamedPayloadFormat. Types whose names are not in its table,
  // such as GSM, G723 and L16, come back unsupported but named, and any number not listed becomes
  // "PT n".
  switch (pt) {
    case 0:
      return NamedPayloadFormat("PCMU", 8000);
    case 2:
      return NamedPayloadFormat("G721", 8000);
    case 3:
      return NamedPayloadFormat("GSM", 8000);
    case 4:
      return NamedPayloadFormat("G723", 8000);
    case 5:
      return NamedPayloadFormat("DVI4", 8000);
    case 6:
      return NamedPayloadFormat("DVI4", 16000);
    case 7:
      return NamedPayloadFormat("LPC", 8000);
    case 8:
      return NamedPayloadFormat("PCMA", 8000);
    case 9:
      return NamedPayloadFormat("G722", 8000);
    case 10:
      return NamedPayloadFormat("L16", 44100);
    case 11:
      return NamedPayloadFormat("L16", 44100);
    case 12:
      return NamedPayloadFormat("QCELP", 8000);
    case 13:
      return NamedPayloadFormat("CN", 8000);
    case 14:
      return NamedPayloadFormat("MPA", 90000);
    case 15:
      return NamedPayloadFormat("G728", 8000);
    case 16:
      return NamedPayloadFormat("DVI4", 11025);
    case 17:
      return NamedPayloadFormat("DVI4", 22050);
    case 18:
      return NamedPayloadFormat("G729", 8000);
    default:
      return PayloadFormat{"PT " + std::to_string(pt), 8000, PayloadKind::kUnsupported, 0, false};
  }
}

PayloadFormat DecodeAsFormat(std::string_view codec) {
  // Tried at 8000 Hz. An explicitly chosen codec clears the assumed-order flag that G721 sets.
  PayloadFormat f = NamedPayloadFormat(codec, 8000);
  if (f.kind != PayloadKind::kUnsupported) {
    f.bit_order_assumed = false;
    return f;
  }
  const Codec &c = FindCodec(codec);  // a usage error for unknown names
  // This catalog type is refused with a message that points to the DVI4 name instead.
  if (c.type == ZT_VOICE_ADPCM_LEAD) throw UsageError("RTP carries IMA ADPCM as DVI4 (adpcm)");
  // Any other catalog codec keeps the catalog's name and runs at 8000 Hz.
  return Audio(c.name, c.type);
}

}  // namespace zvoice::rtp

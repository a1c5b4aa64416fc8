#include "rtp/stream_report.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>

namespace zvoice::rtp {

std::string ClockTime(int64_t time_us) {
  const time_t seconds = static_cast<time_t>(time_us / 1000000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(time_us % 1000000 / 1000));
  return text;
}

std::string SsrcText(uint32_t ssrc) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08" PRIX32, ssrc);
  return text;
}

namespace {

std::string Events(const StreamInfo &s) {
  std::string text;
  for (const TelephoneEvent &e : s.events) {
    if (!text.empty()) text += ' ';
    text += e.name + "@" + ClockTime(e.time_us);
  }
  return text;
}

}  // namespace

std::string StreamTable(const std::vector<std::unique_ptr<StreamInfo>> &streams) {
  std::string out =
      "  # call  source                  destination             ssrc        pt  codec             "
      " "
      "first         last          dur s  packets   lost  dup  reord  late  jitter ms  decode\n";
  for (const auto &p : streams) {
    const StreamInfo &s = *p;
    const StreamStatistics &st = s.statistics;
    char line[512];
    std::snprintf(line, sizeof line,
                  "%3d %4s  %-23s %-23s %s  %3d  %-18s %s  %s  %6.2f  %7" PRIu64 "  %5" PRId64
                  "  %3" PRIu64 "  %5" PRIu64 "  %4" PRIu64 "  %9.2f  %s",
                  s.index, s.call ? std::to_string(s.call->index).c_str() : "-",
                  s.source.ToString().c_str(), s.destination.ToString().c_str(),
                  SsrcText(s.ssrc).c_str(), s.payload_type, s.CodecText().c_str(),
                  ClockTime(s.first_us).c_str(), ClockTime(s.last_us).c_str(),
                  static_cast<double>(s.last_us - s.first_us) / 1e6, st.received(), st.lost(),
                  st.duplicates(), st.reordered(), st.late(), st.jitter_ms(),
                  s.decodable() ? "yes" : ("no: " + s.undecodable_reason()).c_str());
    out += line;
    if (s.malformed != 0) out += ", " + std::to_string(s.malformed) + " malformed";
    out += '\n';
    if (!s.events.empty()) out += "      events: " + Events(s) + '\n';
    if (s.call != nullptr) {
      out += "      call " + std::to_string(s.call->index) + ": " + s.call->call_id + " " +
             (s.from_caller ? s.call->from + " -> " + s.call->to
                            : s.call->to + " -> " + s.call->from) +
             '\n';
    }
  }
  return out;
}

nlohmann::json StreamJson(const StreamInfo &s) {
  const StreamStatistics &st = s.statistics;
  nlohmann::json j = {
      {"index", s.index},
      {"source", s.source.ToString()},
      {"destination", s.destination.ToString()},
      {"ssrc", SsrcText(s.ssrc)},
      {"payload_type", s.payload_type},
      {"codec", s.format.name},
      {"clock_rate", s.format.clock_rate},
      {"first_time", static_cast<double>(s.first_us) / 1e6},
      {"last_time", static_cast<double>(s.last_us) / 1e6},
      {"duration", static_cast<double>(s.last_us - s.first_us) / 1e6},
      {"packets", st.received()},
      {"expected", st.expected()},
      {"lost", st.lost()},
      {"duplicated", st.duplicates()},
      {"reordered", st.reordered()},
      {"late", st.late()},
      {"malformed", s.malformed},
      {"jitter_ms", st.jitter_ms()},
      {"max_jitter_ms", st.max_jitter_ms()},
      {"max_delta_ms", st.max_delta_ms()},
      {"decodable", s.decodable()},
  };
  if (!s.decodable()) j["not_decodable"] = s.undecodable_reason();
  if (s.format.bit_order_assumed) j["bit_order_assumed"] = true;
  if (s.call != nullptr) {
    j["call"] = {{"index", s.call->index},
                 {"call_id", s.call->call_id},
                 {"from", s.call->from},
                 {"to", s.call->to},
                 {"direction", s.from_caller ? "caller" : "callee"}};
  } else {
    j["call"] = nullptr;
  }
  nlohmann::json events = nlohmann::json::array();
  for (const TelephoneEvent &e : s.events) {
    events.push_back({{"event", e.name},
                      {"time", static_cast<double>(e.time_us) / 1e6},
                      {"duration", e.duration}});
  }
  j["events"] = events;
  return j;
}

}  // namespace zvoice::rtp

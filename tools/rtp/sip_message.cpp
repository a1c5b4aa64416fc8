#include "rtp/sip_message.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace zvoice::rtp {
namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

// "Alice <sip:alice@example.com>;tag=1" -> "sip:alice@example.com".
std::string Uri(std::string_view value) {
  const size_t open = value.find('<');
  if (open != std::string_view::npos) {
    const size_t close = value.find('>', open);
    if (close != std::string_view::npos)
      return std::string(value.substr(open + 1, close - open - 1));
  }
  return std::string(Trim(value.substr(0, value.find(';'))));
}

bool IsToken(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return std::isupper(static_cast<unsigned char>(c)) != 0;
  });
}

}  // namespace

std::optional<SipMessage> ParseSip(std::span<const uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char *>(bytes.data()), bytes.size());
  const size_t line_end = text.find('\n');
  if (line_end == std::string_view::npos) return std::nullopt;
  const std::string_view first = Trim(text.substr(0, line_end));
  SipMessage m;
  if (first.starts_with("SIP/2.0 ")) {
    const std::string_view code = first.substr(8, 3);
    const auto [end, error] = std::from_chars(code.data(), code.data() + code.size(), m.status);
    if (error != std::errc() || end != code.data() + 3 || m.status < 100) return std::nullopt;
  } else {
    const size_t space = first.find(' ');
    if (space == std::string_view::npos || !first.ends_with(" SIP/2.0")) return std::nullopt;
    m.method = std::string(first.substr(0, space));
    if (!IsToken(m.method)) return std::nullopt;
  }
  size_t at = line_end + 1;
  bool sdp = false;
  std::optional<size_t> content_length;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(at, end - at));
    at = end + 1;
    if (line.empty()) break;  // the end of the headers
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = Trim(line.substr(0, colon));
    const std::string_view value = Trim(line.substr(colon + 1));
    if (EqualNoCase(name, "Call-ID") || EqualNoCase(name, "i")) {
      m.call_id = std::string(value);
    } else if (EqualNoCase(name, "From") || EqualNoCase(name, "f")) {
      m.from = Uri(value);
    } else if (EqualNoCase(name, "To") || EqualNoCase(name, "t")) {
      m.to = Uri(value);
    } else if (EqualNoCase(name, "CSeq") && m.status != 0) {
      const size_t space = value.find(' ');
      if (space != std::string_view::npos) m.method = std::string(Trim(value.substr(space + 1)));
    } else if (EqualNoCase(name, "Content-Type") || EqualNoCase(name, "c")) {
      sdp = EqualNoCase(value.substr(0, value.find(';')), "application/sdp");
    } else if (EqualNoCase(name, "Content-Length") || EqualNoCase(name, "l")) {
      size_t length = 0;
      if (std::from_chars(value.data(), value.data() + value.size(), length).ec == std::errc()) {
        content_length = length;
      }
    }
  }
  if (m.call_id.empty()) return std::nullopt;
  if (sdp && at <= text.size()) {
    std::string_view body = text.substr(at);
    if (content_length) {
      if (*content_length > body.size())
        body = {};  // the rest is in another segment
      else
        body = body.substr(0, *content_length);
    }
    m.body = std::string(body);
  }
  return m;
}

}  // namespace zvoice::rtp

/*
 * Converts Endpoint to and from text with the system's inet_ntop and inet_pton. It also hashes an
 * Endpoint for unordered containers by mixing the 16 address bytes, the port and the IPv6 flag.
 */
#include "rtp/endpoint.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstring>

namespace zvoice::rtp {

std::string Endpoint::AddressString() const {
  char text[INET6_ADDRSTRLEN] = "";
  // If the conversion fails, text stays empty and so does the result.
  inet_ntop(ipv6 ? AF_INET6 : AF_INET, address.data(), text, sizeof text);
  return text;
}

std::string Endpoint::ToString() const {
  const std::string a = AddressString();
  return (ipv6 ? "[" + a + "]" : a) + ":" + std::to_string(port);
}

std::optional<Endpoint> ParseAddress(std::string_view text, uint16_t port) {
  const std::string s(text);
  Endpoint e;
  e.port = port;
  // IPv4 is tried first; a fresh Endpoint leaves the 12 bytes after an IPv4 address at zero.
  if (inet_pton(AF_INET, s.c_str(), e.address.data()) == 1) return e;
  e.ipv6 = true;
  if (inet_pton(AF_INET6, s.c_str(), e.address.data()) == 1) return e;
  return std::nullopt;
}

std::optional<Endpoint> ParseEndpoint(std::string_view text) {
  // The last colon splits off the port, so "[2001:db8::1]:5004" gives "[2001:db8::1]" and 5004,
  // and the brackets are stripped below.
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view address = text.substr(0, colon);
  const std::string_view port_text = text.substr(colon + 1);
  unsigned port = 0;
  const auto [end, error] =
      std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  // Rejects an empty port, any trailing text, or a value above 65535.
  if (error != std::errc() || end != port_text.data() + port_text.size() || port > 65535 ||
      port_text.empty()) {
    return std::nullopt;
  }
  if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
    address = address.substr(1, address.size() - 2);
  }
  return ParseAddress(address, static_cast<uint16_t>(port));
}

size_t EndpointHash::operator()(const Endpoint &e) const {
  uint64_t words[2];
  std::memcpy(words, e.address.data(), sizeof words);
  uint64_t h = (words[0] * 0x9E3779B97F4A7C15ull) ^ (words[1] + 0x632BE59BD9B4E019ull);
  h ^= (uint64_t{e.port} << 1 | e.ipv6) * 0xC2B2AE3D27D4EB4Full;
  return static_cast<size_t>(h ^ (h >> 29));
}

}  // namespace zvoice::rtp

// An IPv4 or IPv6 address with a UDP or TCP port.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zvoice::rtp {

struct Endpoint {
  // IPv4 addresses sit in the first 4 bytes, the rest 0.
  std::array<uint8_t, 16> address{};
  bool ipv6 = false;
  uint16_t port = 0;

  auto operator<=>(const Endpoint &) const = default;
  bool operator==(const Endpoint &) const = default;

  // "192.0.2.1:5004" or "[2001:db8::1]:5004".
  std::string ToString() const;
  // The address alone: "192.0.2.1", "2001:db8::1".
  std::string AddressString() const;
};

// Parses an address ("192.0.2.1", "2001:db8::1") with the port given.
std::optional<Endpoint> ParseAddress(std::string_view text, uint16_t port);
// Parses "ADDR:PORT" or "[V6ADDR]:PORT".
std::optional<Endpoint> ParseEndpoint(std::string_view text);

struct EndpointHash {
  size_t operator()(const Endpoint &e) const;
};

}  // namespace zvoice::rtp

// The workstation's own network as the tool sees it: dotted addresses split into octets, the
// masked subnet comparison, and the address and mask taken from the system's adapters.
#pragma once

#include <QString>

#include <array>

namespace corvane::config {

using Octets = std::array<int, 4>;

// The four numbers of a dotted IPv4 text, first octet first. The text is read from its end,
// one number between dots each; missing or unreadable parts count as 0.
Octets splitAddress(const QString& text);
QString joinAddress(const Octets& o);

struct LocalNetwork {
  QString address;  // first IPv4 address of the first adapter that has one
  QString netmask;  // mask of the first IPv4 address of the last such adapter
  [[nodiscard]] bool isOutside(const QString& address) const;
  // The subnet's own network and broadcast addresses, which no amplifier may take.
  [[nodiscard]] QString networkAddress() const;
  [[nodiscard]] QString broadcastAddress() const;
};

// From the system's adapters, loopback and IPv6 left out.
LocalNetwork systemLocalNetwork();

}  // namespace corvane::config

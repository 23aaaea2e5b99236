// The workstation's own subnet: splitting dotted addresses and the masked comparison applied to
// an amplifier's address.
#pragma once

#include <QString>

#include <array>

namespace corvane {

using Octets = std::array<int, 4>;

// The four numbers of a dotted IPv4 text, first octet first. The text is read from its end,
// one number between dots each; missing or unreadable parts count as 0.
Octets splitAddress(const QString& text);
// The dotted text of four numbers, first octet first.
QString joinAddress(const Octets& o);

// True when any octet of `address`, masked, differs from the masked local octet.
bool isOutsideSubnet(const QString& address, const Octets& local, const Octets& mask);

class SubnetCheck {
 public:
  void setLocalAddress(const QString& address) { local_ = splitAddress(address); }
  void setNetmask(const QString& mask) { mask_ = splitAddress(mask); }
  [[nodiscard]] bool isOutsideSubnet(const QString& address) const {
    return corvane::isOutsideSubnet(address, local_, mask_);
  }
  [[nodiscard]] const Octets& local() const { return local_; }
  [[nodiscard]] const Octets& mask() const { return mask_; }

 private:
  Octets local_{};
  Octets mask_{};
};

}  // namespace corvane

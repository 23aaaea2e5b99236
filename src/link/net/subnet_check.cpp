// The workstation's own subnet.
#include "link/net/subnet_check.h"

#include "link/frames/ipv4.h"

#include <QStringList>

namespace corvane {

Octets splitAddress(const QString& text) {
  Octets out{};
  if (const auto a = parseDottedQuad(text)) {
    for (std::size_t i = 0; i < 4; ++i) out.at(i) = int((*a >> (24 - 8 * i)) & 0xFF);
    return out;
  }
  const QStringList parts = text.split(QLatin1Char('.'));
  // From the end: the last part is the fourth octet; a short text leaves the first ones 0.
  int octet = 3;
  for (qsizetype i = parts.size() - 1; i >= 0 && octet >= 0; --i, --octet) {
    bool ok = false;
    const int v = parts.at(i).trimmed().toInt(&ok);
    out.at(std::size_t(octet)) = ok ? v : 0;
  }
  return out;
}

QString joinAddress(const Octets& o) {
  return QStringLiteral("%1.%2.%3.%4").arg(o[0]).arg(o[1]).arg(o[2]).arg(o[3]);
}

bool isOutsideSubnet(const QString& address, const Octets& local, const Octets& mask) {
  const Octets a = splitAddress(address);
  for (std::size_t i = 0; i < 4; ++i) {
    if ((a.at(i) & mask.at(i)) != (local.at(i) & mask.at(i))) return true;
  }
  return false;
}

}  // namespace corvane

// The workstation's own network as the tool sees it.
#include "config_tool/core/tool_network.h"

#include <QNetworkInterface>
#include <QStringList>

namespace corvane::config {

Octets splitAddress(const QString& text) {
  Octets out{};
  const QStringList parts = text.split(QLatin1Char('.'));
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

bool LocalNetwork::isOutside(const QString& a) const {
  const Octets x = splitAddress(a);
  const Octets l = splitAddress(address);
  const Octets m = splitAddress(netmask);
  for (std::size_t i = 0; i < 4; ++i) {
    if ((x.at(i) & m.at(i)) != (l.at(i) & m.at(i))) return true;
  }
  return false;
}

QString LocalNetwork::networkAddress() const {
  const Octets l = splitAddress(address);
  const Octets m = splitAddress(netmask);
  Octets n{};
  for (std::size_t i = 0; i < 4; ++i) n.at(i) = l.at(i) & m.at(i);
  return joinAddress(n);
}

QString LocalNetwork::broadcastAddress() const {
  const Octets l = splitAddress(address);
  const Octets m = splitAddress(netmask);
  Octets b{};
  for (std::size_t i = 0; i < 4; ++i) b.at(i) = (l.at(i) & m.at(i)) | (~m.at(i) & 0xFF);
  return joinAddress(b);
}

// Only the first IPv4 entry of each non-loopback interface is read. The address is kept from the
// first such interface, while the netmask is overwritten by each later one. If none is found, both
// texts stay empty.
LocalNetwork systemLocalNetwork() {
  LocalNetwork n;
  for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
    if (i.flags().testFlag(QNetworkInterface::IsLoopBack)) continue;
    bool first = true;
    for (const QNetworkAddressEntry& e : i.addressEntries()) {
      if (e.ip().protocol() != QAbstractSocket::IPv4Protocol || !first) continue;
      first = false;
      if (n.address.isEmpty()) n.address = e.ip().toString();
      n.netmask = e.netmask().toString();
    }
  }
  return n;
}

}  // namespace corvane::config

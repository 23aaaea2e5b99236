// The workstation's own address and subnet mask.
#include "link/net/local_network.h"

#include <QNetworkInterface>

namespace corvane {

// Loopback adapters and adapters without IPv4 are skipped. The address comes from the first
// adapter kept. The netmask is overwritten for each adapter kept, so it ends as the last one's
// first mask, or empty when that adapter lists none.
LocalNetwork selectLocalNetwork(const QList<AdapterInfo>& adapters) {
  LocalNetwork n;
  for (const auto& a : adapters) {
    if (a.loopback || a.ipv4Addresses.isEmpty()) continue;
    if (n.address.isEmpty()) n.address = a.ipv4Addresses.first();
    n.addresses += a.ipv4Addresses;
    n.netmask = a.ipv4Netmasks.value(0);
  }
  return n;
}

QList<AdapterInfo> systemAdapters() {
  QList<AdapterInfo> out;
  // Every interface is listed, loopback included. Only IPv4 entries are kept, with each mask at
  // its address's index.
  for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
    AdapterInfo a;
    a.name = i.name();
    a.loopback = i.flags().testFlag(QNetworkInterface::IsLoopBack);
    for (const QNetworkAddressEntry& e : i.addressEntries()) {
      if (e.ip().protocol() != QAbstractSocket::IPv4Protocol) continue;
      a.ipv4Addresses.append(e.ip().toString());
      a.ipv4Netmasks.append(e.netmask().toString());
    }
    out.append(a);
  }
  return out;
}

}  // namespace corvane

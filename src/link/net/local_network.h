// The workstation's own address and subnet mask, chosen from its network adapters.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace corvane {

struct AdapterInfo {
  QString name;
  QList<QString> ipv4Addresses;  // in the order the system lists them
  QList<QString> ipv4Netmasks;   // same order
  bool loopback = false;
};

struct LocalNetwork {
  QString address;        // first local IPv4 address
  QString netmask;        // mask of the first IPv4 address of the last adapter listed
  QStringList addresses;  // every IPv4 address of every adapter, in the listed order
};

// Applies the selection rules to a list of adapters (loopback excluded).
LocalNetwork selectLocalNetwork(const QList<AdapterInfo>& adapters);
// The adapters of this machine, from QNetworkInterface.
QList<AdapterInfo> systemAdapters();

}  // namespace corvane

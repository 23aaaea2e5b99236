// Values fixed at start-up: program folder, settings file name, address and mask.
#include "core/startup.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkInterface>

namespace corvane {

// For "/opt/corvane/bin/corvane" this gives "/opt/corvane/bin/". A root folder already ends in '/'
// and gets no second one.
QString programFolder(const QString& executablePath) {
  QString folder = QFileInfo(executablePath).absolutePath();
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

// ".profile" has its dot at index 0 and gives ".profile.ini"; "a.b.exe" gives "a.b.ini".
QString settingsFileName(const QString& executablePath) {
  const QString name = QFileInfo(executablePath).fileName().toLower();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // A leading dot names a hidden file, not an extension.
  if (dot > 0) return name.left(dot) + QStringLiteral(".ini");
  return name + QStringLiteral(".ini");
}

// The address comes from the first non-loopback adapter with IPv4. The netmask is overwritten by
// each later such adapter, and value(0) gives an empty string when that adapter has no masks. With
// no such adapters, every field stays empty.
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

// Loopback interfaces and interfaces without IPv4 are listed too, and selectLocalNetwork filters
// them. Each address and its mask are appended together, so their indices match.
QList<AdapterInfo> systemAdapters() {
  QList<AdapterInfo> out;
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

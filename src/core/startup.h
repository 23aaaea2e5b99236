// Values fixed at start-up: program folder, settings file name, the workstation's address
// and subnet mask.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace corvane {

// The folder of the executable, with a trailing separator.
QString programFolder(const QString& executablePath);
// Lower-case file name with its extension replaced by "ini", or ".ini" appended when the
// name has none: "Corvane" gives "corvane.ini", "Amps.exe" gives "amps.ini".
QString settingsFileName(const QString& executablePath);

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

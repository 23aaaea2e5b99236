// Values fixed at start-up: program folder, settings file name, the workstation's address
// and subnet mask.
#pragma once

#include <QList>
#include <QString>

namespace corvane {

// The texts of the start-up and of leaving the program.
namespace startup_text {
inline const QString ApplicationTitle = QStringLiteral("Corvane");
// The splash window, always on top while the start-up runs.
inline const QString SplashCaption = QStringLiteral("Corvane");
inline const QString SplashText = QStringLiteral("Loading application ....");
inline const QString SplashNote = QStringLiteral("Minimum Recomended  Resolution: 1024 x 768 (Small Fonts)");
inline constexpr int SplashMainBarMaximum = 100;
// The "&File" menu's last entry; it asks the close query like the window's close button.
inline const QString ExitEntry = QStringLiteral("E&xit...");
}  // namespace startup_text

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
  QString address;  // first local IPv4 address
  QString netmask;  // mask of the first IPv4 address of the last adapter listed
};

// Applies the selection rules to a list of adapters (loopback excluded).
LocalNetwork selectLocalNetwork(const QList<AdapterInfo>& adapters);
// The adapters of this machine, from QNetworkInterface.
QList<AdapterInfo> systemAdapters();

}  // namespace corvane

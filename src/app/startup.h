// Values fixed at start-up: program folder and settings file name. The workstation's address
// and mask come from link/net/local_network.h.
#pragma once

#include <QString>

namespace corvane {

class InstanceLock;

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
inline const QString PortHeld = QStringLiteral(
    "UDP port %1 is already in use by %2.\nCorvane cannot reach the amplifiers beside it and will close.");
inline const QString AnotherProgram = QStringLiteral("another program");
}  // namespace startup_text

// The folder of the executable, with a trailing separator.
QString programFolder(const QString& executablePath);
// Lower-case file name with its extension replaced by "ini", or ".ini" appended when the
// name has none: "Corvane" gives "corvane.ini", "Amps.exe" gives "amps.ini".
QString settingsFileName(const QString& executablePath);
// The manual that "&Help (PDF)" opens: "Docs/Corvane_Manual.pdf" beside the program (a build
// or a portable copy), else the installed one in the shared data folder; the first when
// neither exists, so that the message names where it was looked for.
QString manualPath(const QString& programFolder);

// Empty when the fleet's reply and command ports can be bound; otherwise the message that names
// what holds them. A copy started from another folder, or the service beside a desktop Corvane,
// holds no lock of ours but the same ports: the second one to start ends with this message.
QString fleetPortsRefusal();

// The start-up's claim on the fleet, the same for the window's program and the service: the
// instance lock of the data folder, then the fleet's ports. Empty when both are ours (the lock
// then held by `instance` until it is destroyed); otherwise the message of the refusal, and
// the program must end before it sends anything.
QString claimFleetRefusal(InstanceLock& instance);

}  // namespace corvane

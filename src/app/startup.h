// Values fixed at start-up: program folder and settings file name. The workstation's address
// and mask come from link/net/local_network.h.
#pragma once

#include <QString>

namespace corvane {

// The folder of the executable, with a trailing separator.
QString programFolder(const QString& executablePath);
// Lower-case file name with its extension replaced by "ini", or ".ini" appended when the
// name has none: "Corvane" gives "corvane.ini", "Amps.exe" gives "amps.ini".
QString settingsFileName(const QString& executablePath);

}  // namespace corvane

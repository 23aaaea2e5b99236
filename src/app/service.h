// Corvane as a system service: the application core on a QCoreApplication, with no window and
// no widget library; the remote layer (OSC, the web page, the metrics) is its only way in.
#pragma once

#include "core/data_folder.h"

#include <QString>

#include <functional>

namespace corvane {

class AppCore;

// The one command-line option of Corvane.
inline constexpr char kServiceOption[] = "--service";
bool serviceRequested(int argc, const char* const* argv);

struct ServiceStart {
  QString executablePath;           // names the settings file, as for the window's program
  std::function<void()> terminate;  // ends the process at once, after the close sequence
  // Called once the start-up sequence has begun (in-process drivers observe the core).
  std::function<void(AppCore&)> started;
  // Every report line and message of the service, as it happens; stderr by default, which
  // systemd keeps in the journal.
  std::function<void(const QString&)> journal;
};

// The service's folder: $STATE_DIRECTORY, which systemd sets from the unit's StateDirectory=
// (/var/lib/corvane), when given; otherwise the window's program's choice (the program folder,
// else the per-user folder).
DataFolder serviceDataFolder(const QString& executablePath);

// Runs the service inside the QCoreApplication that exists until a stop from outside (SIGTERM,
// SIGINT, SIGHUP) has saved and released the fleet; 1 when another Corvane holds the data
// folder or the fleet's ports.
int runService(const ServiceStart& start);

}  // namespace corvane

// Line commands that steer a running fleet (faults, front panel, load, programme), the JSON
// dump of its state and the status table. Shared by standard input and the control socket.
#pragma once

#include "lib/sim_fleet.h"

#include <QJsonObject>
#include <QString>

#include <functional>

namespace ampsim {

class ControlInterpreter {
 public:
  explicit ControlInterpreter(Fleet& fleet) : fleet_(fleet) {}

  // Runs one command line. The answer is one line starting with "ok" or "error:", except
  // "table", whose rows come before the closing "ok".
  QString execute(const QString& line, qint64 nowMs);

  std::function<void()> onQuit;
  std::function<bool(bool)> onLog;  // switch the datagram log; false when there is none

 private:
  Fleet& fleet_;
};

QJsonObject ampState(const Fleet& fleet, const SimAmp& a, qint64 nowMs);
QJsonObject fleetState(const Fleet& fleet, qint64 nowMs);
QString statusTable(const Fleet& fleet);
QString controlHelp();

// Amplifier numbers named by a selector: "all", "3", "2-5", "1,4,7-9" or an address.
// Empty on error.
QList<int> parseSelector(const Fleet& fleet, const QString& text);

}  // namespace ampsim

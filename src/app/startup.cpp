// Values fixed at start-up: program folder and settings file name.
#include "app/startup.h"

#include "app/window_rules.h"
#include "core/instance_lock.h"
#include "link/frames/frames.h"
#include "link/net/port_holder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace corvane {

QString programFolder(const QString& executablePath) {
  QString folder = QFileInfo(executablePath).absolutePath();
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

QString settingsFileName(const QString& executablePath) {
  const QString name = QFileInfo(executablePath).fileName().toLower();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // A leading dot names a hidden file, not an extension.
  if (dot > 0) return name.left(dot) + QStringLiteral(".ini");
  return name + QStringLiteral(".ini");
}

QString manualPath(const QString& programFolder) {
  QString beside = programFolder + window_text::ManualFolder + QLatin1Char('/') + window_text::ManualFile;
  if (QFile::exists(beside)) return beside;
  // The install places the manual relative to the program (set by the build), so a package
  // built for another prefix still finds it.
  const QString installed = QDir::cleanPath(programFolder + QStringLiteral(CORVANE_INSTALLED_MANUAL));
  return QFile::exists(installed) ? installed : beside;
}

QString fleetPortsRefusal() {
  for (const quint16 port : {frames::kReplyPort, frames::kCommandSourcePort}) {
    if (udpPortFree(port)) continue;
    const QString holder = udpPortHolder(port);
    return startup_text::PortHeld.arg(port).arg(holder.isEmpty() ? startup_text::AnotherProgram : holder);
  }
  return {};
}

QString claimFleetRefusal(InstanceLock& instance) {
  if (!instance.acquire()) return instance.refusal();
  return fleetPortsRefusal();
}

}  // namespace corvane

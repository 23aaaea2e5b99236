// Values fixed at start-up: program folder and settings file name.
#include "app/startup.h"

#include <QDir>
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

}  // namespace corvane

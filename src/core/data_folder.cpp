// The choice of the folder for settings, scenes, presets and reports.
#include "core/data_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace corvane {

namespace {
QString withSeparator(QString folder) {
  // Adds '/' only when it is missing, so "a/b" and "a/b/" give the same path.
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}
}  // namespace

bool isWritableFolder(const QString& folder) {
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return false;
  // The six X's become a unique suffix, so the probe never clashes with an existing file.
  QTemporaryFile probe(withSeparator(folder) + QStringLiteral(".corvane-probe-XXXXXX"));
  return probe.open();  // removed again when the probe goes
}

DataFolder chooseDataFolder(const QString& programFolder, const QString& perUserFolder) {
  const QString program = withSeparator(programFolder);
  const QString perUser = perUserFolder.isEmpty() ? QString() : withSeparator(perUserFolder);
  if (isWritableFolder(program)) return {program, DataFolderKind::Program, perUser};
  // Reached only when the program folder fails; an empty per-user path skips the creation and the
  // probe.
  if (!perUser.isEmpty() && QDir().mkpath(perUser) && isWritableFolder(perUser))
    return {perUser, DataFolderKind::PerUser, perUser};
  // Both failed: the program path is kept, with kind Unwritable.
  return {program, DataFolderKind::Unwritable, perUser};
}

}  // namespace corvane

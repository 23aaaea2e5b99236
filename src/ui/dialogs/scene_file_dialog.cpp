// Scene file dialogs.
#include "ui/dialogs/scene_file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace corvane {

QStringList qtNameFilters(const QString& filter) {
  QStringList out;
  const QStringList parts = filter.split(QLatin1Char('|'));
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString description = parts.at(i).trimmed();
    const QString patterns = parts.at(i + 1).trimmed().replace(QLatin1Char(';'), QLatin1Char(' '));
    // A description that already names its patterns in brackets is a Qt filter as it stands.
    out.append(description.endsWith(QLatin1Char(')'))
                   ? description
                   : description + QStringLiteral(" (") + patterns + QLatin1Char(')'));
  }
  if (out.isEmpty() && !filter.trimmed().isEmpty()) out.append(filter.trimmed());
  return out;
}

void configureFileDialog(QFileDialog& dialog, const FileDialogRequest& request) {
  dialog.setWindowTitle(request.title);
  dialog.setObjectName(request.save ? QStringLiteral("SaveDialog") : QStringLiteral("OpenDialog"));
  dialog.setNameFilters(qtNameFilters(request.filter));
  dialog.setDefaultSuffix(request.defaultExtension);
  if (request.save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
  }
  if (!request.initialFolder.isEmpty() && QFileInfo(request.initialFolder).isDir())
    dialog.setDirectory(request.initialFolder);
  if (!request.fileName.isEmpty()) {
    // A name whose folder still exists opens there; otherwise only the name is offered.
    const QFileInfo offered(request.fileName);
    dialog.selectFile(offered.dir().exists() && offered.isAbsolute() ? request.fileName : offered.fileName());
  }
}

}  // namespace corvane

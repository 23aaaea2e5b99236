// Where Corvane keeps its settings file, "Scenes", "Presets" and "Reports": beside the program
// when that folder is writable (a portable copy, or files an older installation wrote there),
// otherwise in the per-user data folder, as an installed program in a system folder needs.
#pragma once

#include <QString>

namespace corvane {

enum class DataFolderKind {
  Program,     // the program folder is writable
  PerUser,     // the program folder is not; the per-user folder is used
  Unwritable,  // neither can be written; the program folder is kept, nothing will be saved
};

struct DataFolder {
  QString path;  // with a trailing separator
  DataFolderKind kind = DataFolderKind::Program;
  QString perUserPath;  // the per-user folder that was considered, for the messages
};

namespace data_folder_text {
// The event report line that follows the start banner once when the per-user folder is used.
inline const QString PerUserNote = QStringLiteral("***** Files in the per-user folder %1 *****");
inline const QString NoneWritable = QStringLiteral(
    "Neither the program folder %1 nor the per-user folder %2 can be written: the settings, "
    "scenes, quick presets and the event report will not be saved.");
}  // namespace data_folder_text

// True when a file can really be created in the folder. Permission bits alone say nothing for
// a privileged user or a read-only file system, so a probe file is created and removed.
bool isWritableFolder(const QString& folder);

// The program folder when it is writable; otherwise the per-user folder, created when
// missing; otherwise the program folder marked Unwritable.
DataFolder chooseDataFolder(const QString& programFolder, const QString& perUserFolder);

}  // namespace corvane

// Replacing a whole file in one step, so that a crash, a power cut or a full disk never leaves
// a half-written or empty file where the previous one was.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace corvane {

// Writes `bytes` into a temporary file beside `path`, flushes it to disk and renames it over
// `path`. Afterwards the file holds either all of `bytes` or exactly what it held before.
// A symbolic link at `path` is replaced by the new file, never written through: a link planted
// in the data folder cannot redirect a save to another file. `midWrite` (a fault seam for
// tests) runs after half of the content was written; returning false abandons the save there.
// Returns the reason of a failure, empty on success.
QString replaceFile(const QString& path, const QByteArray& bytes, const std::function<bool()>& midWrite = {});

}  // namespace corvane

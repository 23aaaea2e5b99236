// Whole-file replacement through a temporary file and a rename.
#include "core/file_replace.h"

#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace corvane {

namespace {

QString failed(QTemporaryFile& f, const QString& fallback) {
  const QString why = f.errorString();
  return why.isEmpty() || f.error() == QFileDevice::NoError ? fallback : why;
}

}  // namespace

QString replaceFile(const QString& path, const QByteArray& bytes, const std::function<bool()>& midWrite) {
  const QFileInfo target(path);
  // Beside the target, so that the rename stays on one file system; removed on any failure.
  QTemporaryFile f(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                   QStringLiteral(".XXXXXX"));
  if (!f.open()) return failed(f, QStringLiteral("cannot create a temporary file"));
  const qsizetype half = bytes.size() / 2;
  if (f.write(bytes.constData(), half) != half) return failed(f, QStringLiteral("write failed"));
  if (midWrite && !midWrite()) return QStringLiteral("write interrupted");
  if (f.write(bytes.constData() + half, bytes.size() - half) != bytes.size() - half)
    return failed(f, QStringLiteral("write failed"));
  // A small content waits in the buffer: a full disk only shows when it is written out.
  if (!f.flush()) return failed(f, QStringLiteral("write failed"));
#ifdef Q_OS_UNIX
  // A file system that cannot sync (EINVAL) still gets the file; a failing disk does not.
  if (::fsync(f.handle()) != 0 && errno != EINVAL && errno != ENOTSUP)
    return QStringLiteral("cannot flush the file to disk");
#endif
  // A file that is replaced keeps its permissions; a new one (or one that replaces a link)
  // gets those of an ordinary document.
  const QFileDevice::Permissions keep = target.exists() && !target.isSymLink()
                                            ? target.permissions()
                                            : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther;
  f.setPermissions(keep);
  f.close();
  if (f.error() != QFileDevice::NoError) return failed(f, QStringLiteral("write failed"));
  // The rename replaces whatever entry has the name, a symbolic link included, and never
  // follows it.
  std::error_code error;
  std::filesystem::rename(std::filesystem::path(f.fileName().toStdU16String()),
                          std::filesystem::path(path.toStdU16String()), error);
  if (error) return QString::fromStdString(error.message());
  f.setAutoRemove(false);
  return {};
}

}  // namespace corvane

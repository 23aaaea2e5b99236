// Disk access for scene and settings files, with whole-file replacement.
#include "persist/file_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace corvane {

bool DiskFileStore::exists(const QString& path) const { return QFileInfo(path).isFile(); }

std::optional<QByteArray> DiskFileStore::read(const QString& path, qint64 limit) const {
  QFile f(path);
  if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray bytes = f.read(limit);
  if (f.error() != QFileDevice::NoError) return std::nullopt;
  return bytes;
}

QString DiskFileStore::replace(const QString& path, const QByteArray& bytes) {
  QSaveFile f(path);
  f.setDirectWriteFallback(false);  // never write over the old file in place
  if (!f.open(QIODevice::WriteOnly)) return f.errorString();
  const qsizetype half = bytes.size() / 2;
  if (f.write(bytes.constData(), half) != half) {
    const QString why = f.errorString();
    f.cancelWriting();
    return why;
  }
  if (midWrite && !midWrite(path)) {
    f.cancelWriting();
    return QStringLiteral("write interrupted");
  }
  if (f.write(bytes.constData() + half, bytes.size() - half) != bytes.size() - half) {
    const QString why = f.errorString();
    f.cancelWriting();
    return why;
  }
  // The save file buffers small contents, and its commit() does not report a failure to
  // write that buffer out (a full disk): it then renames an empty file over the old one.
  // Flushing first makes the failure visible while the old file is still in place.
  if (!f.flush() || f.error() != QFileDevice::NoError) {
    const QString why = f.errorString();
    f.cancelWriting();
    return why.isEmpty() ? QStringLiteral("write failed") : why;
  }
  if (!f.commit()) return f.errorString().isEmpty() ? QStringLiteral("commit failed") : f.errorString();
  return {};
}

bool DiskFileStore::makeFolder(const QString& path) { return QDir().mkpath(path); }

ProfileDocument loadProfile(const FileStore& store, const QString& path, const ProfileLimits& limits) {
  // One byte more than the limit lets the parser notice that the file was cut.
  const auto bytes = store.read(path, limits.maxFileBytes + 1);
  if (!bytes) return {};
  return ProfileDocument::parse(*bytes, limits);
}

}  // namespace corvane

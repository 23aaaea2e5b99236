// Disk access for scene and settings files, with whole-file replacement.
#include "persist/file_store.h"

#include "core/file_replace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
  return replaceFile(path, bytes, [this, &path] { return !midWrite || midWrite(path); });
}

bool DiskFileStore::makeFolder(const QString& path) { return QDir().mkpath(path); }

ProfileDocument loadProfile(const FileStore& store, const QString& path, const ProfileLimits& limits) {
  // One byte more than the limit lets the parser notice that the file was cut.
  const auto bytes = store.read(path, limits.maxFileBytes + 1);
  if (!bytes) return {};
  return ProfileDocument::parse(*bytes, limits);
}

}  // namespace corvane

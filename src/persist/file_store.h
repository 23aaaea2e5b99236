// Where scene and settings files are read and written: the disk, or a stand-in in tests.
#pragma once

#include "persist/profile_file.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace corvane {

class FileStore {
 public:
  virtual ~FileStore() = default;
  // A regular file exists at the path.
  [[nodiscard]] virtual bool exists(const QString& path) const = 0;
  // At most `limit` bytes from the start; nothing when the file cannot be opened.
  [[nodiscard]] virtual std::optional<QByteArray> read(const QString& path, qint64 limit) const = 0;
  // Replaces the file in one step: afterwards it holds either all of `bytes` or exactly what
  // it held before. Returns the reason of a failure, empty on success.
  virtual QString replace(const QString& path, const QByteArray& bytes) = 0;
  // Creates the folder and its parents when missing; false when that fails.
  virtual bool makeFolder(const QString& path) = 0;
};

// Writes through a temporary file beside the target, flushed to disk and then renamed over
// it, so that a crash, a power cut or a full disk never leaves a half-written file.
class DiskFileStore final : public FileStore {
 public:
  [[nodiscard]] bool exists(const QString& path) const override;
  [[nodiscard]] std::optional<QByteArray> read(const QString& path, qint64 limit) const override;
  QString replace(const QString& path, const QByteArray& bytes) override;
  bool makeFolder(const QString& path) override;

  // Fault seam for tests: runs after half of the new content has gone into the temporary
  // file; returning false abandons the save at that point, as a failing disk would.
  std::function<bool(const QString& path)> midWrite;
};

// The file's sections, or an empty document when it is missing or unreadable.
ProfileDocument loadProfile(const FileStore& store, const QString& path, const ProfileLimits& limits = {});

}  // namespace corvane

// Files in memory behind the file store interface, for tests that write or read many of them
// without a folder on disk.
#pragma once

#include "persist/file_store.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace corvane::test {

class MemoryFileStore final : public FileStore {
 public:
  [[nodiscard]] bool exists(const QString& path) const override { return files.contains(path); }
  [[nodiscard]] std::optional<QByteArray> read(const QString& path, qint64 limit) const override {
    if (!files.contains(path)) return std::nullopt;
    return files.value(path).left(qsizetype(limit));
  }
  QString replace(const QString& path, const QByteArray& bytes) override {
    files.insert(path, bytes);
    return {};
  }
  bool makeFolder(const QString&) override { return true; }

  QHash<QString, QByteArray> files;
};

}  // namespace corvane::test

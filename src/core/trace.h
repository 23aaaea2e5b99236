// In-memory diagnostic trace of the link; never shown, never saved.
#pragma once

#include <QString>
#include <QStringList>

namespace corvane {

class DiagnosticTrace {
 public:
  void trace(const QString& line) { lines_.append(line); }
  void clear() { lines_.clear(); }
  [[nodiscard]] const QStringList& lines() const { return lines_; }

 private:
  QStringList lines_;
};

}  // namespace corvane

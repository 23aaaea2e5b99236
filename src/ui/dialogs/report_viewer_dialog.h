// The report viewer: the day's report file, read-only, in a fixed-pitch font.
#pragma once

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;

namespace corvane {

class ReportViewerForm final : public QDialog {
 public:
  explicit ReportViewerForm(QWidget* parent = nullptr);
  // The whole text; scrolled to its end when asked.
  void setLines(const QStringList& lines, bool scrollToEnd);
  // A line written while the viewer is shown.
  void appendLine(const QString& line);
  [[nodiscard]] QString text() const;

 private:
  QPlainTextEdit* text_;
};

}  // namespace corvane

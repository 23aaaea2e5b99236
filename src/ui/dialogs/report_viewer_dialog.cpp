// Report viewer: a read-only text box with a fixed-pitch font.
#include "ui/dialogs/report_viewer_dialog.h"

#include "report/event_report.h"
#include "ui/dialogs/dialog_buttons.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

namespace corvane {

// The text box is read-only and fills the dialog. setLines replaces its whole text, and appendLine
// adds lines at the end.
ReportViewerForm::ReportViewerForm(QWidget* parent) : QDialog(parent), text_(new QPlainTextEdit(this)) {
  setObjectName(QStringLiteral("U_Ver_Report"));
  setWindowTitle(ReportViewerLook::kTitle);
  text_->setObjectName(QStringLiteral("Memo_Report"));
  text_->setReadOnly(true);
  // With no wrapping, each report line stays on one row, and longer lines scroll sideways.
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Room for a full line: time stamp, prefix and a 100-character event text.
  text_->setMinimumSize(text_->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 90,
                        text_->fontMetrics().lineSpacing() * 20);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_, 1);
  layout->addWidget(okButton(this, QStringLiteral("Close")));
}

void ReportViewerForm::setLines(const QStringList& lines, bool scrollToEnd) {
  // An empty list clears the box; three lines give two newline separators.
  text_->setPlainText(lines.join(QLatin1Char('\n')));
  QScrollBar* bar = text_->verticalScrollBar();
  // This runs after setPlainText, so the scroll position applies to the new text: the last lines
  // when scrollToEnd is set, the first otherwise.
  bar->setValue(scrollToEnd ? bar->maximum() : bar->minimum());
}

// Adds the line as a new paragraph after the current text, without replacing it or moving the
// scroll bar here.
void ReportViewerForm::appendLine(const QString& line) { text_->appendPlainText(line); }

// Returns the whole content, with lines joined by newlines.
QString ReportViewerForm::text() const { return text_->toPlainText(); }

}  // namespace corvane

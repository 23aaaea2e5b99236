// The prompts of the service: report lines and safe answers.
#include "app/service_prompts.h"

namespace corvane {
namespace {

// One report line per prompt: the box's line breaks become spaces.
QString oneLine(QString text) {
  // simplified() also trims both ends and folds every run of whitespace into one space, so
  // "Keep\n\n the scene " is reported as "Keep the scene".
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return text.simplified();
}

}  // namespace

void ServicePrompts::setReport(Sink report) {
  report_ = std::move(report);
  if (!report_) return;
  // std::exchange empties pending_ before the lines go out, so each held line is reported once, in
  // the order it was said, and a later setReport finds nothing left to replay.
  for (const QString& l : std::exchange(pending_, {})) report_(l);
}

void ServicePrompts::line(const QString& text) {
  if (report_) {
    report_(text);
  } else {
    // Held until setReport installs a report.
    pending_ << text;
  }
}

void ServicePrompts::showMessage(const QString& text) {
  line(service_text::Message.arg(oneLine(text)));
  // The notice hears the text with its line breaks, not the folded report line.
  if (notice_) notice_(text);
}

int ServicePrompts::ask(const QString& title, const QString& text, const QStringList& buttons) {
  if (buttons.isEmpty()) return 0;
  // The last button's index: with three buttons the answer is 2. An empty list returns 0 and
  // writes no line.
  const int safe = int(buttons.size()) - 1;
  line(service_text::Answered.arg(oneLine(title), oneLine(text),
                                  QString(buttons.at(safe)).remove(QLatin1Char('&'))));
  return safe;
}

std::optional<QString> ServicePrompts::askFileName(const FileDialogRequest& request) {
  line(service_text::NoFileDialog.arg(oneLine(request.title)));
  // No dialog is shown; the caller sees the same empty result as a cancel.
  return std::nullopt;
}

std::optional<QString> ServicePrompts::askPassword(const PasswordPromptRequest& request) {
  line(service_text::NoPasswordPrompt.arg(oneLine(request.title)));
  return std::nullopt;
}

}  // namespace corvane

// The prompts of the service, where nobody sits at the screen: a message becomes a line of the
// event report and of the journal, a question takes its safe answer and says so, and the file
// and password dialogs are never reached (sign-in at the web page protects the service).
#pragma once

#include "core/prompts.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace corvane {

namespace service_text {
inline const QString Message = QStringLiteral("Message: %1");
inline const QString Answered =
    QStringLiteral("Question \"%1\": %2 -> \"%3\", the safe answer (no operator)");
inline const QString NoFileDialog =
    QStringLiteral("File dialog \"%1\" not available in the service: cancelled");
inline const QString NoPasswordPrompt =
    QStringLiteral("Password prompt \"%1\" not available in the service: cancelled");
}  // namespace service_text

class ServicePrompts final : public Prompts {
 public:
  using Sink = std::function<void(const QString&)>;

  // The event report (which passes its lines on to the journal), once the core exists: lines
  // said before it are written then.
  void setReport(Sink report);
  // Hears every message as the operator would have read it (the web page's notices).
  void setNotice(Sink notice) { notice_ = std::move(notice); }

  void showMessage(const QString& text) override;
  // The last button: every question asks before something is given up or switched off, and
  // the last answer is the one that keeps it.
  int ask(const QString& title, const QString& text, const QStringList& buttons) override;
  std::optional<QString> askFileName(const FileDialogRequest& request) override;
  std::optional<QString> askPassword(const PasswordPromptRequest& request) override;

 private:
  void line(const QString& text);

  Sink report_;
  Sink notice_;
  QStringList pending_;  // said before the report existed
};

}  // namespace corvane

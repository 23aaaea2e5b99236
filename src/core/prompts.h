// Message boxes and questions to the operator, behind an interface (scripted in tests).
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

// An open or save file dialog, as data.
struct FileDialogRequest {
  QString title;
  QString filter;
  QString defaultExtension;
  QString initialFolder;
  QString fileName;   // offered at opening
  bool save = false;  // save: asks before overwriting; open: the file and its folder must exist
};

// A password entry dialog: title, label, one field of at most 8 characters shown as '*'.
struct PasswordPromptRequest {
  QString title;
  QString label;
};

class Prompts {
 public:
  virtual ~Prompts() = default;
  // A message box with an OK button.
  virtual void showMessage(const QString& text) = 0;
  // A question; returns the index of the chosen button. The first button is the action, the
  // last one the safe answer: every question here asks before something is given up (scene
  // data, an amplifier), so Enter, Escape and the close box all give the last one.
  virtual int ask(const QString& title, const QString& text, const QStringList& buttons) = 0;
  // The chosen path, or nothing when cancelled.
  virtual std::optional<QString> askFileName(const FileDialogRequest& request) {
    Q_UNUSED(request);
    return std::nullopt;
  }
  // The entry, or nothing when cancelled.
  virtual std::optional<QString> askPassword(const PasswordPromptRequest& request) {
    Q_UNUSED(request);
    return std::nullopt;
  }
  // True while a modal question, message or dialog is open: the action that opened it is
  // suspended until the operator answers.
  [[nodiscard]] virtual bool modalOpen() const { return false; }
};

namespace confirm_text {
inline const QString Title = QStringLiteral("Confirm");
inline const QString Question =
    QStringLiteral("The current scene data will be lost.\nDo you want to continue?");
inline const QString Yes = QStringLiteral("Yes");
inline const QString Cancel = QStringLiteral("Cancel");
}  // namespace confirm_text

// The "Confirm" question before the scene on screen is given up (a scan, closing the
// program); true on "Yes".
inline bool confirmSceneLoss(Prompts& prompts) {
  return prompts.ask(confirm_text::Title, confirm_text::Question,
                     {confirm_text::Yes, confirm_text::Cancel}) == 0;
}

}  // namespace corvane

// Prompts as modal dialogs: message boxes with the fixed texts, questions, the scene file
// dialogs and the password prompts.
#pragma once

#include "core/prompts.h"

#include <QMessageBox>
#include <QWidget>

#include <functional>
#include <memory>

namespace corvane {

// The message box of a fixed text: titled with the application's name, one "OK" button.
std::unique_ptr<QMessageBox> messageBox(const QString& text, QWidget* parent);
// A question with the buttons in the order given: the last one, the safe answer, is the
// default (Enter) and also answers Escape and the close box.
std::unique_ptr<QMessageBox> questionBox(const QString& title, const QString& text,
                                         const QStringList& buttons, QWidget* parent);

class MessagePrompts final : public Prompts {
 public:
  explicit MessagePrompts(QWidget* parent = nullptr) : parent_(parent) {}
  void setParent(QWidget* parent) { parent_ = parent; }
  [[nodiscard]] QWidget* parent() const { return parent_; }
  // From now on messages go to `sink` instead of a box, and questions get their last answer:
  // a stop from outside must not wait for an operator who may be gone.
  void divertMessages(std::function<void(const QString&)> sink) { divert_ = std::move(sink); }
  // A message box titled with the application's name and an "OK" button.
  void showMessage(const QString& text) override;
  // The last button, the safe answer, is the default (Enter) and answers Escape and the close
  // box.
  int ask(const QString& title, const QString& text, const QStringList& buttons) override;
  std::optional<QString> askFileName(const FileDialogRequest& request) override;
  std::optional<QString> askPassword(const PasswordPromptRequest& request) override;
  // Any modal window of the application counts, the dialogs of the window included.
  [[nodiscard]] bool modalOpen() const override;

 private:
  QWidget* parent_;
  std::function<void(const QString&)> divert_;
};

}  // namespace corvane

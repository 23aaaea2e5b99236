// Prompts as modal dialogs.
#include "ui/message_prompts.h"

#include "ui/dialogs/password_prompt_dialog.h"
#include "ui/dialogs/scene_file_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace corvane {
namespace {

// The index of a question's button in the list it was made from.
constexpr const char* kAnswer = "answer";

}  // namespace

std::unique_ptr<QMessageBox> messageBox(const QString& text, QWidget* parent) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::Information, QApplication::applicationName(), text,
                                           QMessageBox::Ok, parent);
  box->setObjectName(QStringLiteral("MessageBox"));
  box->button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
  box->button(QMessageBox::Ok)->setObjectName(QStringLiteral("Button_OK"));
  return box;
}

std::unique_ptr<QMessageBox> questionBox(const QString& title, const QString& text,
                                         const QStringList& buttons, QWidget* parent) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
  box->setObjectName(QStringLiteral("Question"));
  QPushButton* last = nullptr;
  for (qsizetype i = 0; i < buttons.size(); ++i) {
    // Accept roles for all but a last one of several, so that no platform reorders them.
    const bool escape = i + 1 == buttons.size() && i > 0;
    QPushButton* b =
        box->addButton(buttons.at(i), escape ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
    b->setObjectName(QStringLiteral("Button_") + QString(buttons.at(i)).remove(QLatin1Char('&')));
    b->setProperty(kAnswer, int(i));
    last = b;
  }
  // A stray Enter must not give anything up: the safe answer is the default.
  if (last != nullptr) {
    box->setDefaultButton(last);
    box->setEscapeButton(last);
  }
  return box;
}

void MessagePrompts::showMessage(const QString& text) {
  if (divert_) {
    divert_(text);
    return;
  }
  messageBox(text, parent_)->exec();
}

int MessagePrompts::ask(const QString& title, const QString& text, const QStringList& buttons) {
  if (buttons.isEmpty()) return 0;
  if (divert_) return int(buttons.size()) - 1;
  const std::unique_ptr<QMessageBox> box = questionBox(title, text, buttons, parent_);
  box->exec();
  // Closed without a button (never, with an escape button): the last answer.
  const QAbstractButton* clicked = box->clickedButton();
  return clicked != nullptr ? clicked->property(kAnswer).toInt() : int(buttons.size()) - 1;
}

std::optional<QString> MessagePrompts::askFileName(const FileDialogRequest& request) {
  QFileDialog dialog(parent_);
  configureFileDialog(dialog, request);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

bool MessagePrompts::modalOpen() const { return QApplication::activeModalWidget() != nullptr; }

std::optional<QString> MessagePrompts::askPassword(const PasswordPromptRequest& request) {
  PasswordPromptForm prompt(request, parent_);
  if (prompt.exec() != QDialog::Accepted) return std::nullopt;
  return prompt.entry();
}

}  // namespace corvane

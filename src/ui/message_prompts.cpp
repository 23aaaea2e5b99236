// Prompts as modal message boxes and the password entry dialog.
#include "ui/message_prompts.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace corvane {

void MessagePrompts::showMessage(const QString& text) {
  QMessageBox::information(parent_, QApplication::applicationName(), text);
}

int MessagePrompts::ask(const QString& title, const QString& text, const QStringList& buttons) {
  QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent_);
  QList<QAbstractButton*> added;
  for (const auto& b : buttons) added.append(box.addButton(b, QMessageBox::AcceptRole));
  box.exec();
  const auto index = added.indexOf(box.clickedButton());
  return index < 0 ? int(buttons.size()) - 1 : int(index);
}

std::optional<QString> MessagePrompts::askPassword(const PasswordPromptSpec& request) {
  QInputDialog dialog(parent_);
  dialog.setObjectName(QStringLiteral("U_Password"));
  dialog.setWindowTitle(request.title);
  dialog.setLabelText(request.label);
  dialog.setTextEchoMode(QLineEdit::Password);
  dialog.setOkButtonText(QStringLiteral("OK"));
  dialog.setCancelButtonText(QStringLiteral("Cancel"));
  // Passwords hold at most eight characters.
  if (auto* field = dialog.findChild<QLineEdit*>()) field->setMaxLength(8);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue();
}

}  // namespace corvane

// Prompts as modal message boxes.
#include "ui/message_prompts.h"

#include <QApplication>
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

}  // namespace corvane

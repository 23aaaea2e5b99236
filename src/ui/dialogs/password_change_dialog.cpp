// A password change dialog. Enter in the confirmation field acts as "OK"; in the first two
// fields it moves on to the next one.
#include "ui/dialogs/password_change_dialog.h"

#include "ui/dialogs/dialog_buttons.h"
#include "ui/dialogs/password_prompt_dialog.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

PasswordChangeForm::PasswordChangeForm(const PasswordChangeTexts& texts, Submit submit,
                                       ShowMessage showMessage, QWidget* parent)
    : QDialog(parent),
      submit_(std::move(submit)),
      showMessage_(std::move(showMessage)),
      current_(passwordField(this, QStringLiteral("Edit_Current"))),
      fresh_(passwordField(this, QStringLiteral("Edit_New"))),
      confirm_(passwordField(this, QStringLiteral("Edit_Confirm"))) {
  setObjectName(QStringLiteral("U_Config_Password"));
  setWindowTitle(texts.title);
  auto* form = new QFormLayout;
  auto addRow = [&](const QString& text, const QString& name, QLineEdit* field) {
    auto* label = new QLabel(text, this);
    label->setObjectName(name);
    label->setBuddy(field);
    form->addRow(label, field);
  };
  addRow(texts.currentLabel, QStringLiteral("Label_Current"), current_);
  addRow(texts.newLabel, QStringLiteral("Label_New"), fresh_);
  addRow(texts.confirmLabel, QStringLiteral("Label_Confirm"), confirm_);

  QDialogButtonBox* buttons = okCancelButtons(this);
  // "OK" checks first; only an accepted change closes the dialog.
  disconnect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::accepted, this, &PasswordChangeForm::submitEntries);
  connect(current_, &QLineEdit::returnPressed, fresh_, [this] { fresh_->setFocus(Qt::TabFocusReason); });
  connect(fresh_, &QLineEdit::returnPressed, confirm_, [this] { confirm_->setFocus(Qt::TabFocusReason); });
  connect(confirm_, &QLineEdit::returnPressed, this, &PasswordChangeForm::submitEntries);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  current_->setFocus();
}

void PasswordChangeForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The button box makes "OK" the default when it is shown; Enter is handled per field.
  clearDefaultButton();
}

void PasswordChangeForm::clearDefaultButton() {
  for (QPushButton* push : findChildren<QPushButton*>()) {
    push->setDefault(false);
    push->setAutoDefault(false);
  }
}

void PasswordChangeForm::submitEntries() {
  const AccessControl::ChangeOutcome outcome =
      submit_ ? submit_(current_->text(), fresh_->text(), confirm_->text()) : AccessControl::ChangeOutcome{};
  if (outcome.accepted) {
    accept();
    return;
  }
  if (!outcome.message.isEmpty() && showMessage_) showMessage_(outcome.message);
}

}  // namespace corvane

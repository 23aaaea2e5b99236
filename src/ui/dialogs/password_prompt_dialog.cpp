// A password prompt: "Enter Password:", one entry field, "OK" and "Cancel".
#include "ui/dialogs/password_prompt_dialog.h"

#include "access/password.h"
#include "ui/dialogs/dialog_buttons.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace corvane {

// The prompt's entry field and the three fields of PasswordChangeForm are all built here, so they
// share the same length limit, masking and width.
QLineEdit* passwordField(QWidget* parent, const QString& name) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(name);
  field->setMaxLength(kPasswordLength);
  field->setEchoMode(QLineEdit::Password);
  // Every style shows '*' for each character typed, not its own mask symbol.
  field->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
  // The width is room for kPasswordLength wide characters plus four more as margin.
  field->setMinimumWidth(field->fontMetrics().horizontalAdvance(QLatin1Char('W')) * (kPasswordLength + 4));
  return field;
}

PasswordPromptForm::PasswordPromptForm(const PasswordPromptRequest& request, QWidget* parent)
    : QDialog(parent), entry_(passwordField(this, QStringLiteral("Edit_Password"))) {
  setObjectName(QStringLiteral("U_Password"));
  setWindowTitle(request.title);
  // ApplicationModal blocks input to every window of the program while the prompt is shown, not
  // only to the parent.
  setWindowModality(Qt::ApplicationModal);
  auto* label = new QLabel(request.label, this);
  label->setObjectName(QStringLiteral("Label_Password"));
  label->setBuddy(entry_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(entry_);
  layout->addWidget(okCancelButtons(this));
  layout->setSizeConstraint(QLayout::SetFixedSize);
  entry_->setFocus();
}

// Returns the text exactly as typed, untrimmed, and reads it again on each call.
QString PasswordPromptForm::entry() const { return entry_->text(); }

}  // namespace corvane

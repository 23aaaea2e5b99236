// The password prompts: "Password " (start-up, mode change) and "Password" (leaving Locked Mode).
#pragma once

#include "core/prompts.h"

#include <QDialog>

class QLineEdit;

namespace corvane {

// An entry field of at most 8 characters shown as '*'.
QLineEdit* passwordField(QWidget* parent, const QString& name);

class PasswordPromptForm final : public QDialog {
 public:
  explicit PasswordPromptForm(const PasswordPromptRequest& request, QWidget* parent = nullptr);
  [[nodiscard]] QString entry() const;

 private:
  QLineEdit* entry_;
};

}  // namespace corvane

// "Manager Password Config" / "User Password Config": current, new and confirmed password.
#pragma once

#include "access/access_control.h"

#include <QDialog>

#include <functional>

class QLineEdit;

namespace corvane {

class PasswordChangeForm final : public QDialog {
 public:
  using Submit = std::function<AccessControl::ChangeOutcome(const QString& current, const QString& fresh,
                                                            const QString& confirm)>;
  using ShowMessage = std::function<void(const QString&)>;
  // "OK" hands the three entries to `submit`; a refusal is shown and the dialog stays open.
  PasswordChangeForm(const PasswordChangeTexts& texts, Submit submit, ShowMessage showMessage,
                     QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void submitEntries();
  void clearDefaultButton();

  Submit submit_;
  ShowMessage showMessage_;
  QLineEdit* current_;
  QLineEdit* fresh_;
  QLineEdit* confirm_;
};

}  // namespace corvane

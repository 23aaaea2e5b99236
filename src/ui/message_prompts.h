// Prompts as modal message boxes and the password entry dialog.
#pragma once

#include "core/prompts.h"

#include <QWidget>

namespace corvane {

class MessagePrompts final : public Prompts {
 public:
  explicit MessagePrompts(QWidget* parent = nullptr) : parent_(parent) {}
  void setParent(QWidget* parent) { parent_ = parent; }
  void showMessage(const QString& text) override;
  int ask(const QString& title, const QString& text, const QStringList& buttons) override;
  std::optional<QString> askPassword(const PasswordPromptSpec& request) override;

 private:
  QWidget* parent_;
};

}  // namespace corvane

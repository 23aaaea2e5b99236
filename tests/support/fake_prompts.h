// Prompts that record every message and answer questions from a script.
#pragma once

#include "core/prompts.h"

#include <QList>
#include <QStringList>

namespace corvane::test {

class FakePrompts final : public Prompts {
 public:
  void showMessage(const QString& text) override { messages.append(text); }
  int ask(const QString& title, const QString& text, const QStringList& buttons) override {
    questions.append(title + QStringLiteral(": ") + text);
    Q_UNUSED(buttons);
    return answers.isEmpty() ? 0 : answers.takeFirst();
  }

  std::optional<QString> askFileName(const FileDialogRequest& request) override {
    fileDialogs.append(request);
    return fileAnswers.isEmpty() ? std::nullopt : fileAnswers.takeFirst();
  }
  std::optional<QString> askPassword(const PasswordPromptRequest& request) override {
    passwordPrompts.append(request);
    return passwordAnswers.isEmpty() ? std::nullopt : passwordAnswers.takeFirst();
  }

  QStringList messages;
  QStringList questions;
  QList<int> answers;  // button indices, used in order; 0 when the script runs out
  QList<FileDialogRequest> fileDialogs;
  QList<std::optional<QString>> fileAnswers;  // paths, nothing = cancel; cancel when run out
  QList<PasswordPromptRequest> passwordPrompts;
  QList<std::optional<QString>> passwordAnswers;  // entries, nothing = cancel
};

}  // namespace corvane::test

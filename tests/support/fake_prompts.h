// Prompts that record every message and answer questions from a script.
#pragma once

#include "core/prompts.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace corvane::test {

class FakePrompts final : public Prompts {
 public:
  void showMessage(const QString& text) override {
    messages.append(text);
    whileOpen();
  }
  int ask(const QString& title, const QString& text, const QStringList& buttons) override {
    questions.append(title + QStringLiteral(": ") + text);
    Q_UNUSED(buttons);
    whileOpen();
    return answers.isEmpty() ? 0 : answers.takeFirst();
  }
  [[nodiscard]] bool modalOpen() const override { return open > 0; }

  std::optional<QString> askFileName(const FileDialogRequest& request) override {
    fileDialogs.append(request);
    return fileAnswers.isEmpty() ? std::nullopt : fileAnswers.takeFirst();
  }
  std::optional<QString> askPassword(const PasswordPromptRequest& request) override {
    passwordPrompts.append(request);
    return passwordAnswers.isEmpty() ? std::nullopt : passwordAnswers.takeFirst();
  }

  // Runs while a message or question is open, as the events of a modal box's loop would.
  std::function<void()> onOpen;
  int open = 0;  // messages and questions open now

  QStringList messages;
  QStringList questions;
  QList<int> answers;  // button indices, used in order; 0 when the script runs out
  QList<FileDialogRequest> fileDialogs;
  QList<std::optional<QString>> fileAnswers;  // paths, nothing = cancel; cancel when run out
  QList<PasswordPromptRequest> passwordPrompts;
  QList<std::optional<QString>> passwordAnswers;  // entries, nothing = cancel

 private:
  void whileOpen() {
    if (!onOpen) return;
    ++open;
    onOpen();
    --open;
  }
};

}  // namespace corvane::test

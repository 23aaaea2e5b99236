// Message boxes and questions to the operator, behind an interface (scripted in tests).
#pragma once

#include <QString>
#include <QStringList>

namespace corvane {

class Prompts {
 public:
  virtual ~Prompts() = default;
  // A message box with an OK button.
  virtual void showMessage(const QString& text) = 0;
  // A question; returns the index of the chosen button.
  virtual int ask(const QString& title, const QString& text, const QStringList& buttons) = 0;
};

}  // namespace corvane

// What the tool asks the operator: confirmations, messages and the address dialog. Modal
// dialogs in the program, scripted answers in tests.
#pragma once

#include "link/net/subnet_check.h"

#include <QString>

#include <optional>

namespace corvane::config {

class ToolPrompts {
 public:
  virtual ~ToolPrompts() = default;
  // The "Confirm" dialog with its two lines; true on "Yes".
  virtual bool confirm(const QString& line1, const QString& line2) = 0;
  // A message box with one text.
  virtual void message(const QString& text) = 0;
  // The "Change IP Address" dialog showing `octets`; the four values on "OK", none on "Cancel".
  virtual std::optional<Octets> editAddress(const Octets& octets) = 0;
};

}  // namespace corvane::config

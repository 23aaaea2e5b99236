// The serial field check.
#include "link/net/serial_field.h"

#include "link/frames/frames.h"

namespace corvane {

bool isValidSerialField(const QString& field) {
  using namespace serial_field;
  if (field.size() != frames::kSerialFieldLength) return false;
  for (int i = 0; i < frames::kSerialFieldLength; ++i) {
    const QChar c = field.at(i);
    // Blanks are allowed in the digit places too, so "1234    5678    " passes, and so do sixteen
    // blanks, while a digit at index 4 fails.
    if (isDigitPlace(i) ? !isDigitOrBlank(c) : !isBlank(c)) return false;
  }
  return true;
}

}  // namespace corvane

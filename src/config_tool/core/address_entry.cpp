// The rules of the four-field address entry.
#include "config_tool/core/address_entry.h"

namespace corvane::config {

// Field 3 is the last of the four, so "forward" from it means "OK", and a keypad point there stays
// put. Example: with two digits already in field 1, the third keypad digit types itself (length
// 2); a fourth (length 3) moves to field 2 untyped.
EntryMove entryMove(int field, EntryKey key, int length) {
  const EntryMove forward = field >= 3 ? EntryMove::ToOk : EntryMove::Next;
  switch (key) {
    case EntryKey::Enter:
    case EntryKey::Right:
      return forward;
    case EntryKey::KeypadPoint:
      return field >= 3 ? EntryMove::Stay : EntryMove::Next;
    case EntryKey::KeypadDigit:
      return length >= 3 ? forward : EntryMove::Stay;
    case EntryKey::Left:
      return field >= 1 ? EntryMove::Previous : EntryMove::Stay;
    case EntryKey::Other:
      break;
  }
  return EntryMove::Stay;
}

bool octetTextAcceptable(const QString& text) { return text.isEmpty() || octetTextComplete(text); }

// Only ASCII digits count, at most three of them, so toInt cannot overflow: "256" fails on its
// value, "1a" and "" on their characters or length.
bool octetTextComplete(const QString& text) {
  if (text.isEmpty() || text.size() > 3) return false;
  for (QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  }
  return text.toInt() <= 255;
}

}  // namespace corvane::config

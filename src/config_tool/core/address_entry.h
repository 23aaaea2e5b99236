// The rules of the four-field address entry: which keys move the focus, and what a field
// may hold.
#pragma once

#include <QString>

namespace corvane::config {

enum class EntryKey { Enter, Right, Left, KeypadPoint, KeypadDigit, Other };

enum class EntryMove {
  Stay,      // the field handles the key itself
  Next,      // focus to the next field
  Previous,  // focus to the previous field
  ToOk,      // focus to "OK"
};

// What `key` does in field `field` (0 to 3) that holds `length` characters. A keypad digit on
// a full field moves on without being typed.
EntryMove entryMove(int field, EntryKey key, int length);

// While typing: empty, or a whole number 0 to 255 of at most three digits.
bool octetTextAcceptable(const QString& text);
// To confirm: a whole number 0 to 255.
bool octetTextComplete(const QString& text);

}  // namespace corvane::config

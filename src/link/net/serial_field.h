// The serial field an amplifier reports: 16 characters, digits or blanks in characters 1-4
// and 9-12, blanks elsewhere. Checked by Corvane and by the address configuration tool.
#pragma once

#include <QChar>
#include <QString>

namespace corvane {

namespace serial_field {
inline bool isBlank(QChar c) { return c == QLatin1Char(' '); }
inline bool isDigitOrBlank(QChar c) { return isBlank(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')); }
// Characters 1-4 and 9-12 (0-based 0-3 and 8-11) carry digits.
inline bool isDigitPlace(int i) { return (i >= 0 && i <= 3) || (i >= 8 && i <= 11); }
}  // namespace serial_field

// Characters 1-4 and 9-12 digits or blanks, characters 5-8 and 13-16 blanks.
bool isValidSerialField(const QString& field);

}  // namespace corvane

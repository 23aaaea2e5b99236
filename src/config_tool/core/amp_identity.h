// What the tool reads from an amplifier's answers: the MAC text of a discovery answer, and the
// model and serial number the serial field encodes.
#pragma once

#include <QByteArray>
#include <QString>

namespace corvane::config {

// A blank followed by the answer's characters from the second up to the first "/"; an answer
// without "/" gives an empty text.
QString macTextOf(const QByteArray& answer);

// Model index from characters 12 and 9 (in that order); 0 unless both are digits.
int modelIndexOf(const QByteArray& field);
// "KRMT 2.2" ... "V3604" for indices 1 to 10; empty for any other.
QString modelName(int index);
QString serialPrefix(int index);
// The prefix followed by characters 1 to 4.
QString serialText(const QByteArray& field);

}  // namespace corvane::config

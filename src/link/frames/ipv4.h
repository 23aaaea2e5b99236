// IPv4 addresses as the files and the operator write them: four decimal numbers and dots.
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace corvane {

// Four numbers 0..255 of one to three decimal digits, separated by dots; blanks around the
// whole text are allowed. Leading zeros are decimal ("010" is ten), never octal, so that
// the address checked is the address sent to. Anything else gives nothing.
std::optional<quint32> parseDottedQuad(QStringView text);
// The one written form: "10.77.1.1".
QString dottedQuad(quint32 address);
// The written form of a text that parses, else nothing.
std::optional<QString> canonicalDottedQuad(QStringView text);

}  // namespace corvane

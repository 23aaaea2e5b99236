// The single reader of dotted IPv4 texts.
#include "link/frames/ipv4.h"

namespace corvane {

std::optional<quint32> parseDottedQuad(QStringView text) {
  text = text.trimmed();
  quint32 out = 0;
  int octets = 0;
  qsizetype i = 0;
  while (octets < 4) {
    int value = 0;
    int digits = 0;
    while (i < text.size() && digits < 4 && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) {
      value = value * 10 + (text[i].unicode() - u'0');
      ++digits;
      ++i;
    }
    if (digits == 0 || digits > 3 || value > 255) return std::nullopt;
    out = (out << 8) | quint32(value);
    ++octets;
    if (octets < 4) {
      if (i >= text.size() || text[i] != QLatin1Char('.')) return std::nullopt;
      ++i;
    }
  }
  if (i != text.size()) return std::nullopt;
  return out;
}

QString dottedQuad(quint32 a) {
  return QStringLiteral("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 0xFF).arg((a >> 8) & 0xFF).arg(a & 0xFF);
}

std::optional<QString> canonicalDottedQuad(QStringView text) {
  const auto a = parseDottedQuad(text);
  if (!a) return std::nullopt;
  return dottedQuad(*a);
}

}  // namespace corvane

// The single reader of dotted IPv4 texts.
#include "link/frames/ipv4.h"

#include <array>

namespace corvane {

std::optional<quint32> parseDottedQuad(QStringView text) {
  text = text.trimmed();
  quint32 out = 0;
  int octets = 0;
  qsizetype i = 0;
  while (octets < 4) {
    int value = 0;
    int digits = 0;
    // The digit loop stops at four digits, so a four-digit octet such as "0010" is still read
    // whole and then rejected. Up to three digits with leading zeros, such as "010", are accepted.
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
  // Any trailing text after the fourth octet makes the parse fail.
  if (i != text.size()) return std::nullopt;
  return out;
}

QString dottedQuad(quint32 a) {
  // Written into one buffer: four chained arg() calls made eight strings for one address.
  std::array<char, 16> text{};
  char* out = text.data();
  for (int shift = 24; shift >= 0; shift -= 8) {
    const unsigned octet = (a >> shift) & 0xFFU;
    if (octet >= 100) *out++ = char('0' + octet / 100);
    if (octet >= 10) *out++ = char('0' + octet / 10 % 10);
    *out++ = char('0' + octet % 10);
    if (shift > 0) *out++ = '.';
  }
  return QString::fromLatin1(text.data(), out - text.data());
}

std::optional<QString> canonicalDottedQuad(QStringView text) {
  const auto a = parseDottedQuad(text);
  if (!a) return std::nullopt;
  return dottedQuad(*a);
}

}  // namespace corvane

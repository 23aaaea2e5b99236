// What the tool reads from an amplifier's answers.
#include "config_tool/core/amp_identity.h"

#include <array>

namespace corvane::config {

namespace {

struct ModelEntry {
  const char* name;
  const char* prefix;
};

constexpr std::array<ModelEntry, 10> kModels{{
    {"KRMT 2.2", "22T"},
    {"KRMT 3.9", "39T"},
    {"KRMT 5.1", "51T"},
    {"KRMT 6.8", "68T"},
    {"V1200", "12V"},
    {"V1800", "18V"},
    {"V2700", "27V"},
    {"V3600", "36V"},
    {"V2704", "24V"},
    {"V3604", "34V"},
}};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Character n counted from 1; a short field reads as blanks.
char at(const QByteArray& f, int n) { return n <= f.size() ? f.at(n - 1) : ' '; }

}  // namespace

QString macTextOf(const QByteArray& answer) {
  const qsizetype slash = answer.indexOf('/');
  if (slash < 0) return {};
  return QLatin1Char(' ') + QString::fromLatin1(answer.mid(1, qMax<qsizetype>(0, slash - 1)));
}

int modelIndexOf(const QByteArray& field) {
  // Characters 10 and 11 carry other data (the mains region) and may be blank.
  const char tens = at(field, 12);
  const char ones = at(field, 9);
  if (!isDigit(tens) || !isDigit(ones)) return 0;
  return (tens - '0') * 10 + (ones - '0');
}

QString modelName(int index) {
  if (index < 1 || index > int(kModels.size())) return {};
  return QString::fromLatin1(kModels.at(std::size_t(index - 1)).name);
}

QString serialPrefix(int index) {
  if (index < 1 || index > int(kModels.size())) return {};
  return QString::fromLatin1(kModels.at(std::size_t(index - 1)).prefix);
}

QString serialText(const QByteArray& field) {
  return serialPrefix(modelIndexOf(field)) + QString::fromLatin1(field.left(4));
}

}  // namespace corvane::config

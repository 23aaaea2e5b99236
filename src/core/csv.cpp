// Comma-separated values: quoting and inert free text.
#include "core/csv.h"

#include "core/file_replace.h"

namespace corvane::csv {

QString field(const QString& value) {
  // Quoting is needed for a separator, a quote, a line break, or a leading or trailing blank; the
  // isEmpty guard keeps front() and back() off an empty value, which stays unquoted.
  const bool quote = value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('"')) ||
                     value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')) ||
                     (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
  if (!quote) return value;
  QString out = value;
  // Inner quotes are doubled before the wrapping: say "hi" becomes "say ""hi""".
  out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + out + QLatin1Char('"');
}

QString row(const QStringList& fields) {
  QString out;
  for (qsizetype i = 0; i < fields.size(); ++i) {
    if (i > 0) out += QLatin1Char(',');
    out += field(fields.at(i));
  }
  // Every row ends in CR LF, so an empty list gives just the line end.
  return out + QStringLiteral("\r\n");
}

QString inertText(const QString& value) {
  QString out = value;
  for (QChar& c : out) {
    const char16_t u = c.unicode();
    // Tab survives here; other C0 controls and DEL become U+FFFD.
    if ((u < 0x20 && u != u'\t') || u == 0x7F) c = QChar(QChar::ReplacementCharacter);
  }
  if (!out.isEmpty()) {
    const QChar first = out.front();
    // A leading tab also gets the apostrophe, and "-5" becomes "'-5".
    if (first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-') ||
        first == QLatin1Char('@') || first == QLatin1Char('\t')) {
      out.prepend(QLatin1Char('\''));
    }
  }
  return out;
}

QString writeFile(const QString& path, const QString& text) {
  const QString failure = replaceFile(path, QByteArray("\xEF\xBB\xBF") + text.toUtf8());
  if (failure.isEmpty()) return {};
  return QStringLiteral("Unable to write ") + path + QStringLiteral(": ") + failure;
}

}  // namespace corvane::csv

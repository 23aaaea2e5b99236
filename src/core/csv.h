// Comma-separated values as spreadsheets and Python's csv module read them: fields quoted
// where needed, rows ending in CR LF.
#pragma once

#include <QString>
#include <QStringList>

namespace corvane::csv {

// The field, quoted (with inner quotes doubled) when it holds a comma, a quote, a line break
// or leading or trailing blanks.
[[nodiscard]] QString field(const QString& value);
// The fields joined by commas, with the row end.
[[nodiscard]] QString row(const QStringList& fields);
// Free text from outside (names, report lines): control characters become U+FFFD and a text
// that a spreadsheet would run as a formula (starting with =, +, -, @) gets a leading
// apostrophe, so opening the file runs nothing.
[[nodiscard]] QString inertText(const QString& value);

// Writes `text` to `path` as UTF-8 with a byte-order mark (spreadsheets then read non-ASCII
// names right), replacing the file only when everything was written. An error text, or empty.
[[nodiscard]] QString writeFile(const QString& path, const QString& text);

}  // namespace corvane::csv

// Event export: the daily report files of a date range as CSV rows (date, time, zone,
// amplifier, channel, class, text). A line that does not parse is kept with its raw text.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

namespace corvane {

namespace event_class {
inline const QString Fault = QStringLiteral("fault");
inline const QString Warning = QStringLiteral("warning");
inline const QString OperatorAction = QStringLiteral("operator action");
inline const QString Information = QStringLiteral("information");
}  // namespace event_class

struct ReportRow {
  QDate date;
  QString time;  // HH:mm:ss as written; empty when the line has no time stamp
  QString zone;
  QString amplifier;
  QString channel;
  QString eventClass;
  QString text;
  bool parsed = true;
  bool operator==(const ReportRow&) const = default;
};

// The class of an event text (the part after " ---> ", or a banner).
[[nodiscard]] QString eventClassOf(const QString& eventText);
// One line of a report file without its line end. Lines of files written as UTF-8 and of older
// files in the 8-bit Windows encoding are both read.
[[nodiscard]] ReportRow parseReportLine(const QByteArray& line, QDate date);
// Every line of one report file's bytes; a run that passed midnight keeps writing to the file
// of its start date, so a time stamp far below the previous one moves to the next day.
[[nodiscard]] QList<ReportRow> parseReportFile(const QByteArray& contents, QDate fileDate);
// "MM_dd_yy__log.txt" of a date.
[[nodiscard]] QString reportFileName(QDate date);

struct ReportExportResult {
  QString error;  // empty on success
  int files = 0;  // report files found in the range
  int rows = 0;
};

// Reads the report files of `from` to `to` (inclusive) in `reportsFolder` and writes the CSV.
[[nodiscard]] QString reportCsv(const QList<ReportRow>& rows);
ReportExportResult exportReports(const QString& reportsFolder, QDate from, QDate to, const QString& csvPath);

}  // namespace corvane

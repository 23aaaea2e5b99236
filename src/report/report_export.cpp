// Event export of the daily report files.
#include "report/report_export.h"

#include "core/csv.h"
#include "report/event_report.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTime>

namespace corvane {

namespace {

// Reads the daily report files back as rows and writes them out as CSV. exportReports walks each
// date in the range, opens the file that reportFileName names, and passes its bytes to
// parseReportFile. That function splits the lines, dates each one, and calls parseReportLine,
// which splits a line into time stamp, zone, amplifier, channel and event, then sorts the event
// with eventClassOf. reportCsv turns the rows into text, and csv::writeFile's returned text
// becomes the export's error.
const QString kArrow = QStringLiteral(" ---> ");
const QString kGroup = QStringLiteral("{Group} ");
const QString kAmp = QStringLiteral(" - {Amp} ");
const QString kCh = QStringLiteral(" - {Ch} ");
// A time that steps back by more than twelve hours counts as passing midnight; smaller steps back
// stay on the same day. Example: 23:59:50 is 86390 s and 00:00:05 is 5 s; since 5 + 43200 < 86390,
// the day advances.
constexpr int kMidnightDropSeconds = 12 * 3600;
// Caps how many daily files the export loop tries, at roughly ten years.
constexpr qint64 kMaxRangeDays = 3660;

QString decodeLine(const QByteArray& line) {
  // A single invalid UTF-8 byte makes the whole line fall back to Latin-1, so no line is ever half
  // decoded.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(line);
  // Files written by earlier versions are in the 8-bit Windows encoding, not UTF-8.
  if (utf8.hasError()) text = QString::fromLatin1(line);
  return text;
}

// The row keeps the whole raw line as its text and is classed Information, with its last flag
// false; the time is kept only when the stamp matched.
ReportRow unparsed(const QString& raw, QDate date, const QString& time = {}) {
  return ReportRow{date, time, {}, {}, {}, event_class::Information, raw, false};
}

}  // namespace

QString eventClassOf(const QString& t) {
  using namespace report_text;
  static const QStringList faults{Prot, Temp, ConnectionLost, HighZLoad, LowZLoad};
  static const QStringList operatorActions{RemoteOn, RemoteOff,     OnLine,
                                           OffLine,  ReportEnabled, ReportDisabled};
  if (faults.contains(t)) return event_class::Fault;
  if (operatorActions.contains(t)) return event_class::OperatorAction;
  // Clipping and a power change at the amplifier's own front panel want attention, not repair.
  if (t == DirectOn || t.startsWith(Clip)) return event_class::Warning;
  return event_class::Information;
}

ReportRow parseReportLine(const QByteArray& bytes, QDate date) {
  const QString raw = decodeLine(bytes);
  static const QRegularExpression stamp(QStringLiteral("^\\[(\\d{1,2}:\\d{2}:\\d{2})\\]: (.*)$"),
                                        QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch m = stamp.match(raw);
  if (!m.hasMatch()) return unparsed(raw, date);
  const QString time = m.captured(1);
  const QString rest = m.captured(2);
  // The last arrow is taken, so an arrow inside a zone or amplifier name stays in the prefix.
  const qsizetype arrow = rest.lastIndexOf(kArrow);
  if (arrow < 0) {
    // Banners stand alone; a prefix without its arrow is a line cut short.
    if (rest.startsWith(kGroup)) return unparsed(raw, date, time);
    return ReportRow{date, time, {}, {}, {}, eventClassOf(rest), rest, true};
  }
  const QString prefix = rest.left(arrow);
  const QString event = rest.mid(arrow + kArrow.size());
  const qsizetype amp = prefix.lastIndexOf(kAmp);
  // This rejects a line whose amplifier marker is missing or falls inside the group marker. For
  // "{Group} Main - {Amp} X1", amp is 12, so the zone is mid(8, 4), which is "Main".
  if (!prefix.startsWith(kGroup) || amp < kGroup.size()) return unparsed(raw, date, time);
  ReportRow row{date,  time, prefix.mid(kGroup.size(), amp - kGroup.size()), {}, {}, eventClassOf(event),
                event, true};
  const QString names = prefix.mid(amp + kAmp.size());
  const qsizetype ch = names.lastIndexOf(kCh);
  row.amplifier = (ch < 0 ? names : names.left(ch)).trimmed();
  if (ch >= 0) row.channel = names.mid(ch + kCh.size()).trimmed();
  row.zone = row.zone.trimmed();
  return row;
}

QList<ReportRow> parseReportFile(const QByteArray& contents, QDate fileDate) {
  QList<ReportRow> rows;
  int dayOffset = 0;
  int previous = -1;
  // Splitting on LF and dropping a trailing CR reads both CRLF and LF files.
  for (QByteArray line : contents.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    if (line.isEmpty()) continue;
    ReportRow row = parseReportLine(line, fileDate);
    const QTime t = QTime::fromString(row.time, QStringLiteral("H:mm:ss"));
    if (t.isValid()) {
      const int seconds = t.msecsSinceStartOfDay() / 1000;
      if (previous >= 0 && seconds + kMidnightDropSeconds < previous) ++dayOffset;
      previous = seconds;
    }
    // A line without a valid time takes the current day offset.
    row.date = fileDate.addDays(dayOffset);
    rows.append(row);
  }
  return rows;
}

QString reportFileName(QDate d) {
  // The year has two digits, so files a century apart would share a name.
  return QString::asprintf("%02d_%02d_%02d__log.txt", d.month(), d.day(), d.year() % 100);
}

QString reportCsv(const QList<ReportRow>& rows) {
  QString out = csv::row({QStringLiteral("date"), QStringLiteral("time"), QStringLiteral("zone"),
                          QStringLiteral("amplifier"), QStringLiteral("channel"), QStringLiteral("class"),
                          QStringLiteral("text")});
  for (const ReportRow& r : rows) {
    out +=
        csv::row({r.date.toString(Qt::ISODate), r.time, csv::inertText(r.zone), csv::inertText(r.amplifier),
                  csv::inertText(r.channel), r.eventClass, csv::inertText(r.text)});
  }
  return out;
}

ReportExportResult exportReports(const QString& reportsFolder, QDate from, QDate to, const QString& csvPath) {
  ReportExportResult result;
  // A reversed range is refused; equal from and to reads one file.
  if (!from.isValid() || !to.isValid() || from > to || from.daysTo(to) > kMaxRangeDays) {
    result.error = QStringLiteral("Invalid date range");
    return result;
  }
  QList<ReportRow> rows;
  const QDir dir(reportsFolder);
  for (QDate d = from; d <= to; d = d.addDays(1)) {
    QFile file(dir.filePath(reportFileName(d)));
    // A missing day is skipped, but an unreadable file stops the export before any CSV is written.
    if (!file.exists()) continue;
    if (!file.open(QIODevice::ReadOnly)) {
      result.error = QStringLiteral("Unable to read ") + file.fileName();
      return result;
    }
    ++result.files;
    rows += parseReportFile(file.readAll(), d);
  }
  result.rows = int(rows.size());
  result.error = csv::writeFile(csvPath, reportCsv(rows));
  return result;
}

}  // namespace corvane

// Event export: report lines to CSV rows, hostile names and broken lines, read back by
// Python's csv module.
#include "report/report_export.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace corvane {
namespace {

// The class comes from the whole event text, not from a word inside it: "Prot" is a fault while
// "No Prot" is information, and "Temp" is a fault while "No Temp" is information.
TEST(EventClass, ByTheEventText) {
  const struct {
    const char* text;
    // A reference, so each case points at the event_class constant itself; the comparison below is
    // then against the exact string the export writes in its class column.
    const QString& expected;
  } cases[] = {
      {"Prot", event_class::Fault},
      {"Temp", event_class::Fault},
      {"High Z Load", event_class::Fault},
      {"Low Z Load", event_class::Fault},
      {"***** Connection lost *****", event_class::Fault},
      {"Clip (3/10seg)", event_class::Warning},
      {"Direct On", event_class::Warning},
      {"Remote On", event_class::OperatorAction},
      {"Remote Off", event_class::OperatorAction},
      {"***** On Line  *****", event_class::OperatorAction},
      {"***** Off Line *****", event_class::OperatorAction},
      {"***** Report Disabled *****", event_class::OperatorAction},
      {"No Prot", event_class::Information},
      {"No Temp", event_class::Information},
      {"Correct Load", event_class::Information},
      {"***** Start Corvane *****", event_class::Information},
      {"***** Exit Corvane  *****", event_class::Information},
  };
  // The event text is streamed after the check so that a failing case names itself in the output.
  for (const auto& c : cases) EXPECT_EQ(eventClassOf(QString::fromUtf8(c.text)), c.expected) << c.text;
}

// The name is month, day and two-digit year, each zero-padded, then "__log.txt": 1 February 2027
// gives "02_01_27__log.txt".
TEST(ReportFileName, MonthDayYear) {
  EXPECT_EQ(reportFileName(QDate(2026, 12, 13)), "12_13_26__log.txt");
  EXPECT_EQ(reportFileName(QDate(2027, 2, 1)), "02_01_27__log.txt");
}

// A report of the 13th with a run that passes midnight, hostile names, a line of an older
// file in the 8-bit encoding, a line that is no report line and a line cut short.
QByteArray hostileReport() {
  QByteArray r;
  r += "[20:00:00]: ***** Start Corvane *****\r\n";
  r += "[20:00:01]: {Group} Group 0 - {Amp}          ---> ***** Report Enabled *****\r\n";
  r += "[21:14:05]: {Group} Stage, left - {Amp} AMP \"7\" - {Ch} LEFT ---> Prot\r\n";
  r += "[21:14:06]: {Group} B\xC3\xBChne - {Amp} Verst\xC3\xA4rk - {Ch} \xC3\x89lan ---> High Z Load\r\n";
  r += "[21:15:00]: {Group} Stage - {Amp} =1+2 - {Ch} R,\"x\" ---> Clip (3/10seg)\r\n";
  // The expected row reads this name back as "Scène", so a line that is not valid UTF-8 must be
  // taken in the 8-bit encoding while the lines around it stay UTF-8. An LF-only ending must also
  // end a row.
  r += "[21:16:00]: {Group} Sc\xE8ne - {Amp} AMP8 ---> Remote On\n";  // older file: 8-bit, LF only
  r += "[23:59:59]: {Group} Stage - {Amp} AMP9 ---> Direct On\r\n";
  // The time goes from 23:59:59 back to 00:00:03, and the expected rows move the date from the
  // 13th to the 14th from this line on.
  r += "[00:00:03]: {Group} Stage - {Amp} AMP9 ---> ***** Connection lost *****\r\n";
  // Kept whole as the text column, with an empty time and the date of the line before; the 0x01
  // byte is expected back as U+FFFD.
  r += "not a report line, with \"quotes\"\x01 and a comma\r\n";
  // There is no line ending at the end of the data. The expected row keeps the cut line as it
  // stands, as information, and takes its time from the bracket.
  r += "[00:01:00]: {Group} Stage - {Am";  // the program ended in the middle of the line
  return r;
}

// The header plus one row per report line. Commas and quotes in names ("Stage, left", AMP "7",
// R,"x") must survive CSV quoting. An empty {Amp} gives an empty amplifier, and "=1+2" is expected
// with an apostrophe in front.
const QList<QStringList> kExpectedRows = {
    {"date", "time", "zone", "amplifier", "channel", "class", "text"},
    {"2026-12-13", "20:00:00", "", "", "", "information", "***** Start Corvane *****"},
    {"2026-12-13", "20:00:01", "Group 0", "", "", "operator action", "***** Report Enabled *****"},
    {"2026-12-13", "21:14:05", "Stage, left", "AMP \"7\"", "LEFT", "fault", "Prot"},
    {"2026-12-13", "21:14:06", "Bühne", "Verstärk", "Élan", "fault", "High Z Load"},
    {"2026-12-13", "21:15:00", "Stage", "'=1+2", "R,\"x\"", "warning", "Clip (3/10seg)"},
    {"2026-12-13", "21:16:00", "Scène", "AMP8", "", "operator action", "Remote On"},
    {"2026-12-13", "23:59:59", "Stage", "AMP9", "", "warning", "Direct On"},
    {"2026-12-14", "00:00:03", "Stage", "AMP9", "", "fault", "***** Connection lost *****"},
    {"2026-12-14", "", "", "", "", "information", "not a report line, with \"quotes\"\uFFFD and a comma"},
    {"2026-12-14", "00:01:00", "", "", "", "information", "[00:01:00]: {Group} Stage - {Am"},
};

// Each test gets a fresh temporary folder, with a Reports folder that already holds the hostile
// report of 13 December.
class ReportExport : public ::testing::Test {
 protected:
  ReportExport() {
    // The folder must exist before write(), whose open would otherwise fail.
    QDir(dir.path()).mkpath(QStringLiteral("Reports"));
    write(QDate(2026, 12, 13), hostileReport());
  }
  void write(QDate d, const QByteArray& bytes) {
    // Named through reportFileName, so the export finds the file by its date.
    QFile f(reports() + QLatin1Char('/') + reportFileName(d));
    // ASSERT in a void helper only leaves write(), but the failure is still recorded against the
    // test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QString reports() const { return dir.path() + QStringLiteral("/Reports"); }
  QString csvPath() const { return dir.path() + QStringLiteral("/events.csv"); }

  // The rows as Python's csv module reads them.
  QList<QStringList> readWithPython() {
    // findExecutable searches PATH and returns an empty string when python3 is not there. The test
    // then fails instead of being skipped.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
      ADD_FAILURE() << "python3 not found";
      return {};
    }
    QProcess p;
    // The script opens the file as 'utf-8-sig', so a leading BOM is dropped. newline='' leaves CR
    // LF inside quoted fields to the csv reader, and strict=True turns bad quoting into an
    // exception and a non-zero exit. The rows are printed as a JSON list of lists.
    p.start(python, {QStringLiteral("-c"),
                     QStringLiteral("import csv, json, sys\n"
                                    "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                                    "    print(json.dumps(list(csv.reader(f, strict=True))))\n"),
                     csvPath()});
    EXPECT_TRUE(p.waitForFinished(30'000));
    // On a failure, Python's stderr (the traceback) is shown.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QList<QStringList> rows;
    // If the output is not JSON, fromJson gives an empty array and no rows, and the size check in
    // the test then fails.
    for (const QJsonValue& row : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
      QStringList fields;
      for (const QJsonValue& v : row.toArray()) fields.append(v.toString());
      rows.append(fields);
    }
    return rows;
  }

  // QTemporaryDir removes the folder and everything in it when the fixture is destroyed.
  QTemporaryDir dir;
};

TEST_F(ReportExport, HostileLinesReadBackInPythonAsTheSameRows) {
  // The range 12th to 14th holds only the file of the 13th, so files is 1. The rows count leaves
  // out the header.
  const ReportExportResult r = exportReports(reports(), QDate(2026, 12, 12), QDate(2026, 12, 14), csvPath());
  EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
  EXPECT_EQ(r.files, 1);
  EXPECT_EQ(r.rows, kExpectedRows.size() - 1);
  const QList<QStringList> rows = readWithPython();
  ASSERT_EQ(rows.size(), kExpectedRows.size());
  for (qsizetype i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], kExpectedRows[i]) << "row " << i;
}

TEST_F(ReportExport, OnlyTheFilesOfTheRangeInDateOrder) {
  // Files of the 10th and 11th are added next to the 13th, but the single-day range must read only
  // the 11th: one header row and one data row.
  write(QDate(2026, 12, 10), "[10:00:00]: ***** Start Corvane *****\r\n");
  write(QDate(2026, 12, 11), "[11:00:00]: ***** Exit Corvane  *****\r\n");
  const ReportExportResult r = exportReports(reports(), QDate(2026, 12, 11), QDate(2026, 12, 11), csvPath());
  EXPECT_EQ(r.files, 1);
  const QList<QStringList> rows = readWithPython();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[1],
            (QStringList{"2026-12-11", "11:00:00", "", "", "", "information", "***** Exit Corvane  *****"}));
}

TEST_F(ReportExport, FailuresAreToldAndLeaveNoHalfFile) {
  // A range whose start is after its end must report an error and create no output file.
  EXPECT_FALSE(exportReports(reports(), QDate(2026, 12, 14), QDate(2026, 12, 13), csvPath()).error.isEmpty());
  EXPECT_FALSE(QFile::exists(csvPath()));
  // The output folder does not exist, so writing must fail with an error.
  const ReportExportResult r =
      exportReports(reports(), QDate(2026, 12, 13), QDate(2026, 12, 13), dir.path() + "/missing/events.csv");
  EXPECT_FALSE(r.error.isEmpty());
}

}  // namespace
}  // namespace corvane

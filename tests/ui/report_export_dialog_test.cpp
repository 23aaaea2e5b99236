// The report view's export dialog: the chosen range reaches the export.
#include "ui/history/report_export_dialog.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Two report files, one per day and named through reportFileName, each hold one CRLF line. The
// dialog opens with From on the 13th. Narrowing the range to the 12th alone must export one file
// and one row, with an empty error string.
TEST(ReportExportDialog, ExportsTheChosenRange) {
  QTemporaryDir dir;
  for (const auto& [date, line] :
       {std::pair{QDate(2026, 12, 12), "[20:00:00]: ***** Start Corvane *****\r\n"},
        std::pair{QDate(2026, 12, 13), "[21:00:00]: ***** Exit Corvane  *****\r\n"}}) {
    QFile f(dir.filePath(reportFileName(date)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(line);
  }
  ReportExportDialog dialog(dir.path(), QDate(2026, 12, 13));
  EXPECT_EQ(dialog.findChild<QDateEdit*>("Export_From")->date(), QDate(2026, 12, 13));
  dialog.setRange(QDate(2026, 12, 12), QDate(2026, 12, 12));
  const ReportExportResult r = dialog.exportTo(dir.filePath(QStringLiteral("out.csv")));
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.files, 1);
  EXPECT_EQ(r.rows, 1);
}

}  // namespace
}  // namespace corvane

// "Export CSV..." of the report view: a date range of daily report files to one CSV file.
#pragma once

#include "report/report_export.h"

#include <QDate>
#include <QDialog>

class QDateEdit;

namespace corvane {

class ReportExportDialog : public QDialog {
  Q_OBJECT

 public:
  // `reportsFolder` is the program folder's "Reports"; the range starts at `today`.
  ReportExportDialog(QString reportsFolder, QDate today, QWidget* parent = nullptr);

  void setRange(QDate from, QDate to);
  // Exports the chosen range to `path`; the result tells the rows written or the error.
  ReportExportResult exportTo(const QString& path) const;

 private:
  void chooseFileAndExport();

  QString reportsFolder_;
  QDateEdit* from_ = nullptr;
  QDateEdit* to_ = nullptr;
};

// The report view's action: asks for the range and the file, exports, tells the outcome.
void runReportExport(QWidget* parent, const QString& reportsFolder);

}  // namespace corvane

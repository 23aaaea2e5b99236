// The report export dialog: two dates, then a file name.
#include "ui/history/report_export_dialog.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QMessageBox>

namespace corvane {

// Both dates start at `today`, so by default a single day of reports is exported. The dialog keeps
// its own copy of the folder path.
ReportExportDialog::ReportExportDialog(QString reportsFolder, QDate today, QWidget* parent)
    : QDialog(parent), reportsFolder_(std::move(reportsFolder)) {
  setObjectName(QStringLiteral("Export_Report"));
  setWindowTitle(QStringLiteral("Export Report CSV"));
  auto* form = new QFormLayout(this);
  auto dateEdit = [&](const QString& name) {
    auto* e = new QDateEdit(today, this);
    e->setObjectName(name);
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return e;
  };
  from_ = dateEdit(QStringLiteral("Export_From"));
  to_ = dateEdit(QStringLiteral("Export_To"));
  form->addRow(QStringLiteral("From:"), from_);
  form->addRow(QStringLiteral("To:"), to_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
  // The export button has the accept role, but its accepted signal goes to chooseFileAndExport
  // rather than to accept(). The dialog therefore closes only after a successful export.
  buttons->addButton(QStringLiteral("Export CSV..."), QDialogButtonBox::AcceptRole);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &ReportExportDialog::chooseFileAndExport);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void ReportExportDialog::setRange(QDate from, QDate to) {
  from_->setDate(from);
  to_->setDate(to);
}

ReportExportResult ReportExportDialog::exportTo(const QString& path) const {
  // The two dates are passed on as entered. Nothing here checks that `from` is not later than
  // `to`.
  return exportReports(reportsFolder_, from_->date(), to_->date(), path);
}

void ReportExportDialog::chooseFileAndExport() {
  const QString path = QFileDialog::getSaveFileName(
      this, QStringLiteral("Export CSV"), QStringLiteral("events.csv"), QStringLiteral("CSV files (*.csv)"));
  // Cancelling the file dialog leaves this dialog open with its range unchanged.
  if (path.isEmpty()) return;
  const ReportExportResult r = exportTo(path);
  // On an error the warning is shown and the dialog stays open, so the operator can change the
  // range or pick another file.
  if (!r.error.isEmpty()) {
    QMessageBox::warning(this, windowTitle(), r.error);
    return;
  }
  QMessageBox::information(this, windowTitle(),
                           QStringLiteral("%1 events of %2 report files exported.").arg(r.rows).arg(r.files));
  accept();
}

void runReportExport(QWidget* parent, const QString& reportsFolder) {
  // The dialog lives on the stack and runs modally. It is destroyed when exec() returns, whether
  // the export ran or was cancelled.
  ReportExportDialog dialog(reportsFolder, QDate::currentDate(), parent);
  dialog.exec();
}

}  // namespace corvane

// "Scanning": the discovery scan's progress, shown on top while the scan runs.
#pragma once

#include "core/looks.h"

#include <QDialog>

class QLabel;
class QProgressBar;

namespace corvane {

class ScanningForm final : public QDialog {
 public:
  explicit ScanningForm(QWidget* parent = nullptr);
  // Shows, updates or hides the dialog as the scan's look says.
  void setLook(const ScanningDialogLook& look);

 private:
  QLabel* text_;
  QProgressBar* progress_;
  QLabel* count_;
  ScanningDialogLook shown_;
};

}  // namespace corvane

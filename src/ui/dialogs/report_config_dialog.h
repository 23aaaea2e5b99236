// "Report Configuration": which events the report logs, and whether it is on.
#pragma once

#include "report/event_report.h"

#include <QDialog>

class QCheckBox;
class QSpinBox;

namespace corvane {

// Opened without blocking the window; "OK" and "Cancel" hide it (QDialog's accepted and
// rejected signals tell which).
class ReportConfigForm final : public QDialog {
 public:
  explicit ReportConfigForm(QWidget* parent = nullptr);
  // The fields show `state` (the report's values at opening).
  void setState(const ReportDialogState& state);
  [[nodiscard]] ReportDialogState entered() const;

 private:
  ReportDialogState state_;
  QCheckBox* clip_;
  QSpinBox* count_;
  QSpinBox* seconds_;
  QCheckBox* temp_;
  QCheckBox* prot_;
  QCheckBox* zLoad_;
  QCheckBox* onOff_;
  QCheckBox* enabled_;
};

}  // namespace corvane

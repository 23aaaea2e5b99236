// "Updating": the notice shown on top while a load or a configuration is applied.
#pragma once

#include <QDialog>

class QProgressBar;

namespace corvane {

class UpdatingForm final : public QDialog {
 public:
  explicit UpdatingForm(QWidget* parent = nullptr);
  // Shown on top and centred, or hidden.
  void setShown(bool shown);
};

}  // namespace corvane

// "Create New Zone": the name of a new zone.
#pragma once

#include <QDialog>

class QLineEdit;

namespace corvane {

class NewZoneForm final : public QDialog {
 public:
  explicit NewZoneForm(QWidget* parent = nullptr);
  [[nodiscard]] QString name() const;

 private:
  QLineEdit* edit_;
};

}  // namespace corvane

// "Save Presets": the slot S1..S5 and the preset's name.
#pragma once

#include "persist/scenes.h"

#include <QDialog>

class QButtonGroup;
class QLineEdit;

namespace corvane {

class SavePresetsForm final : public QDialog {
 public:
  explicit SavePresetsForm(QWidget* parent = nullptr);
  // The dialog's data as entered: no item chosen and an empty name at opening.
  [[nodiscard]] SavePresetsDialog entered() const;

 private:
  QButtonGroup* slots_;
  QLineEdit* name_;
};

}  // namespace corvane

// "Start-up Option": what the program loads one second after it is shown.
#pragma once

#include "persist/scenes.h"

#include <QDialog>

class QButtonGroup;

namespace corvane {

class StartupOptionForm final : public QDialog {
 public:
  // `value` is the stored option (0 never chosen, 1 Nothing, 2..6 S1..S5, 7 last scene).
  explicit StartupOptionForm(int value, QWidget* parent = nullptr);
  // The dialog's data with the item now chosen.
  [[nodiscard]] StartupOptionDialog entered() const;

 private:
  StartupOptionDialog data_;
  QButtonGroup* items_;
};

}  // namespace corvane

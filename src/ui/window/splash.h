// The splash shown while the main window and its blocks are built.
#pragma once

#include <QWidget>

class QProgressBar;

namespace corvane::ui {

class Splash : public QWidget {
  Q_OBJECT
 public:
  Splash();
  // One step per pair of control blocks created.
  void setProgress(int value);
  [[nodiscard]] int progress() const;

 private:
  QProgressBar* bar_ = nullptr;
};

}  // namespace corvane::ui

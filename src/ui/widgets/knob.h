// A read-only knob 0..16 showing the estimate of an amplifier's front-panel control.
#pragma once

#include "core/looks.h"

#include <QWidget>

namespace corvane::ui {

// A display-only dial whose properties report its position, its fixed range 0..16 and its
// indicator colour. It repaints only when setLook brings a different clamped position or colour.
class Knob : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int value READ value)
  Q_PROPERTY(int minimum READ minimum)
  Q_PROPERTY(int maximum READ maximum)
  Q_PROPERTY(QColor indicator READ indicator)

 public:
  explicit Knob(QWidget* parent = nullptr);

  void setLook(int position, Rgb indicator);
  [[nodiscard]] int value() const { return position_; }
  [[nodiscard]] int minimum() const { return 0; }
  [[nodiscard]] int maximum() const { return 16; }
  [[nodiscard]] QColor indicator() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  // Kept within 0..16 by setLook's clamp.
  int position_ = 0;
  Rgb indicator_ = colour::Black;
};

}  // namespace corvane::ui

// A round or rectangular LED: the look's colour while lit, its unlit colour otherwise.
#pragma once

#include "core/looks.h"

#include <QWidget>

namespace corvane::ui {

class Led : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool on READ on)
  Q_PROPERTY(QColor colour READ colour)

 public:
  enum class Shape { Round, Rectangle };
  explicit Led(Shape shape, QWidget* parent = nullptr);

  void setLook(const LightLook& look);
  [[nodiscard]] const LightLook& look() const { return look_; }
  [[nodiscard]] bool on() const { return look_.on; }
  [[nodiscard]] QColor colour() const;
  // The colour actually painted.
  [[nodiscard]] QColor paintedColour() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Shape shape_;
  LightLook look_;
};

}  // namespace corvane::ui

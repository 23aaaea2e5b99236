// A vertical fader from -35 (bottom) to 0 (top) with 36 painted ticks and a pointer. It
// shows the look's position; while the operator drags it shows the dragged position and
// reports each move, and on release returns to whatever the look then says.
#pragma once

#include "core/looks.h"

#include <QWidget>

namespace corvane::ui {

class Fader : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int value READ value)
  Q_PROPERTY(int minimum READ minimum)
  Q_PROPERTY(int maximum READ maximum)

 public:
  static constexpr int kMinimum = -35;
  static constexpr int kMaximum = 0;

  explicit Fader(QWidget* parent = nullptr);

  void setLook(const FaderLook& look);
  [[nodiscard]] const FaderLook& look() const { return look_; }
  void setPointerWidth(int w);

  [[nodiscard]] int value() const { return dragging_ ? dragged_ : look_.position; }
  [[nodiscard]] int minimum() const { return kMinimum; }
  [[nodiscard]] int maximum() const { return kMaximum; }
  // The vertical centre of the pointer at a position (tests drag to it).
  [[nodiscard]] int yOf(int position) const;

 signals:
  void pressed();
  void moved(int position);
  void released(int position);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  static constexpr int kPointerHeight = 7;
  [[nodiscard]] int positionAt(int y) const;
  void dragTo(int position);
  // A complete step from the wheel or a key: one move and its release.
  void step(int position);

  FaderLook look_;
  int pointerWidth_ = 17;
  bool dragging_ = false;
  int dragged_ = 0;
};

}  // namespace corvane::ui

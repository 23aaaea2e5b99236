// A vertical fader from -35 (bottom) to 0 (top) with 36 painted ticks and a pointer. It
// shows the look's position; while the operator drags the pointer it shows the dragged
// position and reports each move, and on release returns to whatever the look then says.
// In a live show a stray click must not change a level: a press on the track away from the
// pointer only gives the fader the keyboard focus, and the wheel steps it only while it has
// that focus (otherwise the wheel scrolls the page under it).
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
  // Whether a press at `y` grabs the pointer shown now.
  [[nodiscard]] bool onPointer(int y) const;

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
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  static constexpr int kPointerHeight = 7;
  // Pixels above and below the pointer that still grab it.
  static constexpr int kGrabMargin = 2;
  [[nodiscard]] int positionAt(int y) const;
  void dragTo(int position);
  // A complete step from the wheel or a key: a grab, one move and its release.
  void step(int position);

  FaderLook look_;
  int pointerWidth_ = 17;
  bool dragging_ = false;
  int dragged_ = 0;
  int grabOffset_ = 0;  // from the pointer's centre to where the hand holds it
  int wheelDelta_ = 0;  // eighths of a degree not yet making a whole notch
};

}  // namespace corvane::ui

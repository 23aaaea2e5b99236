#include "ui/widgets/fader.h"

#include "ui/widgets/colour.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace corvane::ui {

Fader::Fader(QWidget* parent) : QWidget(parent) {
  // Tab and a click give it the keys; the wheel does not take the focus, it scrolls the page.
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleDescription(QStringLiteral("fader, -35 to 0"));
}

void Fader::setLook(const FaderLook& look) {
  if (look == look_) return;
  if (look.enabled != look_.enabled) setEnabled(look.enabled);
  look_ = look;
  update();
}

void Fader::setPointerWidth(int w) {
  pointerWidth_ = w;
  update();
}

int Fader::yOf(int position) const {
  const int top = kPointerHeight / 2 + 1;
  const int span = height() - 2 * top - 1;
  return top + int(std::lround(double(kMaximum - position) * span / double(kMaximum - kMinimum)));
}

bool Fader::onPointer(int y) const { return std::abs(y - yOf(value())) <= kPointerHeight / 2 + kGrabMargin; }

int Fader::positionAt(int y) const {
  const int top = kPointerHeight / 2 + 1;
  const int span = std::max(1, height() - 2 * top - 1);
  const double steps = double(y - top) * double(kMaximum - kMinimum) / double(span);
  return std::clamp(kMaximum - int(std::lround(steps)), kMinimum, kMaximum);
}

void Fader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int cx = width() / 2;
  // Track.
  p.fillRect(QRect(cx - 1, yOf(kMaximum), 3, yOf(kMinimum) - yOf(kMaximum) + 1), QColor(0x40, 0x40, 0x40));
  // 36 ticks, one per position; every fifth is longer.
  p.setPen(isEnabled() ? Qt::black : QColor(0x80, 0x80, 0x80));
  for (int pos = kMinimum; pos <= kMaximum; ++pos) {
    const int y = yOf(pos);
    const int len = (pos % 5 == 0) ? 3 : 2;
    p.drawLine(0, y, len - 1, y);
    p.drawLine(width() - len, y, width() - 1, y);
  }
  // Pointer.
  const int y = yOf(value());
  const QRect pointer(cx - pointerWidth_ / 2, y - kPointerHeight / 2, pointerWidth_, kPointerHeight);
  p.fillRect(pointer, isEnabled() ? QColor(0xD8, 0xD8, 0xD8) : QColor(0xB0, 0xB0, 0xB0));
  drawBevel(p, pointer, Bevel::Raised);
  p.fillRect(QRect(pointer.left() + 2, y, pointer.width() - 4, 1), Qt::black);
  // The wheel and the arrow keys act on the fader with the focus: it shows which one that is.
  if (hasFocus()) {
    p.setPen(QPen(QColor(0x00, 0x00, 0xC8), 1, Qt::DotLine));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void Fader::dragTo(int position) {
  if (position == dragged_) return;
  dragged_ = position;
  update();
  emit moved(position);
}

void Fader::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const int y = int(e->position().y());
  // Away from the pointer the press only took the focus (a click focuses the fader).
  if (!onPointer(y)) return;
  dragging_ = true;
  dragged_ = look_.position;
  // Held where it was grabbed: the pointer does not jump to the hand.
  grabOffset_ = y - yOf(look_.position);
  emit pressed();
}

void Fader::mouseMoveEvent(QMouseEvent* e) {
  if (dragging_) dragTo(positionAt(int(e->position().y()) - grabOffset_));
}

void Fader::mouseReleaseEvent(QMouseEvent* e) {
  if (!dragging_ || e->button() != Qt::LeftButton) return;
  dragging_ = false;
  const int at = dragged_;
  update();  // back to the look's position, whatever the core made of the move
  emit released(at);
}

void Fader::step(int position) {
  position = std::clamp(position, kMinimum, kMaximum);
  if (position == look_.position || dragging_) return;
  emit pressed();
  emit moved(position);
  emit released(position);
}

void Fader::wheelEvent(QWheelEvent* e) {
  // Without the focus the wheel belongs to the page: the operator means to scroll.
  if (!hasFocus()) {
    e->ignore();
    return;
  }
  // One row per notch; a fine-grained wheel adds up to whole notches.
  constexpr int kNotch = 120;
  wheelDelta_ += e->angleDelta().y();
  const int rows = wheelDelta_ / kNotch;
  wheelDelta_ -= rows * kNotch;
  if (rows != 0) step(look_.position + rows);
  e->accept();
}

void Fader::focusInEvent(QFocusEvent* e) {
  wheelDelta_ = 0;
  update();
  QWidget::focusInEvent(e);
}

void Fader::focusOutEvent(QFocusEvent* e) {
  update();
  QWidget::focusOutEvent(e);
}

void Fader::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Up:
      step(look_.position + 1);
      break;
    case Qt::Key_Down:
      step(look_.position - 1);
      break;
    case Qt::Key_PageUp:
      step(look_.position + 5);
      break;
    case Qt::Key_PageDown:
      step(look_.position - 5);
      break;
    case Qt::Key_Home:
      step(kMaximum);
      break;
    case Qt::Key_End:
      step(kMinimum);
      break;
    default:
      QWidget::keyPressEvent(e);
      return;
  }
  e->accept();
}

}  // namespace corvane::ui

/*
 * Paints a pair of arrows and turns a left click into a requested value: the left half asks for
 * one less and the right half for one more. At a range end the request either wraps to the other
 * end or stays clamped. A click never changes the stored value; it only emits stepped, and the
 * arrows show a new value once setLook is called.
 */
#include "ui/widgets/arrow_pair.h"

#include "core/looks.h"
#include "ui/widgets/colour.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

namespace corvane::ui {

ArrowPair::ArrowPair(int minimum, int maximum, bool wraps, QWidget* parent)
    : QWidget(parent), minimum_(minimum), maximum_(maximum), wraps_(wraps), value_(minimum) {}

void ArrowPair::setLook(int value, bool enabled) {
  if (value == value_ && enabled == isEnabled()) return;
  value_ = value;
  setEnabled(enabled);
  update();
}

void ArrowPair::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int half = width() / 2;
  const QColor arrow = isEnabled() ? Qt::black : QColor(0x80, 0x80, 0x80);
  p.setRenderHint(QPainter::Antialiasing);
  for (int side = 0; side < 2; ++side) {
    const QRect r(side * half, 0, half, height());
    p.fillRect(r, QColor(0xF0, 0xF0, 0xF0));
    if (isEnabled()) drawBevel(p, r, Bevel::Raised);  // flat while it does nothing
    const QRectF in = QRectF(r).adjusted(half * 0.3, height() * 0.25, -half * 0.3, -height() * 0.25);
    QPolygonF tri;
    if (side == 0) {
      tri << QPointF(in.left(), in.center().y()) << in.topRight() << in.bottomRight();
    } else {
      tri << in.topLeft() << in.bottomLeft() << QPointF(in.right(), in.center().y());
    }
    p.setPen(Qt::NoPen);
    p.setBrush(arrow);
    p.drawPolygon(tri);
  }
}

void ArrowPair::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  int next = value_ + (e->position().x() < width() / 2.0 ? -1 : 1);
  // With range 0..3, the left arrow at 0 gives -1, which becomes 3 when wrapping and stays 0
  // otherwise; in that case no signal is emitted, since it equals the value.
  if (next < minimum_) next = wraps_ ? maximum_ : minimum_;
  if (next > maximum_) next = wraps_ ? minimum_ : maximum_;
  if (next != value_) emit stepped(next);
  e->accept();
}

}  // namespace corvane::ui

#include "ui/widgets/led.h"

#include "ui/widgets/colour.h"

#include <QPainter>

namespace corvane::ui {

Led::Led(Shape shape, QWidget* parent) : QWidget(parent), shape_(shape) {
  // Default look: unlit grey, so a fresh LED shows the same as one set to the default.
  look_.visible = true;
}

void Led::setLook(const LightLook& look) {
  if (look == look_) return;
  if (look.visible != look_.visible) setVisible(look.visible);
  look_ = look;
  update();
}

QColor Led::colour() const { return toQColor(look_.colour); }

QColor Led::paintedColour() const { return look_.on ? colour() : toQColor(look_.unlit); }

void Led::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor fill = paintedColour();
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (shape_ == Shape::Round) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.setBrush(fill);
    p.drawEllipse(r);
    if (look_.on) {  // a small glint so a lit LED reads as lit in grey-scale too
      p.setPen(Qt::NoPen);
      p.setBrush(fill.lighter(160));
      p.drawEllipse(
          QRectF(r.left() + r.width() * 0.25, r.top() + r.height() * 0.2, r.width() * 0.3, r.height() * 0.3));
    }
  } else {
    p.fillRect(rect(), fill);
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

}  // namespace corvane::ui

/*
 * Draws a knob that cannot be turned: seventeen tick marks on a 270-degree arc, a grey body and an
 * indicator line. The line points at the stored position and takes its colour from the look.
 */
#include "ui/widgets/knob.h"

#include "ui/widgets/colour.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvane::ui {

Knob::Knob(QWidget* parent) : QWidget(parent) {
  setEnabled(false);  // an estimate to read, never to turn
  setAccessibleDescription(QStringLiteral("front-panel control, 0 to 16"));
}

void Knob::setLook(int position, Rgb indicator) {
  // Clamping comes before the no-change check, so 20 and then 16 count as the same position and
  // cause no second repaint.
  position = std::clamp(position, 0, 16);
  if (position == position_ && indicator == indicator_) return;
  position_ = position;
  indicator_ = indicator;
  update();
}

QColor Knob::indicator() const { return toQColor(indicator_); }

void Knob::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double side = std::min(width(), height());
  const QPointF c(width() / 2.0, height() / 2.0);
  const double outer = side / 2.0 - 0.5;
  // The body takes 62 percent of the radius, and the ticks run from just outside it to the outer
  // edge.
  const double body = outer * 0.62;
  // 17 scale marks over 270 degrees, 0 at the lower left.
  auto angleOf = [](int v) { return (225.0 - 270.0 * v / 16.0) * std::numbers::pi / 180.0; };
  p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
  for (int v = 0; v <= 16; ++v) {
    const double a = angleOf(v);
    // Screen y grows downward, so the sine is negated: 0 sits at 225 degrees (lower left), 8 at 90
    // degrees (straight up) and 16 at -45 degrees (lower right).
    const QPointF dir(std::cos(a), -std::sin(a));
    p.drawLine(c + dir * (body + 1.5), c + dir * outer);
  }
  p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
  p.setBrush(QColor(0xD0, 0xD0, 0xD0));
  p.drawEllipse(c, body, body);
  const double a = angleOf(position_);
  const QPointF dir(std::cos(a), -std::sin(a));
  p.setPen(QPen(indicator(), 2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(c + dir * (body * 0.2), c + dir * (body - 1.0));
}

}  // namespace corvane::ui

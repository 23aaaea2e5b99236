#include "ui/widgets/panel_button.h"

#include "ui/widgets/colour.h"

#include <QMouseEvent>
#include <QPainter>

namespace corvane::ui {

PanelButton::PanelButton(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void PanelButton::setLook(const ButtonLook& look) {
  if (look == look_) return;
  if (look.hint != look_.hint) setToolTip(look.hint);
  if (look.caption != look_.caption) setAccessibleName(look.caption);
  if (look.enabled != look_.enabled) setEnabled(look.enabled);
  if (look.visible != look_.visible) setVisible(look.visible);
  look_ = look;
  update();
}

void PanelButton::setBold(bool bold) {
  bold_ = bold;
  update();
}

void PanelButton::setFontPixels(int pixels) {
  fontPixels_ = pixels;
  update();
}

void PanelButton::setAlignment(Qt::Alignment a) {
  alignment_ = a;
  update();
}

QColor PanelButton::colour() const { return toQColor(look_.colour); }
QColor PanelButton::fontColour() const { return toQColor(look_.fontColour); }

void PanelButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = rect();
  p.fillRect(r, toQColor(look_.colour));
  drawBevel(p, r, look_.outer);
  const QRect inner = look_.outer == Bevel::None ? r : r.adjusted(1, 1, -1, -1);
  drawBevel(p, inner, look_.down ? Bevel::Lowered : Bevel::Raised);
  p.setFont(smallFont(fontPixels_, bold_));
  // A disabled button keeps its colours: the look says how it reads.
  p.setPen(toQColor(look_.fontColour));
  const QRect textRect = look_.down ? inner.adjusted(1, 1, 0, 0) : inner;
  p.drawText(textRect, int(alignment_) | Qt::TextSingleLine, look_.caption);
}

void PanelButton::mousePressEvent(QMouseEvent* e) {
  pressed_ = e->button() == Qt::LeftButton;
  e->accept();
}

void PanelButton::mouseReleaseEvent(QMouseEvent* e) {
  const bool inside = rect().contains(e->position().toPoint());
  if (pressed_ && e->button() == Qt::LeftButton && inside) emit clicked();
  pressed_ = false;
  e->accept();
}

void PanelButton::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) emit doubleClicked();
  pressed_ = false;
  e->accept();
}

}  // namespace corvane::ui

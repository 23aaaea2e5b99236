/*
 * Paints a button from its stored look and turns mouse and key input into clicked and
 * doubleClicked signals. setLook stores the look and passes any changed hint, caption, enabled or
 * visible field to the widget's tooltip, accessible name and state. Painting reads only the stored
 * look and the font and alignment settings.
 */
#include "ui/widgets/panel_button.h"

#include "ui/widgets/colour.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace corvane::ui {

PanelButton::PanelButton(QWidget* parent) : QWidget(parent) {
  // paintEvent fills the whole rect, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Tab and click give focus; Space then acts as a click, Enter as a double-click.
  setFocusPolicy(Qt::StrongFocus);
}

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
  const QColor face = toQColor(look_.colour);
  p.fillRect(r, face);
  // With an outer bevel, the inner bevel sits one pixel inside it; without one, both use the full
  // rect, and the outer draw returns at once.
  const QRect inner = look_.outer == Bevel::None ? r : r.adjusted(1, 1, -1, -1);
  const bool live = isEnabled();
  // A button that does nothing lies flat with a faded caption; its face keeps the colour the
  // look gives it, so a lost amplifier's grey still reads as grey.
  if (live) {
    drawBevel(p, r, look_.outer);
    drawBevel(p, inner, look_.down ? Bevel::Lowered : Bevel::Raised);
  }
  p.setFont(smallFont(fontPixels_, bold_));
  p.setPen(live ? toQColor(look_.fontColour) : faded(toQColor(look_.fontColour), face));
  // When down, the caption moves one pixel right and down so the face reads as pushed in.
  const QRect textRect = look_.down ? inner.adjusted(1, 1, 0, 0) : inner;
  p.drawText(textRect, int(alignment_) | Qt::TextSingleLine, look_.caption);
  if (hasFocus()) drawFocusFrame(p, r.adjusted(1, 1, -2, -2), face);
}

void PanelButton::keyPressEvent(QKeyEvent* e) {
  // Auto-repeats are swallowed, so holding Space gives one click rather than a stream.
  if (e->isAutoRepeat()) {
    e->accept();
    return;
  }
  switch (e->key()) {
    case Qt::Key_Space:
      emit clicked();
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      emit doubleClicked();
      break;
    default:
      QWidget::keyPressEvent(e);
      return;
  }
  e->accept();
}

void PanelButton::mousePressEvent(QMouseEvent* e) {
  // Only a left press arms a click; the release must follow it and land inside the rect, so
  // dragging off before letting go cancels the click.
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
  // Clearing the flag stops the release that follows a double-click from also emitting clicked.
  pressed_ = false;
  e->accept();
}

}  // namespace corvane::ui

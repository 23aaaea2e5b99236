/*
 * Draws a text panel from its look and emits clicked on a left release inside it and doubleClicked
 * on a left double-click. Bevel, frame, transparency, font and alignment are set separately and
 * are not part of the look. Text wider than the box is squeezed horizontally instead of being cut.
 */
#include "ui/widgets/text_panel.h"

#include "ui/widgets/colour.h"

#include <QMouseEvent>
#include <QPainter>

namespace corvane::ui {

TextPanel::TextPanel(QWidget* parent) : QWidget(parent) {}

void TextPanel::setLook(const TextLook& look) {
  if (look == look_) return;
  if (look.hint != look_.hint) setToolTip(look.hint);
  if (look.text != look_.text) setAccessibleName(look.text);
  if (look.visible != look_.visible) setVisible(look.visible);
  look_ = look;
  update();
}

void TextPanel::setBevel(Bevel b) {
  bevel_ = b;
  update();
}

void TextPanel::setFontPixels(int pixels, bool bold) {
  fontPixels_ = pixels;
  bold_ = bold;
  update();
}

void TextPanel::setAlignment(Qt::Alignment a) {
  alignment_ = a;
  update();
}

void TextPanel::setTransparent(bool t) {
  transparent_ = t;
  // A transparent panel needs Qt to draw what lies behind it; an opaque one paints every pixel
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent, !t);
  update();
}

void TextPanel::setFramed(bool f) {
  framed_ = f;
  update();
}

QFont TextPanel::textFont() const { return smallFont(fontPixels_, bold_); }

QColor TextPanel::colour() const { return toQColor(look_.background); }
QColor TextPanel::fontColour() const { return toQColor(look_.colour); }

void TextPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = rect();
  if (!transparent_) p.fillRect(r, toQColor(look_.background));
  drawBevel(p, r, bevel_);
  if (framed_) {
    p.setPen(Qt::black);
    p.drawRect(r.adjusted(0, 0, -1, -1));
  }
  p.setFont(textFont());
  p.setPen(toQColor(look_.colour));
  const QRect box = r.adjusted(1, 0, -1, 0);
  // A text wider than the panel is squeezed rather than cut: a name must read whole.
  const int advance = p.fontMetrics().horizontalAdvance(look_.text);
  // Text 120 pixels wide in a 60-pixel box gives a scale of 0.5: it is laid out in a 120-wide rect
  // from the box's left edge and squeezed to 60. The advance > 0 test keeps the division off zero
  // when the box is narrower than nothing.
  if (advance > box.width() && advance > 0) {
    const double sx = double(box.width()) / double(advance);
    p.translate(box.left(), 0);
    p.scale(sx, 1.0);
    p.drawText(QRect(0, box.top(), advance, box.height()), int(alignment_) | Qt::TextSingleLine, look_.text);
    return;
  }
  p.drawText(box, int(alignment_) | Qt::TextSingleLine, look_.text);
}

void TextPanel::mouseReleaseEvent(QMouseEvent* e) {
  // A release that lands outside the rect after the pointer leaves it emits nothing.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
  e->accept();
}

void TextPanel::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) emit doubleClicked();
  e->accept();
}

}  // namespace corvane::ui

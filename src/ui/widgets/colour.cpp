/*
 * Small painting helpers shared by the widgets: a one-pixel bevel, a halfway colour blend, a
 * dotted focus frame and the pixel-sized font.
 */
#include "ui/widgets/colour.h"

#include <QFont>
#include <QPainter>
#include <QPen>

namespace corvane::ui {

void drawBevel(QPainter& p, const QRect& r, Bevel bevel) {
  // Below 2 pixels in either direction the opposite edges would land on the same pixels, so
  // nothing is drawn.
  if (bevel == Bevel::None || r.width() < 2 || r.height() < 2) return;
  const QColor light(0xFF, 0xFF, 0xFF);
  const QColor dark(0x80, 0x80, 0x80);
  const QColor& topLeft = bevel == Bevel::Raised ? light : dark;
  const QColor& bottomRight = bevel == Bevel::Raised ? dark : light;
  p.save();
  // Antialiasing is turned off so the one-pixel fills land on whole pixels; save and restore hand
  // back the caller's painter state.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
  p.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
  p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
  p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
  p.restore();
}

QColor faded(const QColor& ink, const QColor& face) {
  // Each channel is averaged with integer division, so black ink on a 0xF0 face gives 0x78; the
  // result is opaque.
  return QColor::fromRgb((ink.red() + face.red()) / 2, (ink.green() + face.green()) / 2,
                         (ink.blue() + face.blue()) / 2);
}

void drawFocusFrame(QPainter& p, const QRect& r, const QColor& face) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setBrush(Qt::NoBrush);
  // Lightness below 110 counts as a dark face; pen width 0 is Qt's cosmetic one-pixel line.
  p.setPen(QPen(face.lightness() < 110 ? Qt::white : Qt::black, 0, Qt::DotLine));
  p.drawRect(r);
  p.restore();
}

QFont smallFont(int pixels, bool bold) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setStyleHint(QFont::SansSerif);
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

}  // namespace corvane::ui

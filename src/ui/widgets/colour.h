// The one conversion from the core's colours to Qt's, and the bevels every panel draws.
#pragma once

#include "core/looks.h"

#include <QColor>
#include <QFont>
#include <QRect>

class QPainter;

namespace corvane::ui {

inline QColor toQColor(Rgb rgb) { return QColor::fromRgb(QRgb(0xFF000000U | (rgb & 0xFFFFFFU))); }

// A one-pixel three-dimensional edge: light top-left and dark bottom-right when raised.
void drawBevel(QPainter& p, const QRect& r, Bevel bevel);

// A caption that reads as switched off: its colour brought halfway to the face it is on.
QColor faded(const QColor& ink, const QColor& face);

// The keyboard focus: a dotted frame inside `r`, dark on a light face and light on a dark one.
void drawFocusFrame(QPainter& p, const QRect& r, const QColor& face);

// The small sans-serif face the instrument widgets write with, in pixels so that
// captions keep their size against the fixed layout of a block.
QFont smallFont(int pixels, bool bold = false);

}  // namespace corvane::ui

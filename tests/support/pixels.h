// Eyes for the GUI tests: a widget grabbed offscreen (QWidget::grab) and read by what it
// shows. A light is "red" when red is what most of its face is painted in, a meter shows as
// many lit segments as there are bright runs down its middle, a label is visible and not cut
// when its ink lies inside the widget and the widget inside its parent. Regions are given in
// the widget's logical coordinates and work at any device pixel ratio.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <gtest/gtest.h>

class QWidget;

namespace corvane::test::pixels {

// The widget as it is painted now (pending events handled first), device pixels.
[[nodiscard]] QImage shot(QWidget* w);

// Device-pixel rectangle of a logical one in `image`; the whole image for a null rectangle.
[[nodiscard]] QRect deviceRect(const QImage& image, const QRect& logical = {});

// The colour most pixels of the region have.
[[nodiscard]] QColor dominantColour(const QImage& image, const QRect& logical = {});
// Share (0..1) of the region's pixels within `tolerance` (per channel) of `c`.
[[nodiscard]] double share(const QImage& image, const QColor& c, const QRect& logical = {},
                           int tolerance = 0);

// Bounding box, in logical coordinates, of the pixels that differ from `background` by more
// than `tolerance` in some channel; null when there are none.
[[nodiscard]] QRect inkBounds(const QImage& image, const QColor& background, const QRect& logical = {},
                              int tolerance = 48);

// A colour written as in the tables of looks: red, green, blue.
[[nodiscard]] inline QColor rgb(int r, int g, int b) { return {r, g, b}; }
[[nodiscard]] QString describe(const QColor& c);

// "This light shows `expected`": the inner part of its face (a round light's glint and rim
// left aside) is mostly that colour.
::testing::AssertionResult lightShows(QWidget* light, const QColor& expected);
// The colour the face of a panel or button is painted in, away from its caption and bevels.
[[nodiscard]] QColor faceColour(QWidget* w);
::testing::AssertionResult faceShows(QWidget* w, const QColor& expected);

// Lit segments of an LED bar: runs of bright (lit green or red) rows down the middle column.
[[nodiscard]] int litSegments(QWidget* bar);
// Segments drawn at all (lit or faintly unlit), the bar's full scale.
[[nodiscard]] int drawnSegments(QWidget* bar);
::testing::AssertionResult litSegmentsBetween(QWidget* bar, int least, int most);

// The widget is shown (itself and every ancestor up to its window), has ink of a colour
// other than its face, that ink stays off the widget's edges, and the widget lies within its
// parent. `face` is the background the text is written on.
::testing::AssertionResult textShown(QWidget* label, const QColor& face);

// Writes the image to $CORVANE_PIXEL_SHOTS/<name>.png when that folder is given, so a run can
// keep what the test saw.
void keep(const QImage& image, const QString& name);

}  // namespace corvane::test::pixels

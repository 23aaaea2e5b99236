/*
 * Pixel checks for widget tests. shot() runs pending events, grabs a widget and converts the image
 * to RGB32. Rectangles are given in logical coordinates, and deviceRect scales them by the image's
 * device pixel ratio and clips them to the image. From that, helpers find the most common colour
 * in an area, the share of pixels near a colour, the bounds of pixels that differ from a
 * background, and the number of runs of matching rows down a meter's middle column. The assertion
 * helpers wrap these into gtest results that name the widget and the colour seen. keep saves a
 * shot only when CORVANE_PIXEL_SHOTS names a folder.
 */
#include "support/pixels.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace corvane::test::pixels {

QImage shot(QWidget* w) {
  // Runs pending events first, so that queued layout and repaints are in the grab.
  QApplication::processEvents();
  return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A null rectangle means the whole image. The origin is floored and the size rounded, at least one
// pixel: with a ratio of 1.5, the rectangle (3,3,5,5) becomes (4,4,8,8).
QRect deviceRect(const QImage& image, const QRect& logical) {
  const QRect all = image.rect();
  if (logical.isNull()) return all;
  const double dpr = image.devicePixelRatio();
  const QRect r(int(std::floor(logical.x() * dpr)), int(std::floor(logical.y() * dpr)),
                std::max(1, int(std::round(logical.width() * dpr))),
                std::max(1, int(std::round(logical.height() * dpr))));
  return r.intersected(all);
}

QString describe(const QColor& c) {
  return QStringLiteral("(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

namespace {

bool near(QRgb a, const QColor& b, int tolerance) {
  // Each of red, green and blue must be within the tolerance; alpha is not compared.
  return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance &&
         std::abs(qBlue(a) - b.blue()) <= tolerance;
}

// A lit segment: bright green or bright red, nothing of the other primaries.
bool lit(QRgb c) {
  const int r = qRed(c);
  const int g = qGreen(c);
  const int b = qBlue(c);
  // Green at or above 0xC0 with red and blue below 0x60, or the same with red and green swapped.
  return (g >= 0xC0 && r < 0x60 && b < 0x60) || (r >= 0xC0 && g < 0x60 && b < 0x60);
}

// Runs of consecutive rows of the middle column whose pixel passes `test`.
template <typename Test>
int runsDownTheMiddle(QWidget* bar, Test test) {
  const QImage image = shot(bar);
  // Counts off-to-on changes in the middle column: rows on, on, off, on give 2 runs.
  const int x = image.width() / 2;
  int runs = 0;
  bool inRun = false;
  for (int y = 0; y < image.height(); ++y) {
    const bool on = test(image.pixel(x, y));
    if (on && !inRun) ++runs;
    inRun = on;
  }
  return runs;
}

}  // namespace

QColor dominantColour(const QImage& image, const QRect& logical) {
  const QRect r = deviceRect(image, logical);
  QHash<QRgb, int> counts;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    // Alpha is forced to opaque, so one colour with different alpha bytes is counted once.
    for (int x = r.left(); x <= r.right(); ++x) ++counts[image.pixel(x, y) | 0xFF000000U];
  }
  QRgb best = 0;
  int most = -1;
  // When counts tie, the winner depends on hash order. An empty rectangle leaves best at 0, which
  // gives black.
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    if (it.value() > most) {
      most = it.value();
      best = it.key();
    }
  }
  return QColor::fromRgb(best);
}

double share(const QImage& image, const QColor& c, const QRect& logical, int tolerance) {
  const QRect r = deviceRect(image, logical);
  // An empty rectangle gives 0, which also keeps the division below from dividing by zero.
  if (r.isEmpty()) return 0;
  int hits = 0;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) hits += near(image.pixel(x, y), c, tolerance) ? 1 : 0;
  }
  return double(hits) / double(r.width() * r.height());
}

QRect inkBounds(const QImage& image, const QColor& background, const QRect& logical, int tolerance) {
  const QRect r = deviceRect(image, logical);
  // The bounds start inverted, so the first pixel that is not background sets all four of them.
  int left = r.right() + 1;
  int right = -1;
  int top = r.bottom() + 1;
  int bottom = -1;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      if (near(image.pixel(x, y), background, tolerance)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  // right stays -1 when every pixel matched the background, and a null rectangle means no ink.
  if (right < 0) return {};
  const double dpr = image.devicePixelRatio();
  const int l = int(std::floor(left / dpr));
  const int t = int(std::floor(top / dpr));
  // Device pixels are floored back to logical ones. The two corners are inclusive, so one ink
  // pixel gives a 1x1 rectangle.
  return {QPoint(l, t), QPoint(int(std::floor(right / dpr)), int(std::floor(bottom / dpr)))};
}

::testing::AssertionResult lightShows(QWidget* light, const QColor& expected) {
  if (light == nullptr) return ::testing::AssertionFailure() << "no such light";
  if (!light->isVisible())
    return ::testing::AssertionFailure() << light->objectName().toStdString() << " is not shown";
  const QImage image = shot(light);
  // The lower right of the face: away from a round light's glint (upper left) and its rim.
  const int w = light->width();
  const int h = light->height();
  // A rectangle from the centre over 30% of each side, at least one pixel.
  const QRect face(w / 2, h / 2, std::max(1, w * 3 / 10), std::max(1, h * 3 / 10));
  const double part = share(image, expected, face, 2);
  // At least 60% of the face must be within 2 of the expected colour.
  if (part >= 0.6) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << light->objectName().toStdString() << " shows "
                                       << describe(dominantColour(image, face)).toStdString() << ", not "
                                       << describe(expected).toStdString();
}

QColor faceColour(QWidget* w) {
  const QImage image = shot(w);
  // Insets 2 pixels on each side, so a frame or border does not count.
  return dominantColour(image, QRect(2, 2, std::max(1, w->width() - 4), std::max(1, w->height() - 4)));
}

::testing::AssertionResult faceShows(QWidget* w, const QColor& expected) {
  if (w == nullptr) return ::testing::AssertionFailure() << "no such widget";
  const QColor face = faceColour(w);
  // The colours must match exactly, with no tolerance.
  if (face.rgb() == expected.rgb()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << w->objectName().toStdString() << " is painted " << describe(face).toStdString() << ", not "
         << describe(expected).toStdString();
}

int litSegments(QWidget* bar) { return runsDownTheMiddle(bar, lit); }

int drawnSegments(QWidget* bar) {
  // The most common colour of the whole shot is taken as background, and any other pixel counts as
  // drawn.
  const QRgb background = dominantColour(shot(bar)).rgb();
  return runsDownTheMiddle(bar,
                           [background](QRgb c) { return (c | 0xFF000000U) != (background | 0xFF000000U); });
}

::testing::AssertionResult litSegmentsBetween(QWidget* bar, int least, int most) {
  if (bar == nullptr) return ::testing::AssertionFailure() << "no such meter";
  const int n = litSegments(bar);
  if (n >= least && n <= most) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << bar->objectName().toStdString() << " shows " << n
                                       << " lit segments, not " << least << ".." << most;
}

::testing::AssertionResult textShown(QWidget* label, const QColor& face) {
  if (label == nullptr) return ::testing::AssertionFailure() << "no such label";
  const std::string name = label->objectName().toStdString();
  if (!label->isVisible()) return ::testing::AssertionFailure() << name << " is not shown";
  QWidget* parent = label->parentWidget();
  if (parent == nullptr) return ::testing::AssertionFailure() << name << " has no parent to be seen on";
  // The label's geometry is in its parent's coordinates, so it can be read directly on the
  // parent's shot.
  if (!parent->rect().contains(label->geometry()))
    return ::testing::AssertionFailure() << name << " reaches out of its parent";
  // Read on the parent, where a transparent label's background really is.
  const QImage image = shot(parent);
  const QRect ink = inkBounds(image, face, label->geometry());
  if (ink.isNull()) return ::testing::AssertionFailure() << name << " shows no text";
  // One pixel is taken off each side only horizontally, so ink reaching the left or right edge
  // counts as cut. The top and bottom are not checked.
  const QRect inner = label->geometry().adjusted(1, 0, -1, 0);
  if (!inner.contains(ink))
    return ::testing::AssertionFailure() << name << " text touches its edge (cut): ink " << ink.x() << ","
                                         << ink.y() << " " << ink.width() << "x" << ink.height();
  return ::testing::AssertionSuccess();
}

void keep(const QImage& image, const QString& name) {
  // With the variable unset or empty, nothing is saved.
  const QString folder = qEnvironmentVariable("CORVANE_PIXEL_SHOTS");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

}  // namespace corvane::test::pixels

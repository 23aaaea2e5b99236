#include "ui/widgets/led_bar.h"

#include "ui/widgets/colour.h"

#include <QPainter>

namespace corvane::ui {

LedBar::LedBar(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void LedBar::setLook(const MeterLook& look) {
  if (look == look_) return;
  if (look.visible != look_.visible) setVisible(look.visible);
  look_ = look;
  update();
}

QColor LedBar::background() const { return toQColor(look_.background); }

int LedBar::segmentCount() const { return std::max(1, (height() - 2) / kSegment); }

// The value at the top of segment i (0 at the bottom): segment i lights once the value
// reaches it, so the minimum lights nothing and the maximum lights every segment.
double LedBar::segmentValue(int i) const {
  const double span = look_.maximum - look_.minimum;
  return look_.minimum + span * double(i + 1) / double(segmentCount());
}

int LedBar::litSegments() const {
  if (look_.maximum <= look_.minimum) return 0;
  int lit = 0;
  for (int i = 0; i < segmentCount(); ++i) {
    if (look_.value + 1e-9 >= segmentValue(i)) lit = i + 1;
  }
  return lit;
}

int LedBar::redSegments() const {
  int red = 0;
  for (int i = 0; i < litSegments(); ++i) {
    if (segmentValue(i) > look_.sectionEnd + 1e-9) ++red;
  }
  return red;
}

void LedBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor bg = background();
  p.fillRect(rect(), bg);
  const int n = segmentCount();
  const int lit = litSegments();
  const QColor green(0x00, 0xE0, 0x00);
  const QColor red(0xFF, 0x00, 0x00);
  for (int i = 0; i < n; ++i) {
    const bool redSection = segmentValue(i) > look_.sectionEnd + 1e-9;
    QColor c = redSection ? red : green;
    if (i >= lit) {
      // Unlit segments stay faintly visible on the black face; on a silver (lost) face
      // they vanish.
      if (look_.background != colour::Black) continue;
      c = c.darker(450);
    }
    const int y = height() - 1 - (i + 1) * kSegment;
    p.fillRect(QRect(1, y + 1, width() - 2, kSegment - 1), c);
  }
}

}  // namespace corvane::ui

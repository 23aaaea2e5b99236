// An LED level bar: a settable range, green up to the section end and red above.
#pragma once

#include "core/looks.h"

#include <QWidget>

namespace corvane::ui {

class LedBar : public QWidget {
  Q_OBJECT
  Q_PROPERTY(double value READ value)
  Q_PROPERTY(double minimum READ minimum)
  Q_PROPERTY(double maximum READ maximum)
  Q_PROPERTY(double sectionEnd READ sectionEnd)
  Q_PROPERTY(QColor background READ background)

 public:
  explicit LedBar(QWidget* parent = nullptr);

  void setLook(const MeterLook& look);
  [[nodiscard]] const MeterLook& look() const { return look_; }
  [[nodiscard]] double value() const { return look_.value; }
  [[nodiscard]] double minimum() const { return look_.minimum; }
  [[nodiscard]] double maximum() const { return look_.maximum; }
  [[nodiscard]] double sectionEnd() const { return look_.sectionEnd; }
  [[nodiscard]] QColor background() const;
  // How many of the bar's segments are lit, and how many of those are red.
  [[nodiscard]] int litSegments() const;
  [[nodiscard]] int redSegments() const;
  [[nodiscard]] int segmentCount() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  static constexpr int kSegment = 3;  // 2 lit pixels and a 1-pixel gap
  [[nodiscard]] double segmentValue(int i) const;
  MeterLook look_;
};

}  // namespace corvane::ui

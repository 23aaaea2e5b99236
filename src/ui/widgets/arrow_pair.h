// A horizontal pair of arrows stepping a whole value within a range (threshold and
// signal-mode selectors). It shows no number and keeps none: the look's value is the value.
#pragma once

#include <QWidget>

namespace corvane::ui {

class ArrowPair : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int value READ value)
  Q_PROPERTY(int minimum READ minimum)
  Q_PROPERTY(int maximum READ maximum)

 public:
  ArrowPair(int minimum, int maximum, bool wraps, QWidget* parent = nullptr);

  void setLook(int value, bool enabled);
  [[nodiscard]] int value() const { return value_; }
  [[nodiscard]] int minimum() const { return minimum_; }
  [[nodiscard]] int maximum() const { return maximum_; }

 signals:
  // The value the operator asked for by clicking one arrow.
  void stepped(int value);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  int minimum_;
  int maximum_;
  bool wraps_;
  int value_;
};

}  // namespace corvane::ui

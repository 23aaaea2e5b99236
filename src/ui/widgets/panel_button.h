// A panel used as a button: caption, colours, raised or lowered bevels, hint, click and
// double-click. It draws its look and forwards the operator's presses; it decides nothing.
#pragma once

#include "core/looks.h"

#include <QWidget>

namespace corvane::ui {

class PanelButton : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString text READ text)
  Q_PROPERTY(QColor colour READ colour)
  Q_PROPERTY(QColor fontColour READ fontColour)
  Q_PROPERTY(bool down READ down)

 public:
  explicit PanelButton(QWidget* parent = nullptr);

  void setLook(const ButtonLook& look);
  [[nodiscard]] const ButtonLook& look() const { return look_; }
  void setBold(bool bold);
  void setFontPixels(int pixels);
  // Left-aligned captions (the on-line button leaves room for its light).
  void setAlignment(Qt::Alignment a);

  [[nodiscard]] QString text() const { return look_.caption; }
  [[nodiscard]] QColor colour() const;
  [[nodiscard]] QColor fontColour() const;
  [[nodiscard]] bool down() const { return look_.down; }

 signals:
  void clicked();
  void doubleClicked();

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  ButtonLook look_;
  bool bold_ = false;
  int fontPixels_ = 10;
  Qt::Alignment alignment_ = Qt::AlignCenter;
  bool pressed_ = false;
};

}  // namespace corvane::ui

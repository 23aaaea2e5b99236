// A static text panel (readouts, names, labels that change): text, colours, bevel, hint;
// a click or double-click is forwarded for the panels that answer one.
#pragma once

#include "core/looks.h"

#include <QWidget>

namespace corvane::ui {

class TextPanel : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString text READ text)
  Q_PROPERTY(QColor colour READ colour)
  Q_PROPERTY(QColor fontColour READ fontColour)

 public:
  explicit TextPanel(QWidget* parent = nullptr);

  void setLook(const TextLook& look);
  [[nodiscard]] const TextLook& look() const { return look_; }
  void setBevel(Bevel b);
  void setFontPixels(int pixels, bool bold = false);
  void setAlignment(Qt::Alignment a);
  // A transparent label draws no background (the look's background is then ignored).
  void setTransparent(bool t);
  void setFramed(bool f);  // a single black border

  [[nodiscard]] QString text() const { return look_.text; }
  [[nodiscard]] QFont textFont() const;
  [[nodiscard]] QColor colour() const;
  [[nodiscard]] QColor fontColour() const;

 signals:
  void clicked();
  void doubleClicked();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  TextLook look_;
  Bevel bevel_ = Bevel::None;
  int fontPixels_ = 9;
  bool bold_ = false;
  bool transparent_ = false;
  bool framed_ = false;
  Qt::Alignment alignment_ = Qt::AlignCenter;
};

}  // namespace corvane::ui

// The impedance-threshold panel of one block: per channel the upper and lower threshold
// boxes, their arrow pairs and the "Auto" button.
#pragma once

#include "core/looks.h"
#include "ui/blocks/control_names.h"

#include <QWidget>

namespace corvane::ui {

class ArrowPair;
class PanelButton;
class TextPanel;

class ThresholdPanel : public QWidget {
  Q_OBJECT
 public:
  static constexpr QSize kSize{66, 141};
  ThresholdPanel(int position, QWidget* parent);
  void setLook(const ThresholdPanelLook& look);

 signals:
  void clicked(corvane::ui::Control control);
  void stepped(corvane::ui::Control control, int value);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  struct Column {
    TextPanel* maxText = nullptr;
    TextPanel* minText = nullptr;
    ArrowPair* maxArrow = nullptr;
    ArrowPair* minArrow = nullptr;
    PanelButton* autoButton = nullptr;
    int left = 0;
  };
  Column makeColumn(int position, bool a);
  static void place(Column& c, int left);
  static void apply(Column& c, const ThresholdColumnLook& look);

  ThresholdPanelLook look_;
  bool first_ = true;
  Column a_;
  Column b_;
};

}  // namespace corvane::ui

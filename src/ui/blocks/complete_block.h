// The complete control block of one position: every control of the block, named by prefix
// and position, drawn from the position's block look.
#pragma once

#include "ui/blocks/block_parts.h"

namespace corvane::ui {

// Only pointers to these are held, so forward declarations are enough.
class DecoratedPanel;
class Fader;
class Knob;
class LedBar;
class ThresholdPanel;

class CompleteBlock : public BlockBase {
  Q_OBJECT
 public:
  // The 63-pixel panels sit at x 2; 2 + 301 + 145 = 448 high.
  static constexpr QSize kSize{68, 448};
  // The upper panel folded to 72 pixels plus its 2-pixel top margin.
  static constexpr int kCollapsedHeight = 74;  // off line
  CompleteBlock(int position, QWidget* parent = nullptr);

  void setLook(const AmpBlockLook& look);
  [[nodiscard]] const AmpBlockLook& look() const { return look_; }

 private:
  void build();
  void layOut(bool bridged);
  void paintUpper(QPainter& p) const;
  void paintBody(QPainter& p) const;
  void connectFader(Fader* f, Control c);

  // The paint callbacks read this, so it must hold the newest look before a repaint.
  AmpBlockLook look_;
  // Forces the first setLook to apply everything and lay out once.
  bool first_ = true;
  DecoratedPanel* upper_ = nullptr;
  DecoratedPanel* body_ = nullptr;
  DecoratedPanel* lower_ = nullptr;
  PanelButton* onLine_ = nullptr;
  Led* onLineLight_ = nullptr;
  LedBar* meterA_ = nullptr;
  LedBar* meterB_ = nullptr;
  TextPanel* meterTop_ = nullptr;
  TextPanel* meterBottom_ = nullptr;
  PanelButton* adjust_ = nullptr;
  PanelButton* hide_ = nullptr;
  TextPanel* gainA_ = nullptr;
  TextPanel* gainB_ = nullptr;
  Knob* knobA_ = nullptr;
  Knob* knobB_ = nullptr;
  TextPanel* dialA_ = nullptr;
  TextPanel* dialB_ = nullptr;
  Fader* faderA_ = nullptr;
  Fader* faderB_ = nullptr;
  PanelButton* lock_ = nullptr;
  PanelButton* soloA_ = nullptr;
  PanelButton* soloB_ = nullptr;
  ThresholdPanel* thresholds_ = nullptr;
};

}  // namespace corvane::ui

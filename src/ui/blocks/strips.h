// The zone strip (one per active zone) and the master strip of the group panel bar.
#pragma once

#include "core/looks.h"
#include "ui/blocks/control_names.h"

#include <QWidget>

namespace corvane::ui {

class Fader;
class Led;
class PanelButton;
class TextPanel;

class ZoneStrip : public QWidget {
  Q_OBJECT
 public:
  static constexpr QSize kSize{50, 160};
  ZoneStrip(int zone, QWidget* parent = nullptr);
  [[nodiscard]] int zone() const { return zone_; }
  // The strip's place in the bar and its visibility are the window's.
  void setLook(const ZoneStripLook& look);

 signals:
  void clicked(int zone, corvane::ui::Control control);
  void faderTouched(int zone, corvane::ui::Control control, corvane::ui::FaderEvent event, int value);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int zone_;
  ZoneStripLook look_;
  bool first_ = true;
  TextPanel* name_ = nullptr;
  PanelButton* on_ = nullptr;
  PanelButton* off_ = nullptr;
  Fader* fader_ = nullptr;
  TextPanel* value_ = nullptr;
  PanelButton* mute_ = nullptr;
  PanelButton* solo_ = nullptr;
  Led* offLight_ = nullptr;
  Led* attLight_ = nullptr;
  Led* loadLight_ = nullptr;
  Led* protLight_ = nullptr;
};

class MasterStrip : public QWidget {
  Q_OBJECT
 public:
  static constexpr QSize kSize{60, 160};
  explicit MasterStrip(QWidget* parent = nullptr);
  void setLook(const MasterStripLook& look);

 signals:
  void clicked(int zone, corvane::ui::Control control);  // zone is always 0

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  MasterStripLook look_;
  bool first_ = true;
  PanelButton* on_ = nullptr;
  PanelButton* off_ = nullptr;
  PanelButton* mute_ = nullptr;
  Led* offLight_ = nullptr;
  Led* attLight_ = nullptr;
  Led* loadLight_ = nullptr;
  Led* protLight_ = nullptr;
};

// The row captions at the left edge of a zone page, with the meter legend's controls.
class LegendColumn : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 45;
  LegendColumn(int zone, bool reduced, QWidget* parent = nullptr);
  [[nodiscard]] int zone() const { return zone_; }
  void setLook(const MeterLegendLook& look);
  // The reduced page repeats its captions beside the lower row when the zone has one.
  void setLowerRow(bool shown);

 signals:
  void clicked(int zone, corvane::ui::Control control);
  void stepped(int zone, corvane::ui::Control control, int value);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int zone_;
  bool reduced_;
  bool lowerRow_ = false;
  MeterLegendLook look_;
  bool first_ = true;
  PanelButton* quantity_ = nullptr;
  TextPanel* unit_ = nullptr;
  PanelButton* scaleButton_ = nullptr;
  TextPanel* scale_ = nullptr;
  class ArrowPair* signalArrows_ = nullptr;
  TextPanel* signal_ = nullptr;
  TextPanel* lowerSignal_ = nullptr;
};

}  // namespace corvane::ui

// Pieces shared by the complete and the reduced block: a panel that paints its own
// decorations, the power-button picture, and the base that names children and forwards
// the operator's gestures as (position, control).
#pragma once

#include "core/looks.h"
#include "ui/blocks/control_names.h"

#include <QWidget>

#include <functional>

namespace corvane::ui {

class Led;
class PanelButton;
class TextPanel;

// A container that draws the block's fixed decorations (ticks, black lines, separators,
// static labels) itself, so they cost no widgets.
class DecoratedPanel : public QWidget {
  Q_OBJECT
 public:
  using Painter = std::function<void(QPainter&)>;
  DecoratedPanel(Rgb background, Bevel edge, QWidget* parent);
  void setPainter(Painter p) { painter_ = std::move(p); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Rgb background_;
  Bevel edge_;
  Painter painter_;
};

// The picture on the power button of a lost amplifier; a double-click asks to reconnect.
class PowerPicture : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool red READ red)
 public:
  explicit PowerPicture(QWidget* parent);
  void setLook(bool shown, bool red);
  [[nodiscard]] bool red() const { return red_; }

 signals:
  void doubleClicked();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  bool red_ = false;
};

// What both blocks share: the position, the forwarding signals and the widgets of the head,
// the channel panels, the status lights, the load readouts, the attenuation values, the
// signal lights and the mute buttons.
class BlockBase : public QWidget {
  Q_OBJECT
 public:
  [[nodiscard]] int position() const { return position_; }

 signals:
  void clicked(int position, corvane::ui::Control control);
  void doubleClicked(int position, corvane::ui::Control control);
  void faderTouched(int position, corvane::ui::Control control, corvane::ui::FaderEvent event, int value);
  void stepped(int position, corvane::ui::Control control, int value);

 protected:
  BlockBase(int position, QString namePrefix, QWidget* parent);

  // Creates a child named by its prefix and this block's position.
  template <typename W, typename... Args>
  W* make(QWidget* parent, const QString& prefix, const QRect& geometry, Args&&... args) {
    auto* w = new W(std::forward<Args>(args)..., parent);
    name(w, prefix);
    w->setGeometry(geometry);
    return w;
  }
  void name(QWidget* w, const QString& prefix) const;
  void forwardClick(PanelButton* b, Control c);
  void forwardDoubleClick(PanelButton* b, Control c);

  // The head goes on `upper`; the channel panels and light rows on `body`, the part of the
  // upper panel that an off-line block folds away. Tops are in `body`'s coordinates; light
  // rows are `lightsStep` apart.
  void buildCommon(QWidget* upper, QWidget* body, int channelTop, int lightsTop, int lightsStep);
  // `reduced`: the reduced block's signal lights and hints.
  void applyCommon(const AmpBlockLook& look, bool reduced);
  // "STBY" on the head.
  void paintHead(QPainter& p, const AmpBlockLook& look) const;
  // "T", "P", "C", the black lines between the light pairs and the separators above the
  // channel panels and (at `line2`, unless negative) below the lights.
  void paintLights(QPainter& p, const AmpBlockLook& look, int line2) const;

  int position_;
  QString namePrefix_;  // "" or "_2"
  int lightsTop_ = 0;
  int lightsStep_ = 0;

  TextPanel* model_ = nullptr;
  TextPanel* name_ = nullptr;
  Led* standBy_ = nullptr;
  PanelButton* power_ = nullptr;
  PowerPicture* picture_ = nullptr;
  TextPanel* channelA_ = nullptr;
  TextPanel* channelB_ = nullptr;
  Led* tempA_ = nullptr;
  Led* tempB_ = nullptr;
  Led* faultA_ = nullptr;
  Led* faultB_ = nullptr;
  Led* clipA_ = nullptr;
  Led* clipB_ = nullptr;
  TextPanel* loadA_ = nullptr;
  TextPanel* loadB_ = nullptr;
  TextPanel* attA_ = nullptr;
  TextPanel* attB_ = nullptr;
  Led* signalA_ = nullptr;
  Led* signalB_ = nullptr;
  PanelButton* muteA_ = nullptr;
  PanelButton* muteB_ = nullptr;

  bool bridgedLayout_ = false;
  bool laidOut_ = false;
};

// The look a light takes in a lost amplifier's block: unlit, in silver (or grey).
LightLook lostLight(const LightLook& l, Rgb unlit = colour::Silver);

// The upper panel's lowered edge continued down the sides of its folding body.
void paintSides(QPainter& p, const QWidget& body);

// Colour of painted labels: grey while the amplifier is lost.
QColor labelColour(const AmpBlockLook& look);

}  // namespace corvane::ui

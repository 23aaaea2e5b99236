/*
 * Builds one position's full amplifier block from three decorated panels: a silver upper panel
 * holding the head, a body inside it that folds away off line, and a lower button-face panel, plus
 * a threshold panel over the bottom. build creates every child and wires its gestures into the
 * base's signals. layOut places the channel controls for one or two channels. setLook pushes an
 * AmpBlockLook into the children: it skips identical looks, lays out again only when the bridge
 * state changes, hides channel B while bridged and folds the block to its head when collapsed. The
 * painter callbacks read look_, so setLook stores the look before it asks for a repaint.
 */
#include "ui/blocks/complete_block.h"

#include "ui/blocks/threshold_panel.h"
#include "ui/widgets/colour.h"
#include "ui/widgets/fader.h"
#include "ui/widgets/knob.h"
#include "ui/widgets/led.h"
#include "ui/widgets/led_bar.h"
#include "ui/widgets/panel_button.h"
#include "ui/widgets/text_panel.h"

#include <QPainter>

namespace corvane::ui {

namespace {
// The part of the upper panel below the head (channel panels down to the knobs); it folds
// away while the amplifier is off line.
constexpr int kBodyTop = 73;
constexpr int kUpperHeight = 301;
constexpr int kMeterTop = 135;
constexpr int kMeterHeight = 95;
constexpr int kTicks = 11;
// Tick i is 8 pixels below the previous one, starting 4 pixels under the meter top, converted to
// body coordinates: i = 0 gives 135 + 4 - 73 = 66, and i = 10 gives 146.
int tickY(int i) { return kMeterTop + 4 + i * 8 - kBodyTop; }
}  // namespace

// build must come before layOut, which sets geometries on the widgets build made. first_ is still
// true, so setLook applies the default look fully.
CompleteBlock::CompleteBlock(int position, QWidget* parent) : BlockBase(position, QString(), parent) {
  name(this, prefix::Block);
  setFixedSize(kSize);
  build();
  layOut(false);
  setLook(AmpBlockLook{});
}

void CompleteBlock::connectFader(Fader* f, Control c) {
  // A press carries no value (0); moves and releases carry the fader's value.
  connect(f, &Fader::pressed, this, [this, c] { emit faderTouched(position_, c, FaderEvent::Pressed, 0); });
  connect(f, &Fader::moved, this,
          [this, c](int v) { emit faderTouched(position_, c, FaderEvent::Moved, v); });
  connect(f, &Fader::released, this,
          [this, c](int v) { emit faderTouched(position_, c, FaderEvent::Released, v); });
}

void CompleteBlock::build() {
  // Upper spans y 2..303 and lower 303..448, matching kSize's height.
  upper_ = make<DecoratedPanel>(this, prefix::UpperPanel, {2, 2, 63, kUpperHeight}, colour::Silver,
                                Bevel::Lowered);
  lower_ =
      make<DecoratedPanel>(this, prefix::LowerPanel, {2, 303, 63, 145}, colour::ButtonFace, Bevel::Raised);
  // Created directly rather than through make, so the body gets no control name. Its height of 301
  // - 73 - 1 = 227 stops one pixel short of the upper panel's bottom.
  body_ = new DecoratedPanel(colour::Silver, Bevel::None, upper_);
  body_->setGeometry(0, kBodyTop, 63, kUpperHeight - kBodyTop - 1);
  upper_->setPainter([this](QPainter& p) { paintUpper(p); });
  body_->setPainter([this](QPainter& p) { paintBody(p); });

  // In body coordinates: channel panels at 2, light rows from 17, 15 apart.
  buildCommon(upper_, body_, 75 - kBodyTop, 90 - kBodyTop, 15);

  onLine_ = make<PanelButton>(upper_, prefix::OnLine, {7, 56, 50, 16});
  onLine_->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  onLine_->setFontPixels(9);
  forwardDoubleClick(onLine_, Control::OnLine);
  onLineLight_ = make<Led>(onLine_, prefix::OnLineLight, {4, 4, 8, 8}, Led::Shape::Round);

  // Created with empty geometry; layOut places these.
  meterA_ = make<LedBar>(body_, prefix::MeterA, {});
  meterB_ = make<LedBar>(body_, prefix::MeterB, {});
  meterTop_ = make<TextPanel>(body_, prefix::MeterTop, {});
  meterBottom_ = make<TextPanel>(body_, prefix::MeterBottom, {});
  for (TextPanel* t : {meterTop_, meterBottom_}) {
    t->setTransparent(true);
    t->setFontPixels(8);
  }
  loadA_ = make<TextPanel>(body_, prefix::LoadA, {});
  loadB_ = make<TextPanel>(body_, prefix::LoadB, {});
  gainA_ = make<TextPanel>(body_, prefix::GainA, {});
  gainB_ = make<TextPanel>(body_, prefix::GainB, {});
  for (TextPanel* t : {loadA_, loadB_, gainA_, gainB_}) {
    t->setBevel(Bevel::Lowered);
    t->setFontPixels(9);
  }
  adjust_ = make<PanelButton>(body_, prefix::AdjustThresholds, {});
  hide_ = make<PanelButton>(body_, prefix::HideThresholds, {});
  for (PanelButton* b : {adjust_, hide_}) b->setFontPixels(8);
  adjust_->setLook(
      {QStringLiteral("Z"), colour::ButtonFace, colour::Black, QStringLiteral("Show Z thresholds")});
  hide_->setLook({QStringLiteral("Z"), colour::ButtonFace, colour::Red, QStringLiteral("Hide Z thresholds")});
  forwardClick(adjust_, Control::AdjustThresholds);
  forwardClick(hide_, Control::HideThresholds);
  knobA_ = make<Knob>(body_, prefix::KnobA, {});
  knobB_ = make<Knob>(body_, prefix::KnobB, {});
  dialA_ = make<TextPanel>(body_, prefix::DialA, {});
  dialB_ = make<TextPanel>(body_, prefix::DialB, {});
  for (TextPanel* t : {dialA_, dialB_}) {
    t->setTransparent(true);
    t->setFontPixels(8);
  }

  attA_ = make<TextPanel>(lower_, prefix::AttenuationA, {});
  attB_ = make<TextPanel>(lower_, prefix::AttenuationB, {});
  for (TextPanel* t : {attA_, attB_}) {
    t->setBevel(Bevel::Lowered);
    t->setFontPixels(9);
  }
  faderA_ = make<Fader>(lower_, prefix::FaderA, {});
  faderB_ = make<Fader>(lower_, prefix::FaderB, {});
  connectFader(faderA_, Control::FaderA);
  connectFader(faderB_, Control::FaderB);
  lock_ = make<PanelButton>(lower_, prefix::Lock, {26, 86, 11, 16});
  lock_->setFontPixels(9);
  lock_->setBold(true);
  forwardClick(lock_, Control::Lock);
  signalA_ = make<Led>(lower_, prefix::SignalA, {}, Led::Shape::Rectangle);
  signalB_ = make<Led>(lower_, prefix::SignalB, {}, Led::Shape::Rectangle);
  muteA_ = make<PanelButton>(lower_, prefix::MuteA, {});
  muteB_ = make<PanelButton>(lower_, prefix::MuteB, {});
  soloA_ = make<PanelButton>(lower_, prefix::SoloA, {});
  soloB_ = make<PanelButton>(lower_, prefix::SoloB, {});
  for (PanelButton* b : {muteA_, muteB_, soloA_, soloB_}) b->setBold(true);
  forwardClick(muteA_, Control::MuteA);
  forwardClick(muteB_, Control::MuteB);
  forwardClick(soloA_, Control::SoloA);
  forwardClick(soloB_, Control::SoloB);

  // Over the lower part of the block, one pixel left of the lower panel, down to its foot.
  thresholds_ = new ThresholdPanel(position_, this);
  // x 1 is one pixel left of the lower panel; y puts the panel's foot on the block's foot.
  thresholds_->move(1, kSize.height() - ThresholdPanel::kSize.height());
  connect(thresholds_, &ThresholdPanel::clicked, this, [this](Control c) { emit clicked(position_, c); });
  connect(thresholds_, &ThresholdPanel::stepped, this,
          [this](Control c, int v) { emit stepped(position_, c, v); });

  // Tab walks the block from the head down, channel A's column before channel B's.
  const QList<QWidget*> order = {power_,  onLine_, faderA_, muteA_,  soloA_, lock_,
                                 faderB_, muteB_,  soloB_,  adjust_, hide_};
  // Chains each neighbouring pair, so Tab follows the list's order.
  for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order.at(i - 1), order.at(i));
}

// Places the channel controls for one or two channels. Body children are given in
// upper-panel coordinates; the body starts kBodyTop lower.
void CompleteBlock::layOut(bool bridged) {
  // Converts an upper-panel y to body coordinates: the meter top at 135 becomes 62.
  auto body = [](int x, int y, int w, int h) { return QRect(x, y - kBodyTop, w, h); };
  if (bridged) {
    // Bridged, channel A's controls widen and centre, and the meter labels move right of the
    // meter. Channel B is still placed, but setLook hides it.
    meterA_->setGeometry(body(21, kMeterTop, 21, kMeterHeight));
    meterTop_->setGeometry(body(43, kMeterTop - 7, 20, 9));
    meterBottom_->setGeometry(body(43, kMeterTop + kMeterHeight - 9, 20, 9));
    loadA_->setGeometry(body(21, 237, 21, 13));
    adjust_->setGeometry(body(43, 237, 15, 12));
    hide_->setGeometry(body(43, 250, 15, 12));
    gainA_->setGeometry(body(21, 253, 21, 12));
    knobA_->setGeometry(body(16, 265, 25, 23));
    dialA_->setGeometry(body(24, 288, 14, 10));
    attA_->setGeometry(18, 3, 27, 13);
    faderA_->setGeometry(18, 17, 27, 85);
    // The pointer width follows the fader width: 10 when bridged, 17 otherwise.
    faderA_->setPointerWidth(10);
    signalA_->setGeometry(18, 104, 27, 9);
    muteA_->setGeometry(18, 115, 27, 13);
    soloA_->setGeometry(18, 129, 27, 13);
  } else {
    meterA_->setGeometry(body(8, kMeterTop, 14, kMeterHeight));
    // Level with the meters' top, clear of the "C" of the clip row above.
    meterTop_->setGeometry(body(22, kMeterTop - 5, 19, 9));
    meterBottom_->setGeometry(body(22, kMeterTop + kMeterHeight - 4, 19, 9));
    loadA_->setGeometry(body(4, 237, 20, 13));
    adjust_->setGeometry(body(24, 237, 15, 12));
    hide_->setGeometry(body(24, 250, 15, 12));
    gainA_->setGeometry(body(4, 253, 20, 12));
    knobA_->setGeometry(body(1, 265, 25, 23));
    dialA_->setGeometry(body(9, 288, 14, 10));
    attA_->setGeometry(4, 3, 26, 13);
    faderA_->setGeometry(4, 17, 21, 85);
    faderA_->setPointerWidth(17);
    signalA_->setGeometry(6, 104, 17, 9);
    muteA_->setGeometry(4, 115, 21, 13);
    soloA_->setGeometry(4, 129, 21, 13);
  }
  // Channel B's geometry is the same in both layouts.
  meterB_->setGeometry(body(41, kMeterTop, 14, kMeterHeight));
  loadB_->setGeometry(body(39, 237, 20, 13));
  gainB_->setGeometry(body(39, 253, 20, 12));
  knobB_->setGeometry(body(32, 265, 25, 23));
  dialB_->setGeometry(body(40, 288, 14, 10));
  attB_->setGeometry(34, 3, 26, 13);
  faderB_->setGeometry(39, 17, 21, 85);
  signalB_->setGeometry(40, 103, 17, 9);
  muteB_->setGeometry(38, 115, 21, 13);
  soloB_->setGeometry(38, 129, 21, 13);
}

void CompleteBlock::setLook(const AmpBlockLook& look) {
  // first_ bypasses the equality test, so a first look equal to the default is still applied.
  if (!first_ && look == look_) return;
  // The painted labels and marks change only with the lost look and the bridge layout.
  const bool decorations = first_ || look.disconnected != look_.disconnected || look.bridged != look_.bridged;
  const bool relayout = first_ || look.bridged != look_.bridged;
  first_ = false;
  look_ = look;
  if (relayout) layOut(look.bridged);
  applyCommon(look, false);
  onLine_->setLook(look.onLine);
  onLineLight_->setLook(look.disconnected ? lostLight(look.connection) : look.connection);
  meterA_->setLook(look.a.meter);
  meterB_->setLook(look.b.meter);
  meterTop_->setLook(look.meterTop);
  meterBottom_->setLook(look.meterBottom);
  gainA_->setLook(look.a.gain);
  gainB_->setLook(look.b.gain);
  knobA_->setLook(look.a.dialPosition, look.a.dialIndicator);
  knobB_->setLook(look.b.dialPosition, look.b.dialIndicator);
  dialA_->setLook(look.a.dial);
  dialB_->setLook(look.b.dial);
  faderA_->setLook(look.a.fader);
  faderB_->setLook(look.b.fader);
  lock_->setLook(look.lock);
  soloA_->setLook(look.a.solo);
  soloB_->setLook(look.b.solo);
  adjust_->setVisible(look.thresholds.adjustButtonVisible);
  hide_->setVisible(look.thresholds.hideButtonVisible);
  thresholds_->setLook(look.thresholds);

  // A bridged amplifier shows channel A only; its looks still say what channel B would show.
  const bool twoChannels = !look.bridged;
  meterB_->setVisible(twoChannels && look.b.meter.visible);
  loadB_->setVisible(twoChannels && look.b.load.visible);
  gainB_->setVisible(twoChannels && look.b.gain.visible);
  // The knob, attenuation panel and fader of channel B are hidden only by bridging; no visible
  // flag is checked.
  knobB_->setVisible(twoChannels);
  dialB_->setVisible(twoChannels && look.b.dial.visible);
  attB_->setVisible(twoChannels);
  faderB_->setVisible(twoChannels);
  lock_->setVisible(twoChannels && look.lock.visible);
  signalB_->setVisible(twoChannels && look.b.signal.visible);
  muteB_->setVisible(twoChannels && look.b.mute.visible);
  soloB_->setVisible(twoChannels && look.b.solo.visible);

  // The fold is read from the current height, so resizing happens only when the requested state
  // differs. Collapsed, the upper panel becomes 74 - 2 = 72 pixels; expanded it returns to 301.
  if (look.collapsed != (height() == kCollapsedHeight)) {
    // Off line the block folds to its head: the model, the name, stand-by, power and on line.
    const int h = look.collapsed ? kCollapsedHeight : kSize.height();
    setFixedHeight(h);
    upper_->resize(upper_->width(), look.collapsed ? h - 2 : kUpperHeight);
  }
  body_->setVisible(!look.collapsed);
  lower_->setVisible(!look.collapsed);
  // Changes to the children do not repaint the decorations of the panels beneath them, so both
  // panels are updated explicitly.
  if (decorations) {
    upper_->update();
    body_->update();
  }
}

void CompleteBlock::paintUpper(QPainter& p) const { paintHead(p, look_); }

void CompleteBlock::paintBody(QPainter& p) const {
  paintSides(p, *body_);
  paintLights(p, look_, -1);  // the meters' bottom label sits where a second line would
  // Scale ticks beside the meters (Rayita_*): one column for a bridged block.
  const QColor tick = labelColour(look_);
  // A bridged block has one tick column at x 45, right of the 21-wide meter ending at 42.
  // Otherwise the columns at 23 and 38 sit between the meters at 8..22 and 41..55.
  for (int i = 0; i < kTicks; ++i) {
    const int y = tickY(i);
    if (look_.bridged) {
      p.fillRect(QRect(45, y, 3, 1), tick);
    } else {
      p.fillRect(QRect(23, y, 3, 1), tick);
      p.fillRect(QRect(38, y, 3, 1), tick);
    }
  }
  p.setPen(labelColour(look_));
  p.setFont(smallFont(8));
  // The dB label sits beside dial A: between the two dials unbridged, and right of the centred
  // dial when bridged.
  const int unitX = look_.bridged ? 43 : 26;
  p.drawText(QRect(unitX, 288 - kBodyTop, 16, 10), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("dB"));
}

}  // namespace corvane::ui

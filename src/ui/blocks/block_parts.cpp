/*
 * Holds the parts shared by the amplifier blocks. DecoratedPanel fills its background, draws its
 * bevel and then runs an optional painter callback, so fixed decorations need no widgets.
 * PowerPicture paints a circular arrow over the power button's face and turns a left double-click
 * into a signal. BlockBase names each child as its prefix plus the block's position, forwards
 * button gestures as (position, control), builds the head, channel panels and light rows in
 * buildCommon, and pushes a block look into them in applyCommon. buildCommon must run before
 * applyCommon and paintLights, which read the widgets and the light offsets it stores; applyCommon
 * also uses load, attenuation, signal and mute widgets that the derived block has to create first.
 */
#include "ui/blocks/block_parts.h"

#include "ui/widgets/colour.h"
#include "ui/widgets/led.h"
#include "ui/widgets/panel_button.h"
#include "ui/widgets/text_panel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace corvane::ui {

DecoratedPanel::DecoratedPanel(Rgb background, Bevel edge, QWidget* parent)
    : QWidget(parent), background_(background), edge_(edge) {
  // paintEvent fills the whole rectangle itself, so Qt can skip erasing the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void DecoratedPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), toQColor(background_));
  drawBevel(p, rect(), edge_);
  // The callback runs last, so decorations land on top of the fill and the bevel; an empty
  // function is skipped.
  if (painter_) painter_(p);
}

PowerPicture::PowerPicture(QWidget* parent) : QWidget(parent) {
  // Hidden until setLook asks for it to be shown.
  hide();
  setToolTip(QStringLiteral("Double click to SCAN and MONITOR"));
}

void PowerPicture::setLook(bool shown, bool red) {
  // The early return skips repaints when neither visibility nor colour changes. Visibility is
  // judged relative to the parent, so a hidden ancestor does not make every call look like a
  // change.
  if (shown == isVisibleTo(parentWidget()) && red == red_) return;
  red_ = red;
  setVisible(shown);
  update();
}

// A circular arrow: the way back to a lost amplifier.
void PowerPicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor c = red_ ? QColor(0xFF, 0x00, 0x00) : QColor(0x00, 0x00, 0x00);
  // The picture takes the place of the caption on the button's face.
  if (const auto* button = qobject_cast<const PanelButton*>(parentWidget()))
    p.fillRect(rect(), button->colour());
  // The 2.5-pixel inset keeps the 2-pixel pen inside the widget: a 22x20 picture gives a 17x15 arc
  // box.
  const QRectF r = QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5);
  p.setPen(QPen(c, 2));
  // Angles are in sixteenths of a degree. The arc starts at 12 o'clock and sweeps 270 degrees
  // counter-clockwise to 3 o'clock, leaving the top-right quarter open.
  p.drawArc(r, 90 * 16, 270 * 16);
  QPainterPath head;
  // The head sits where the arc starts: a triangle whose point is 3.5 pixels right of the top
  // centre, on a 6-pixel base one pixel to its left.
  const QPointF tip(r.center().x(), r.top());
  head.moveTo(tip + QPointF(3.5, 0));
  head.lineTo(tip + QPointF(-1, -3));
  head.lineTo(tip + QPointF(-1, 3));
  head.closeSubpath();
  p.fillPath(head, c);
  // The picture covers the button's face, so it carries the button's focus frame too.
  if (const auto* button = qobject_cast<const PanelButton*>(parentWidget()); button && button->hasFocus())
    drawFocusFrame(p, rect().adjusted(0, 0, -1, -1), button->colour());
}

void PowerPicture::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) emit doubleClicked();
  // Accepted for every button, so double-clicks on the picture are not passed on to the power
  // button underneath.
  e->accept();
}

BlockBase::BlockBase(int position, QString namePrefix, QWidget* parent)
    : QWidget(parent), position_(position), namePrefix_(std::move(namePrefix)) {}

void BlockBase::name(QWidget* w, const QString& prefix) const {
  w->setObjectName(namePrefix_ + controlName(prefix, position_));
  // Only an empty accessible name is replaced, so one set earlier survives.
  if (w->accessibleName().isEmpty()) w->setAccessibleName(w->objectName());
}

void BlockBase::forwardClick(PanelButton* b, Control c) {
  // c is captured by value. With this as the connection's context, the connection ends when the
  // block is destroyed.
  connect(b, &PanelButton::clicked, this, [this, c] { emit clicked(position_, c); });
}

void BlockBase::forwardDoubleClick(PanelButton* b, Control c) {
  connect(b, &PanelButton::doubleClicked, this, [this, c] { emit doubleClicked(position_, c); });
}

namespace {
// The alarm lights as tall as the 15-pixel row step allows with a clear gap below each: 10
// pixels (was 8), 14 wide between the block's edge and the black line to the letter.
constexpr int kLightHeight = 10;
}  // namespace

void BlockBase::buildCommon(QWidget* upper, QWidget* body, int channelTop, int lightsTop, int lightsStep) {
  // Kept for applyCommon and paintLights, which redraw the light rows from these offsets.
  lightsTop_ = lightsTop;
  lightsStep_ = lightsStep;
  model_ = make<TextPanel>(upper, prefix::Model, {2, 2, 59, 13});
  name_ = make<TextPanel>(upper, prefix::Name, {2, 16, 59, 13});
  for (TextPanel* t : {model_, name_}) t->setBevel(Bevel::Lowered);
  // Only the model panel forwards clicks; the name panel's clicks go nowhere.
  connect(model_, &TextPanel::clicked, this, [this] { emit clicked(position_, Control::Model); });

  standBy_ = make<Led>(upper, prefix::StandBy, {10, 42, 10, 10}, Led::Shape::Round);
  power_ = make<PanelButton>(upper, prefix::Power, {32, 30, 26, 24});
  power_->setBold(true);
  forwardDoubleClick(power_, Control::Power);
  // Parented to the power button and inset 2 pixels on each side: 26x24 leaves a 22x20 picture.
  picture_ = make<PowerPicture>(power_, prefix::PowerPicture, {2, 2, 22, 20});
  connect(picture_, &PowerPicture::doubleClicked, this,
          [this] { emit doubleClicked(position_, Control::PowerPicture); });

  // Two 29-pixel panels at x 2 and 32 fill the 59-pixel width with a 1-pixel gap between them.
  channelA_ = make<TextPanel>(body, prefix::ChannelA, {2, channelTop, 29, 13});
  channelB_ = make<TextPanel>(body, prefix::ChannelB, {32, channelTop, 29, 13});
  for (TextPanel* t : {channelA_, channelB_}) t->setBevel(Bevel::Lowered);

  const int h = kLightHeight;
  // Three rows at lightsTop, +step and +2*step. The complete block passes 17 and 15, which puts
  // the rows at body y 17, 32 and 47.
  tempA_ = make<Led>(body, prefix::TempA, {8, lightsTop, 14, h}, Led::Shape::Rectangle);
  tempB_ = make<Led>(body, prefix::TempB, {41, lightsTop, 14, h}, Led::Shape::Rectangle);
  faultA_ = make<Led>(body, prefix::FaultA, {8, lightsTop + lightsStep, 14, h}, Led::Shape::Rectangle);
  faultB_ = make<Led>(body, prefix::FaultB, {41, lightsTop + lightsStep, 14, h}, Led::Shape::Rectangle);
  clipA_ = make<Led>(body, prefix::ClipA, {8, lightsTop + 2 * lightsStep, 14, h}, Led::Shape::Rectangle);
  clipB_ = make<Led>(body, prefix::ClipB, {41, lightsTop + 2 * lightsStep, 14, h}, Led::Shape::Rectangle);
}

const QString kAttenuationHint = QStringLiteral("Double click to set value");

// A copy keeps every other field of the look; only the lit state and the unlit colour change.
LightLook lostLight(const LightLook& l, Rgb unlit) {
  LightLook lost = l;
  lost.on = false;
  lost.unlit = unlit;
  return lost;
}

// A 1-pixel grey line on the left and a white one on the right continue the lowered edge down the
// body.
void paintSides(QPainter& p, const QWidget& body) {
  p.fillRect(QRect(0, 0, 1, body.height()), QColor(0x80, 0x80, 0x80));
  p.fillRect(QRect(body.width() - 1, 0, 1, body.height()), Qt::white);
}

QColor labelColour(const AmpBlockLook& look) {
  return look.disconnected ? QColor(0x80, 0x80, 0x80) : QColor(0x00, 0x00, 0x00);
}

void BlockBase::applyCommon(const AmpBlockLook& look, bool reduced) {
  // A lost amplifier's status lights use the default silver unlit colour.
  auto light = [&look](const LightLook& l) { return look.disconnected ? lostLight(l) : l; };
  if (reduced) {
    // Copies are made so the reduced hint replaces both hints without touching the caller's look.
    TextLook model = look.model;
    TextLook name = look.name;
    model.hint = name.hint = look.reducedHint;
    model_->setLook(model);
    name_->setLook(name);
  } else {
    model_->setLook(look.model);
    name_->setLook(look.name);
  }
  standBy_->setLook(light(look.standBy));
  power_->setLook(look.power);
  picture_->setLook(look.reconnectPicture, look.reconnectPictureRed);
  channelA_->setLook(look.a.name);
  channelB_->setLook(look.b.name);
  tempA_->setLook(light(look.a.temperature));
  tempB_->setLook(light(look.b.temperature));
  faultA_->setLook(light(look.a.protection));
  faultB_->setLook(light(look.b.protection));
  clipA_->setLook(light(look.a.clip));
  clipB_->setLook(light(look.b.clip));
  loadA_->setLook(look.a.load);
  loadB_->setLook(look.b.load);
  attA_->setLook({look.a.fader.text, look.a.fader.textColour, true, colour::White, kAttenuationHint});
  attB_->setLook({look.b.fader.text, look.b.fader.textColour, true, colour::White, kAttenuationHint});
  // The signal lights of a lost amplifier go grey, the status lights silver.
  auto signal = [&look](const LightLook& l) { return look.disconnected ? lostLight(l, colour::Gray) : l; };
  signalA_->setLook(signal(reduced ? look.a.reducedSignal : look.a.signal));
  signalB_->setLook(signal(reduced ? look.b.reducedSignal : look.b.signal));
  muteA_->setLook(look.a.mute);
  muteB_->setLook(look.b.mute);

  // laidOut_ makes the first call lay out even though bridgedLayout_ starts false. After that,
  // geometry changes only when the bridge state flips.
  if (!laidOut_ || look.bridged != bridgedLayout_) {
    laidOut_ = true;
    bridgedLayout_ = look.bridged;
    // The top set in buildCommon is kept; only the width changes.
    const int ct = channelA_->y();
    channelA_->setGeometry(2, ct, look.bridged ? 59 : 29, 13);
    // Bridged: the light pairs close up around a black mark in the middle.
    const int wA = look.bridged ? 11 : 14;
    const int xA = look.bridged ? 19 : 8;
    const int xB = look.bridged ? 33 : 41;
    for (int row = 0; row < 3; ++row) {
      Led* pair[2] = {row == 0   ? tempA_
                      : row == 1 ? faultA_
                                 : clipA_,
                      row == 0   ? tempB_
                      : row == 1 ? faultB_
                                 : clipB_};
      const int y = lightsTop_ + row * lightsStep_;
      pair[0]->setGeometry(xA, y, wA, kLightHeight);
      pair[1]->setGeometry(xB, y, wA, kLightHeight);
    }
  }
  // A bridged amplifier has one channel: channel B's panel and controls never show.
  channelB_->setVisible(look.b.name.visible && !look.bridged);
}

void BlockBase::paintHead(QPainter& p, const AmpBlockLook& look) const {
  p.setPen(labelColour(look));
  p.setFont(smallFont(8, true));
  p.drawText(QRect(2, 29, 28, 11), Qt::AlignCenter, QStringLiteral("STBY"));
}

void BlockBase::paintLights(QPainter& p, const AmpBlockLook& look, int line2) const {
  p.setFont(smallFont(9, true));
  // Separator under the head.
  const int lineY = channelA_->y() - 2;
  p.fillRect(QRect(2, lineY, 59, 1), QColor(0x80, 0x80, 0x80));
  p.fillRect(QRect(2, lineY + 1, 59, 1), Qt::white);
  const QString letters[3] = {QStringLiteral("T"), QStringLiteral("P"), QStringLiteral("C")};
  for (int row = 0; row < 3; ++row) {
    const int y = lightsTop_ + row * lightsStep_;
    // Bridged rows get only the middle mark, with no letters or connecting lines.
    if (look.bridged) {
      p.fillRect(QRect(30, y + 1, 3, 8), Qt::black);
      continue;
    }
    // y + 5 is the middle row of a 10-pixel light; the lines span 22..26 and 37..41, bridging to
    // the letter box at 26..37.
    p.fillRect(QRect(22, y + 5, 4, 1), Qt::black);
    p.fillRect(QRect(37, y + 5, 4, 1), Qt::black);
    p.setPen(labelColour(look));
    p.drawText(QRect(26, y - 1, 11, 12), Qt::AlignCenter, letters[row]);
  }
  // A negative line2 leaves out the lower separator.
  if (line2 < 0) return;
  // Separator under the lights.
  p.fillRect(QRect(2, line2, 59, 1), QColor(0x80, 0x80, 0x80));
  p.fillRect(QRect(2, line2 + 1, 59, 1), Qt::white);
}

}  // namespace corvane::ui

/*
 * Implements the zone strip, the master strip and the meter legend column. Each constructor builds
 * named child widgets at fixed pixel positions and re-emits their signals with its own number and
 * a Control tag. It then applies a default look. Each setLook skips an unchanged look after the
 * first call and hands the parts of the look to the children. paintEvent draws the frame and the
 * fixed captions, which are not widgets. LegendColumn picks its complete or reduced layout once,
 * in the constructor.
 */
#include "ui/blocks/strips.h"

#include "ui/widgets/arrow_pair.h"
#include "ui/widgets/colour.h"
#include "ui/widgets/fader.h"
#include "ui/widgets/led.h"
#include "ui/widgets/panel_button.h"
#include "ui/widgets/text_panel.h"

#include <QPainter>

namespace corvane::ui {

namespace {

// Creates W from the given arguments followed by parent, and uses one text as both objectName and
// accessible name so the control can be found by either.
template <typename W, typename... Args>
W* child(QWidget* parent, const QString& name, const QRect& r, Args&&... args) {
  auto* w = new W(std::forward<Args>(args)..., parent);
  w->setObjectName(name);
  w->setAccessibleName(name);
  w->setGeometry(r);
  return w;
}

// The fill comes before the bevel and covers the whole rect. The strips set WA_OpaquePaintEvent,
// so nothing behind them is drawn.
void paintStripFrame(QPainter& p, const QRect& r) {
  p.fillRect(r, toQColor(colour::ButtonFace));
  drawBevel(p, r, Bevel::Raised);
}

// The four indicator rows shared by the zone and the master strips: light, caption below.
const QString kLightCaptions[4] = {QStringLiteral("Off"), QStringLiteral("ATT"), QStringLiteral("Z"),
                                   QStringLiteral("Prot")};

}  // namespace

// zone_ is captured through this by every signal lambda, so each emitted signal carries the number
// the strip was built with.
ZoneStrip::ZoneStrip(int zone, QWidget* parent) : QWidget(parent), zone_(zone) {
  setObjectName(controlName(prefix::ZoneStrip, zone));
  setAccessibleName(objectName());
  setFixedSize(kSize);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // n(prefix) appends the zone number; zone 3 gives "On_Grupo_3", for example.
  auto n = [zone](const QString& prefix) { return controlName(prefix, zone); };
  auto* header = child<QWidget>(this, n(prefix::ZoneHeader), {0, 0, 50, 17});
  name_ = child<TextPanel>(header, n(prefix::ZoneName), {1, 1, 48, 15});
  name_->setBevel(Bevel::Lowered);
  name_->setFontPixels(9, true);
  connect(name_, &TextPanel::clicked, this, [this] { emit clicked(zone_, Control::ZoneName); });
  on_ = child<PanelButton>(this, n(prefix::ZoneOn), {2, 19, 22, 14});
  off_ = child<PanelButton>(this, n(prefix::ZoneOff), {26, 19, 22, 14});
  auto* faderPanel = child<QWidget>(this, n(prefix::ZoneFaderPanel), {1, 35, 28, 106});
  fader_ = child<Fader>(faderPanel, n(prefix::ZoneFader), {3, 2, 22, 80});
  value_ = child<TextPanel>(faderPanel, n(prefix::ZoneFaderValue), {1, 83, 26, 12});
  value_->setBevel(Bevel::Lowered);
  mute_ = child<PanelButton>(this, n(prefix::ZoneMute), {2, 144, 22, 14});
  solo_ = child<PanelButton>(this, n(prefix::ZoneSolo), {26, 144, 22, 14});
  for (PanelButton* b : {on_, off_, mute_, solo_}) b->setBold(true);
  auto* lights = child<QWidget>(this, n(prefix::ZoneLights), {30, 35, 19, 106});
  // Pointers to the members let one loop fill all four. Light i sits at y = 3 + 26i inside the
  // lights panel (3, 29, 55, 81), in the order of kLightCaptions.
  Led** leds[4] = {&offLight_, &attLight_, &loadLight_, &protLight_};
  const QString names[4] = {prefix::ZoneOffLight, prefix::ZoneAttLight, prefix::ZoneLoadLight,
                            prefix::ZoneProtLight};
  for (int i = 0; i < 4; ++i) {
    *leds[i] = child<Led>(lights, n(names[i]), {5, 3 + i * 26, 9, 9}, Led::Shape::Round);
  }
  connect(on_, &PanelButton::clicked, this, [this] { emit clicked(zone_, Control::ZoneOn); });
  connect(off_, &PanelButton::clicked, this, [this] { emit clicked(zone_, Control::ZoneOff); });
  connect(mute_, &PanelButton::clicked, this, [this] { emit clicked(zone_, Control::ZoneMute); });
  connect(solo_, &PanelButton::clicked, this, [this] { emit clicked(zone_, Control::ZoneSolo); });
  // Pressed carries 0 because the fader's pressed signal has no value. Moved and Released forward
  // the fader's value.
  connect(fader_, &Fader::pressed, this,
          [this] { emit faderTouched(zone_, Control::ZoneFader, FaderEvent::Pressed, 0); });
  connect(fader_, &Fader::moved, this,
          [this](int v) { emit faderTouched(zone_, Control::ZoneFader, FaderEvent::Moved, v); });
  connect(fader_, &Fader::released, this,
          [this](int v) { emit faderTouched(zone_, Control::ZoneFader, FaderEvent::Released, v); });
  // The default look goes through setLook's first-call path, so every child is set once.
  setLook(ZoneStripLook{});
}

void ZoneStrip::setLook(const ZoneStripLook& look) {
  if (!first_ && look == look_) return;
  first_ = false;
  look_ = look;
  name_->setLook(look.name);
  on_->setLook(look.on);
  off_->setLook(look.off);
  fader_->setLook(look.fader);
  // The value box has no look of its own. It shows the fader's text in the fader's text colour on
  // white.
  value_->setLook({look.fader.text, look.fader.textColour, true, colour::White, {}});
  mute_->setLook(look.mute);
  solo_->setLook(look.solo);
  offLight_->setLook(look.offLight);
  attLight_->setLook(look.attenuation);
  loadLight_->setLook(look.loadAlarm);
  protLight_->setLook(look.protection);
}

// Captions line up with the children. "dB" sits at y = 131, just below the value box (35 + 83 + 12
// = 130). Each light caption sits 13 pixels below its light's row: row 0 at 48, row 1 at 74.
void ZoneStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintStripFrame(p, rect());
  p.setPen(Qt::black);
  p.setFont(smallFont(7));
  p.drawText(QRect(1, 35 + 96, 28, 10), Qt::AlignCenter, QStringLiteral("dB"));
  for (int i = 0; i < 4; ++i) {
    p.drawText(QRect(30, 35 + 13 + i * 26, 19, 10), Qt::AlignCenter, kLightCaptions[i]);
  }
}

// The master strip takes no number: its names are fixed and every click carries 0.
MasterStrip::MasterStrip(QWidget* parent) : QWidget(parent) {
  setObjectName(master_name::Strip);
  // The accessible name differs from objectName here, unlike the numbered strips.
  setAccessibleName(QStringLiteral("MASTER"));
  setFixedSize(kSize);
  setAttribute(Qt::WA_OpaquePaintEvent);
  on_ = child<PanelButton>(this, master_name::On, {3, 20, 26, 16});
  off_ = child<PanelButton>(this, master_name::Off, {31, 20, 26, 16});
  mute_ = child<PanelButton>(this, master_name::Mute, {3, 40, 54, 16});
  for (PanelButton* b : {on_, off_, mute_}) b->setBold(true);
  Led** leds[4] = {&offLight_, &attLight_, &loadLight_, &protLight_};
  const QString names[4] = {master_name::OffLight, master_name::AttLight, master_name::LoadLight,
                            master_name::ProtLight};
  // Master lights step 22 pixels (64, 86, 108, 130). paintEvent draws each caption to their right,
  // 2 pixels higher.
  for (int i = 0; i < 4; ++i) {
    *leds[i] = child<Led>(this, names[i], {8, 64 + i * 22, 11, 11}, Led::Shape::Round);
  }
  connect(on_, &PanelButton::clicked, this, [this] { emit clicked(0, Control::MasterOn); });
  connect(off_, &PanelButton::clicked, this, [this] { emit clicked(0, Control::MasterOff); });
  connect(mute_, &PanelButton::clicked, this, [this] { emit clicked(0, Control::MasterMute); });
  setLook(MasterStripLook{});
}

void MasterStrip::setLook(const MasterStripLook& look) {
  if (!first_ && look == look_) return;
  first_ = false;
  look_ = look;
  on_->setLook(look.on);
  off_->setLook(look.off);
  mute_->setLook(look.mute);
  offLight_->setLook(look.offLight);
  attLight_->setLook(look.attenuation);
  loadLight_->setLook(look.loadAlarm);
  protLight_->setLook(look.protection);
}

void MasterStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintStripFrame(p, rect());
  p.setPen(Qt::black);
  p.setFont(smallFont(10, true));
  // The title is painted, not a widget, so the strip's setLook never changes it.
  p.drawText(QRect(0, 2, width(), 16), Qt::AlignCenter, QStringLiteral("MASTER"));
  p.setFont(smallFont(9));
  for (int i = 0; i < 4; ++i) {
    p.drawText(QRect(24, 62 + i * 22, 34, 15), Qt::AlignLeft | Qt::AlignVCenter, kLightCaptions[i]);
  }
}

namespace {
// A caption row: its y in column coordinates and its fixed Latin-1 text.
struct Caption {
  int y;
  const char* text;
};
// Captions level with the rows of the blocks beside them; the column's top is level with the
// blocks' tops (of the upper row in a reduced page).
constexpr Caption kCompleteCaptions[] = {{6, "Model"},  {20, "Id"},    {93, "Temp"},   {108, "Prot"},
                                         {122, "Clip"}, {241, "Ohms"}, {257, "G(dB)"}, {308, "dB -"},
                                         {420, "Mute"}, {434, "Solo"}};
// Reduced captions are drawn once for the upper row and, while lowerRow_ is set, again
// kReducedRowStep pixels lower.
constexpr Caption kReducedCaptions[] = {{4, "Model"},  {18, "Id"},    {76, "Temp"},  {91, "Prot"},
                                        {106, "Clip"}, {123, "Ohms"}, {139, "dB -"}, {170, "Mute"}};
// A reduced column is 2 × 230 = 460 pixels high, so it has room for both rows.
constexpr int kReducedRowStep = 230;  // the lower row of a reduced page
// The reduced signal box at 154 sits between the Ohms/dB rows and Mute; the lower row's box is at
// 154 + 230 = 384.
constexpr int kReducedSignalY = 154;
}  // namespace

LegendColumn::LegendColumn(int zone, bool reduced, QWidget* parent)
    : QWidget(parent), zone_(zone), reduced_(reduced) {
  // twin is empty for a complete column, so n gives plain controlName. For a reduced column it
  // prepends "_2", which is the same form as reducedName.
  const QString twin = reduced ? prefix::Reduced : QString();
  auto n = [&](const QString& prefix) { return twin + controlName(prefix, zone); };
  setObjectName(n(prefix::LegendColumn));
  setAccessibleName(objectName());
  // The height is 448 for a complete column and 460 for a reduced one.
  setFixedSize(kWidth, reduced ? 2 * kReducedRowStep : 448);
  if (reduced) {
    signal_ = child<TextPanel>(this, n(prefix::LegendSignal), {7, kReducedSignalY, 31, 14});
    // The lower signal box starts hidden and appears only through setLowerRow(true).
    lowerSignal_ = child<TextPanel>(this, n(prefix::LegendSignal) + QStringLiteral("_Abajo"),
                                    {7, kReducedSignalY + kReducedRowStep, 31, 14});
    lowerSignal_->hide();
  } else {
    // Only the complete column builds and connects these controls. In a reduced column the
    // pointers stay null, so later code must check reduced_ before using them.
    quantity_ = child<PanelButton>(this, n(prefix::LegendQuantity), {2, 141, 41, 15});
    quantity_->setBold(true);
    unit_ = child<TextPanel>(this, n(prefix::LegendUnit), {2, 157, 41, 12});
    unit_->setTransparent(true);
    scaleButton_ = child<PanelButton>(this, n(prefix::LegendScaleButton), {2, 175, 41, 14});
    scaleButton_->setLook({QStringLiteral("Scale"), colour::ButtonFace, colour::Black, {}});
    scale_ = child<TextPanel>(this, n(prefix::LegendScale), {2, 191, 41, 14});
    scale_->setFramed(true);
    signalArrows_ = child<ArrowPair>(this, n(prefix::LegendSignalArrows), {7, 390, 31, 12}, 1, 2, true);
    signal_ = child<TextPanel>(this, n(prefix::LegendSignal), {7, 405, 31, 14});
    connect(quantity_, &PanelButton::clicked, this, [this] { emit clicked(zone_, Control::LegendQuantity); });
    connect(scaleButton_, &PanelButton::clicked, this, [this] { emit clicked(zone_, Control::LegendScale); });
    connect(signalArrows_, &ArrowPair::stepped, this,
            [this](int v) { emit stepped(zone_, Control::LegendSignal, v); });
  }
  // lowerSignal_ is null in a complete column, hence the null check.
  for (TextPanel* t : {signal_, lowerSignal_}) {
    if (t) t->setFramed(true);
  }
  setLook(MeterLegendLook{});
}

// Has no effect on a complete column or when nothing changes. Otherwise it toggles the second
// signal box and repaints so paintEvent adds or drops the second set of captions.
void LegendColumn::setLowerRow(bool shown) {
  if (!reduced_ || shown == lowerRow_) return;
  lowerRow_ = shown;
  lowerSignal_->setVisible(shown);
  update();
}

void LegendColumn::setLook(const MeterLegendLook& look) {
  if (!first_ && look == look_) return;
  first_ = false;
  look_ = look;
  // Both reduced signal boxes show the same text. The reduced branch returns before touching the
  // complete-only pointers, which are null there.
  const TextLook signal{look.signal, colour::Black, true, colour::White, {}};
  signal_->setLook(signal);
  if (reduced_) {
    lowerSignal_->setLook(signal);
    return;
  }
  quantity_->setLook({look.quantity, colour::ButtonFace, colour::Black, {}});
  unit_->setLook({look.unit, colour::Black, true, colour::ButtonFace, {}});
  // The scale text and its button are hidden together through scaleVisible.
  scale_->setLook({look.scale, colour::Black, look.scaleVisible, colour::White, {}});
  scaleButton_->setVisible(look.scaleVisible);
  signalArrows_->setLook(look.signalArrows, true);
}

// Unlike the strips, there is no background fill here. Each caption is drawn in a 12-pixel box
// starting one pixel above its y.
void LegendColumn::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(Qt::black);
  p.setFont(smallFont(9, true));
  auto draw = [&](const Caption& c, int dy) {
    p.drawText(QRect(2, c.y + dy - 1, kWidth - 4, 12), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromLatin1(c.text));
  };
  if (reduced_) {
    for (const Caption& c : kReducedCaptions) {
      draw(c, 0);
      if (lowerRow_) draw(c, kReducedRowStep);
    }
  } else {
    for (const Caption& c : kCompleteCaptions) draw(c, 0);
  }
}

}  // namespace corvane::ui

/*
 * Builds the reduced block's fixed layout and redraws it from an AmpBlockLook. The upper panel
 * paints the head. A body panel inside it paints the sides and lights and holds the controls built
 * by buildCommon. The lower panel holds the load and attenuation readouts, the signal lights and
 * the mutes. setLook applies the shared parts through applyCommon. When the look is collapsed it
 * shrinks the block to kCollapsedHeight and hides the body and lower panels.
 */
#include "ui/blocks/reduced_block.h"

#include "ui/widgets/led.h"
#include "ui/widgets/panel_button.h"
#include "ui/widgets/text_panel.h"

#include <QPainter>

namespace corvane::ui {

namespace {
constexpr int kBodyTop = 56;  // below the power button; folds away while off line
constexpr int kUpperHeight = 118;
}  // namespace

ReducedBlock::ReducedBlock(int position, QWidget* parent) : BlockBase(position, prefix::Reduced, parent) {
  name(this, prefix::Block);
  setFixedSize(kSize);
  upper_ = make<DecoratedPanel>(this, prefix::UpperPanel, {2, 2, 63, kUpperHeight}, colour::Silver,
                                Bevel::Lowered);
  lower_ = make<DecoratedPanel>(this, prefix::LowerPanel, {2, 2 + kUpperHeight, 63, 76}, colour::ButtonFace,
                                Bevel::Raised);
  body_ = new DecoratedPanel(colour::Silver, Bevel::None, upper_);
  // Body geometry is in upper-panel coordinates: the body starts at 56 and is 118 − 56 − 1 = 61
  // pixels high.
  body_->setGeometry(0, kBodyTop, 63, kUpperHeight - kBodyTop - 1);
  upper_->setPainter([this](QPainter& p) { paintHead(p, look_); });
  body_->setPainter([this](QPainter& p) {
    paintSides(p, *body_);
    // Lights belong at 115 in upper-panel terms, so inside the body they are drawn at 115 − 56 =
    // 59.
    paintLights(p, look_, 115 - kBodyTop);
  });

  // The rows passed to buildCommon are rebased onto the body the same way: 59 and 74 become 3 and
  // 18.
  buildCommon(upper_, body_, 59 - kBodyTop, 74 - kBodyTop, 15);
  loadA_ = make<TextPanel>(lower_, prefix::LoadA, {4, 3, 20, 13});
  loadB_ = make<TextPanel>(lower_, prefix::LoadB, {39, 3, 20, 13});
  attA_ = make<TextPanel>(lower_, prefix::AttenuationA, {4, 19, 26, 13});
  attB_ = make<TextPanel>(lower_, prefix::AttenuationB, {34, 19, 26, 13});
  for (TextPanel* t : {loadA_, loadB_, attA_, attB_}) {
    t->setBevel(Bevel::Lowered);
    t->setFontPixels(9);
  }
  signalA_ = make<Led>(lower_, prefix::SignalA, {6, 36, 17, 9}, Led::Shape::Rectangle);
  signalB_ = make<Led>(lower_, prefix::SignalB, {40, 36, 17, 9}, Led::Shape::Rectangle);
  muteA_ = make<PanelButton>(lower_, prefix::MuteA, {4, 50, 21, 13});
  muteB_ = make<PanelButton>(lower_, prefix::MuteB, {38, 50, 21, 13});
  for (PanelButton* b : {muteA_, muteB_}) b->setBold(true);
  forwardClick(muteA_, Control::MuteA);
  forwardClick(muteB_, Control::MuteB);
  // Applying the default look gives every child its first state. first_ forces this even though
  // the look equals the default-constructed look_.
  setLook(AmpBlockLook{});
}

void ReducedBlock::setLook(const AmpBlockLook& look) {
  if (!first_ && look == look_) return;
  // The painted labels and marks change only with the lost look and the bridge layout.
  const bool decorations = first_ || look.disconnected != look_.disconnected || look.bridged != look_.bridged;
  first_ = false;
  look_ = look;
  applyCommon(look, true);
  // Comparing with the current height makes the resize run only when the collapsed state flips.
  // Collapsed gives 57 high with the upper panel at 55; expanded restores 198 and 118.
  if (look.collapsed != (height() == kCollapsedHeight)) {
    const int h = look.collapsed ? kCollapsedHeight : kSize.height();
    setFixedHeight(h);
    upper_->resize(upper_->width(), look.collapsed ? h - 2 : kUpperHeight);
  }
  body_->setVisible(!look.collapsed);
  lower_->setVisible(!look.collapsed);
  if (decorations) {
    upper_->update();
    body_->update();
  }
}

}  // namespace corvane::ui

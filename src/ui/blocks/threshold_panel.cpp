/*
 * Builds a block position's threshold panel, with columns A and B each holding max and min value
 * boxes, step arrows and an Auto button. setLook applies a ThresholdPanelLook to them. Arrow steps
 * and Auto clicks are re-emitted with the column's Control tag, without the position. When column
 * B is hidden, column A moves to a centred left edge, and paintEvent draws the Max and Min
 * captions only over the shown columns. The panel starts hidden, and its visibility then follows
 * the look.
 */
#include "ui/blocks/threshold_panel.h"

#include "ui/widgets/arrow_pair.h"
#include "ui/widgets/colour.h"
#include "ui/widgets/panel_button.h"
#include "ui/widgets/text_panel.h"

#include <QPainter>

namespace corvane::ui {

namespace {
constexpr int kColumnWidth = 28;
constexpr int kLeftA = 3;
constexpr int kLeftB = 35;
// 19 is midway between kLeftA (3) and kLeftB (35). That is where column A goes when column B is
// hidden.
constexpr int kLeftCentred = 19;
// The indices are used directly: 0 and 3 are the painted captions, 1 and 4 the text boxes, 2 and 5
// the arrows, and 6 the Auto button.
constexpr int kRows[] = {3, 14, 30, 47, 58, 74, 96};  // Max, box, arrows, Min, box, arrows, Auto
}  // namespace

ThresholdPanel::ThresholdPanel(int position, QWidget* parent) : QWidget(parent) {
  setObjectName(controlName(prefix::ThresholdPanel, position));
  setAccessibleName(objectName());
  setFixedSize(kSize);
  setAttribute(Qt::WA_OpaquePaintEvent);
  a_ = makeColumn(position, true);
  b_ = makeColumn(position, false);
  // The panel is hidden at construction; the setLook call that follows then sets visibility from
  // the default look.
  hide();
  setLook(ThresholdPanelLook{});
}

ThresholdPanel::Column ThresholdPanel::makeColumn(int position, bool a) {
  Column c;
  auto named = [position](QWidget* w, const QString& prefix) {
    w->setObjectName(controlName(prefix, position));
    w->setAccessibleName(w->objectName());
  };
  c.maxText = new TextPanel(this);
  c.minText = new TextPanel(this);
  named(c.maxText, a ? prefix::MaxTextA : prefix::MaxTextB);
  named(c.minText, a ? prefix::MinTextA : prefix::MinTextB);
  for (TextPanel* t : {c.maxText, c.minText}) {
    t->setBevel(Bevel::Lowered);
    t->setFontPixels(9);
  }
  c.maxArrow = new ArrowPair(1, 20, false, this);
  c.minArrow = new ArrowPair(1, 20, false, this);
  named(c.maxArrow, a ? prefix::MaxArrowA : prefix::MaxArrowB);
  named(c.minArrow, a ? prefix::MinArrowA : prefix::MinArrowB);
  c.autoButton = new PanelButton(this);
  named(c.autoButton, a ? prefix::AutoA : prefix::AutoB);
  c.autoButton->setFontPixels(9);
  // The tags are captured by value, so each column's lambdas emit that column's own tags.
  const Control maxC = a ? Control::MaxArrowA : Control::MaxArrowB;
  const Control minC = a ? Control::MinArrowA : Control::MinArrowB;
  const Control autoC = a ? Control::AutoA : Control::AutoB;
  connect(c.maxArrow, &ArrowPair::stepped, this, [this, maxC](int v) { emit stepped(maxC, v); });
  connect(c.minArrow, &ArrowPair::stepped, this, [this, minC](int v) { emit stepped(minC, v); });
  connect(c.autoButton, &PanelButton::clicked, this, [this, autoC] { emit clicked(autoC); });
  place(c, a ? kLeftA : kLeftB);
  return c;
}

// left is stored so paintEvent can put the captions over the column.
void ThresholdPanel::place(Column& c, int left) {
  c.left = left;
  c.maxText->setGeometry(left, kRows[1], kColumnWidth, 14);
  c.maxArrow->setGeometry(left, kRows[2], kColumnWidth, 12);
  c.minText->setGeometry(left, kRows[4], kColumnWidth, 14);
  c.minArrow->setGeometry(left, kRows[5], kColumnWidth, 12);
  c.autoButton->setGeometry(left, kRows[6], kColumnWidth, 16);
}

void ThresholdPanel::apply(Column& c, const ThresholdColumnLook& look) {
  c.maxText->setLook({look.maxText, colour::Black, true, colour::White, {}});
  c.minText->setLook({look.minText, colour::Black, true, colour::White, {}});
  c.maxArrow->setLook(look.maxArrow, look.arrowsEnabled);
  c.minArrow->setLook(look.minArrow, look.arrowsEnabled);
  c.autoButton->setLook(look.autoButton);
}

void ThresholdPanel::setLook(const ThresholdPanelLook& look) {
  if (!first_ && look == look_) return;
  // Column A is repositioned only on the first call or when column B's visibility flips.
  const bool moved = first_ || look.columnBVisible != look_.columnBVisible;
  first_ = false;
  look_ = look;
  setVisible(look.visible);
  if (moved) place(a_, look.columnBVisible ? kLeftA : kLeftCentred);
  apply(a_, look.a);
  apply(b_, look.b);
  for (QWidget* w : {static_cast<QWidget*>(b_.maxText), static_cast<QWidget*>(b_.minText),
                     static_cast<QWidget*>(b_.maxArrow), static_cast<QWidget*>(b_.minArrow),
                     static_cast<QWidget*>(b_.autoButton)}) {
    // Column B's widgets all follow columnBVisible. Its Auto button also needs its own visible
    // flag, so a shown column B can still lack Auto.
    w->setVisible(look.columnBVisible && (w != b_.autoButton || look.b.autoButton.visible));
  }
  // The captions depend on columnBVisible and on column A's left, so the panel is repainted after
  // every applied change.
  update();
}

void ThresholdPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0xE0, 0xE0, 0xE0));
  drawBevel(p, rect(), Bevel::Raised);
  p.setPen(Qt::black);
  p.setFont(smallFont(9, true));
  // Column B's captions are skipped while it is hidden; column A's are drawn at its current left,
  // 3 or 19.
  for (const Column* c : {&a_, &b_}) {
    if (c == &b_ && !look_.columnBVisible) continue;
    p.drawText(QRect(c->left, kRows[0], kColumnWidth, 11), Qt::AlignCenter, QStringLiteral("Max"));
    p.drawText(QRect(c->left, kRows[3], kColumnWidth, 11), Qt::AlignCenter, QStringLiteral("Min"));
  }
}

}  // namespace corvane::ui

// Instrument widgets: each look shows as the widget's state, and an equal look repaints
// nothing.
#include "ui/widgets/arrow_pair.h"
#include "ui/widgets/colour.h"
#include "ui/widgets/fader.h"
#include "ui/widgets/knob.h"
#include "ui/widgets/led.h"
#include "ui/widgets/led_bar.h"
#include "ui/widgets/panel_button.h"
#include "ui/widgets/text_panel.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane::ui {
namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  // Installs the counter as an event filter on the widget, so each event for it passes through
  // eventFilter first. Paints that happened before construction are not counted, so tests create
  // the counter only after the widget has settled.
  explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
  int paints = 0;

 protected:
  // Returning false passes every event on to the widget unchanged. The filter only counts paints
  // and never swallows them.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// grab() renders the widget into a pixmap, so the colour read is what its paint code draws, in
// widget-local coordinates.
QColor pixelAt(QWidget* w, QPoint p) { return w->grab().toImage().pixelColor(p); }

// Showing and then processing events delivers the pending show, layout and paint events before any
// assertion reads state or pixels. The template takes any widget, whether holder, fader or LED.
template <typename W>
void showAndSettle(W& w) {
  w.show();
  QApplication::processEvents();
}

TEST(PanelButtonTest, LookBecomesCaptionColoursBevelHintAndState) {
  struct Case {
    ButtonLook look;
  };
  const Case cases[] = {
      {{QStringLiteral("ON"), colour::Blue, colour::White, QStringLiteral("Double Click to ON/OFF"), true,
        true, true, Bevel::None}},
      {{QStringLiteral("M"), 0xA8A8A8, colour::Black, {}, true, true, false, Bevel::Raised}},
      {{QStringLiteral("S"), colour::Yellow, colour::Black, QStringLiteral("solo"), false, true, true,
        Bevel::Lowered}},
      {{QStringLiteral("L"), colour::Red, colour::White, {}, true, false, false, Bevel::Raised}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.look.caption.toStdString());
    QWidget holder;
    // The button is created with the holder as its Qt parent, so it is deleted with the holder at
    // the end of each loop pass.
    auto& b = *new PanelButton(&holder);
    b.resize(26, 24);
    b.setLook(c.look);
    // The holder is shown, not the button. A button that its look already hid stays hidden, so
    // isVisible reflects only the look's flag.
    showAndSettle(holder);
    EXPECT_EQ(b.property("text").toString(), c.look.caption);
    EXPECT_EQ(b.accessibleName(), c.look.caption);
    EXPECT_EQ(b.property("colour").value<QColor>(), toQColor(c.look.colour));
    EXPECT_EQ(b.property("fontColour").value<QColor>(), toQColor(c.look.fontColour));
    EXPECT_EQ(b.property("down").toBool(), c.look.down);
    EXPECT_EQ(b.toolTip(), c.look.hint);
    EXPECT_EQ(b.isEnabled(), c.look.enabled);
    EXPECT_EQ(b.isVisible(), c.look.visible);
    // Hidden buttons get no pixel check. For a 24-pixel-high button, the probe sits at (4, 20).
    if (c.look.visible) {
      EXPECT_EQ(pixelAt(&b, {4, b.height() - 4}), toQColor(c.look.colour));  // face away from the caption
    }
  }
}

TEST(PanelButtonTest, ForwardsClickAndDoubleClick) {
  PanelButton b;
  b.resize(26, 24);
  showAndSettle(b);
  QSignalSpy clicks(&b, &PanelButton::clicked);
  QSignalSpy doubles(&b, &PanelButton::doubleClicked);
  QTest::mouseClick(&b, Qt::LeftButton);
  EXPECT_EQ(clicks.count(), 1);
  QTest::mouseDClick(&b, Qt::LeftButton);
  EXPECT_EQ(doubles.count(), 1);
}

TEST(LookWidgetsTest, EqualLookRepaintsNothingAndAChangeRepaintsOnce) {
  PanelButton b;
  b.resize(26, 24);
  // Only the first four fields are given, and the rest take their defaults.
  ButtonLook look{QStringLiteral("M"), 0xA8A8A8, colour::Black, {}};
  b.setLook(look);
  showAndSettle(b);
  // The counter is attached after the first show, so only repaints caused by the later setLook
  // calls are counted.
  PaintCounter counter(&b);
  b.setLook(look);
  QApplication::processEvents();
  EXPECT_EQ(counter.paints, 0);
  look.colour = colour::Red;
  // Two identical changed looks before one event pass must yield exactly one paint. The second
  // call is equal to the first and requests nothing.
  b.setLook(look);
  b.setLook(look);
  QApplication::processEvents();
  EXPECT_EQ(counter.paints, 1);
}

TEST(TextPanelTest, LookBecomesTextColoursAndHint) {
  TextPanel t;
  t.resize(59, 13);
  t.setLook(
      {QStringLiteral("KRM 6.8"), colour::White, true, 0x0000C8, QStringLiteral("sn: 68T1  ip: 10.0.0.1")});
  showAndSettle(t);
  EXPECT_EQ(t.property("text").toString(), QStringLiteral("KRM 6.8"));
  // 0x0000C8 is split into red, green and blue bytes, giving (0, 0, 200).
  EXPECT_EQ(t.property("colour").value<QColor>(), QColor(0, 0, 200));
  EXPECT_EQ(t.property("fontColour").value<QColor>(), QColor(255, 255, 255));
  EXPECT_EQ(t.toolTip(), QStringLiteral("sn: 68T1  ip: 10.0.0.1"));
  EXPECT_EQ(pixelAt(&t, {1, 1}), QColor(0, 0, 200));
  // The third field goes from true to false, and the panel must be hidden at once, without
  // processing events.
  t.setLook({QStringLiteral("x"), colour::Black, false, colour::White, {}});
  EXPECT_FALSE(t.isVisible());
}

TEST(LedTest, LitShowsItsColourUnlitItsUnlitColour) {
  struct Case {
    Led::Shape shape;
    LightLook look;
    QColor painted;
  };
  const Case cases[] = {
      {Led::Shape::Round, {true, 0xFFFF00, true, {}, 0x7F7F00}, QColor(255, 255, 0)},
      {Led::Shape::Round, {false, 0xFFFF00, true, {}, 0x7F7F00}, QColor(127, 127, 0)},
      {Led::Shape::Rectangle, {true, 0xFF0000, true, {}, 0x7F0000}, QColor(255, 0, 0)},
      {Led::Shape::Rectangle, {false, 0xFF0000, true, {}, 0xC0C0C0}, QColor(192, 192, 192)},
      {Led::Shape::Rectangle, {true, 0x00FF00, true, {}, 0x007F00}, QColor(0, 255, 0)},
  };
  for (const Case& c : cases) {
    Led led(c.shape);
    led.resize(14, 10);
    // The painted colour is the look's colour when the first field is true and its last field
    // otherwise. For example, 0x7F7F00 unlit gives (127, 127, 0).
    led.setLook(c.look);
    showAndSettle(led);
    EXPECT_EQ(led.property("on").toBool(), c.look.on);
    // Comparing rgb() values forces alpha to 255 on both sides, so only the red, green and blue
    // channels are checked.
    EXPECT_EQ(led.paintedColour().rgb(), c.painted.rgb());
    // The rectangle's face, or the round LED's lower-right (clear of its glint).
    const QPoint probe = c.shape == Led::Shape::Round ? QPoint(9, 6) : QPoint(4, 5);
    EXPECT_EQ(pixelAt(&led, probe).rgb(), c.painted.rgb());
  }
}

TEST(LedBarTest, RangeValueAndColourSections) {
  struct Case {
    MeterLook look;
    double litShare;  // of all segments
    double redShare;
  };
  const Case cases[] = {
      {{0, 0, 100, {}, true, 80}, 0.0, 0.0},     // at the minimum nothing lights
      {{100, 0, 100, {}, true, 80}, 1.0, 0.2},   // the top fifth is red
      {{50, 0, 100, {}, true, 80}, 0.5, 0.0},    // below the section end only green
      {{-40, -80, 0, {}, true, -16}, 0.5, 0.0},  // a negative range
      {{0, -80, 0, {}, true, -16}, 1.0, 0.2},
      {{250, 0, 100, {}, true, 80}, 1.0, 0.2},  // beyond the range it stays full
      {{10, 20, 20, {}, true, 20}, 0.0, 0.0},   // an empty range shows nothing
  };
  for (const Case& c : cases) {
    // Tracing the value names the failing case in the gtest output.
    SCOPED_TRACE(c.look.value);
    LedBar bar;
    bar.resize(14, 95);
    // No show is needed here. The segment counts are read from the bar's state, not from pixels.
    bar.setLook(c.look);
    // The segment count follows the widget's size, so it is read after resize.
    const int n = bar.segmentCount();
    EXPECT_EQ(bar.property("value").toDouble(), c.look.value);
    EXPECT_EQ(bar.property("minimum").toDouble(), c.look.minimum);
    EXPECT_EQ(bar.property("maximum").toDouble(), c.look.maximum);
    // The expected counts scale with the number of segments and allow one segment for rounding. In
    // the range -80 to 0, a value of -40 gives (-40 + 80) / 80 = 0.5 of the segments lit, and a
    // section end of -16 leaves (0 + 16) / 80 = 0.2 red.
    EXPECT_NEAR(bar.litSegments(), c.litShare * n, 1.0);
    EXPECT_NEAR(bar.redSegments(), c.redShare * n, 1.0);
  }
}

TEST(LedBarTest, LostAmplifierFaceIsSilver) {
  LedBar bar;
  bar.resize(14, 95);
  // The value equals the minimum, so no segment is lit, and the pixel at (7, 50) shows the face
  // colour given as the last field.
  bar.setLook({-80, -80, 0, {}, true, -16, colour::Silver});
  showAndSettle(bar);
  EXPECT_EQ(pixelAt(&bar, {7, 50}), QColor(192, 192, 192));
}

class FaderTest : public ::testing::Test {
 protected:
  // Each test gets a fresh, shown fader whose look holds -10 on a scale from -35 to 0.
  void SetUp() override {
    fader.resize(21, 85);
    fader.setLook({-10, {}, true});
    showAndSettle(fader);
  }
  Fader fader;
};

TEST_F(FaderTest, ShowsTheLookPositionOnItsScale) {
  EXPECT_EQ(fader.property("value").toInt(), -10);
  EXPECT_EQ(fader.property("minimum").toInt(), -35);
  EXPECT_EQ(fader.property("maximum").toInt(), 0);
  // Higher values lie higher on screen, so a smaller y belongs to a larger value. The bottom of
  // the scale, -35, still falls inside the widget.
  EXPECT_LT(fader.yOf(0), fader.yOf(-1));
  EXPECT_LT(fader.yOf(-34), fader.yOf(-35));
  EXPECT_LT(fader.yOf(-35), fader.height());
}

TEST_F(FaderTest, DragReportsEachMoveAndReturnsToTheLookOnRelease) {
  QSignalSpy pressed(&fader, &Fader::pressed);
  QSignalSpy moved(&fader, &Fader::moved);
  QSignalSpy released(&fader, &Fader::released);
  // The press lands on the pointer at -10, which starts a drag. A press elsewhere emits nothing.
  QTest::mousePress(&fader, Qt::LeftButton, {}, {10, fader.yOf(-10)});
  // The move carries NoButton as its button and LeftButton as its held buttons, as a real move
  // with the button held down does.
  QMouseEvent move(QEvent::MouseMove, QPointF(10, fader.yOf(-20)),
                   fader.mapToGlobal(QPointF(10, fader.yOf(-20))), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&fader, &move);
  EXPECT_EQ(fader.value(), -20);  // the pointer follows the hand while dragging
  QTest::mouseRelease(&fader, Qt::LeftButton, {}, {10, fader.yOf(-20)});
  EXPECT_EQ(pressed.count(), 1);
  ASSERT_EQ(moved.count(), 1);
  EXPECT_EQ(moved.at(0).at(0).toInt(), -20);
  ASSERT_EQ(released.count(), 1);
  EXPECT_EQ(released.at(0).at(0).toInt(), -20);
  // The core refused the move (its look still says -10): the fader must not pretend.
  EXPECT_EQ(fader.value(), -10);
}

TEST_F(FaderTest, WheelAndKeysStepFromTheLookWithinRange) {
  QSignalSpy moved(&fader, &Fader::moved);
  QSignalSpy released(&fader, &Fader::released);
  // Up steps from the look's -10 to -9. Because the look is unchanged, the following PageDown also
  // steps from -10 and gives -15.
  QTest::keyClick(&fader, Qt::Key_Up);
  QTest::keyClick(&fader, Qt::Key_PageDown);
  fader.setLook({0, {}, true});
  QTest::keyClick(&fader, Qt::Key_Up);  // already at the top: nothing to send
  // A delta of -240 is two notches of 120, so from the new look of 0 the wheel sends a single -2.
  QWheelEvent wheel(QPointF(10, 40), fader.mapToGlobal(QPointF(10, 40)), {}, QPoint(0, -240), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&fader, &wheel);
  ASSERT_EQ(moved.count(), 3);
  EXPECT_EQ(moved.at(0).at(0).toInt(), -9);
  EXPECT_EQ(moved.at(1).at(0).toInt(), -15);
  EXPECT_EQ(moved.at(2).at(0).toInt(), -2);
  // Each key or wheel step that moves the value is followed by one release, so releases match
  // moves.
  EXPECT_EQ(released.count(), 3);
}

TEST_F(FaderTest, APressAwayFromThePointerEmitsNothingAndAnUnfocusedWheelGoesToTheParent) {
  QSignalSpy pressed(&fader, &Fader::pressed);
  QSignalSpy moved(&fader, &Fader::moved);
  QSignalSpy released(&fader, &Fader::released);
  // All four positions lie away from the pointer at -10, so none of them starts a drag.
  for (const int at : {0, -5, -15, -35}) {
    QTest::mousePress(&fader, Qt::LeftButton, {}, {10, fader.yOf(at)});
    QTest::mouseRelease(&fader, Qt::LeftButton, {}, {10, fader.yOf(at)});
  }
  EXPECT_EQ(fader.value(), -10);
  EXPECT_EQ(pressed.count() + moved.count() + released.count(), 0);

  fader.clearFocus();
  QWheelEvent wheel(QPointF(10, 40), fader.mapToGlobal(QPointF(10, 40)), {}, QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  // The event is marked accepted beforehand. Finding it unaccepted afterwards shows the unfocused
  // fader ignored it, which lets Qt pass it to the parent.
  wheel.setAccepted(true);
  QApplication::sendEvent(&fader, &wheel);
  EXPECT_FALSE(wheel.isAccepted());
  EXPECT_EQ(moved.count(), 0);
}

TEST(KnobTest, ShowsTheDialWithinZeroToSixteenAndIsNeverOperated) {
  Knob k;
  k.resize(30, 34);
  const std::pair<int, int> cases[] = {{0, 0}, {8, 8}, {16, 16}, {20, 16}, {-3, 0}};
  // Given values are clamped to 0..16, so 20 shows as 16 and -3 shows as 0.
  for (auto [given, shown] : cases) {
    k.setLook(given, colour::Black);
    EXPECT_EQ(k.property("value").toInt(), shown);
  }
  k.setLook(5, colour::Silver);
  EXPECT_EQ(k.property("indicator").value<QColor>(), QColor(192, 192, 192));
  EXPECT_FALSE(k.isEnabled());
}

TEST(ArrowPairTest, StepsAskForTheNextValueWithinRangeOrWrap) {
  struct Case {
    int min, max;
    bool wraps;
    int value;
    bool right;
    int expected;  // 0: nothing asked
  };
  const Case cases[] = {{1, 20, false, 5, true, 6},  {1, 20, false, 5, false, 4}, {1, 20, false, 20, true, 0},
                        {1, 20, false, 1, false, 0}, {1, 2, true, 2, true, 1},    {1, 2, true, 1, false, 2}};
  for (const Case& c : cases) {
    ArrowPair arrows(c.min, c.max, c.wraps);
    arrows.resize(28, 12);
    arrows.setLook(c.value, true);
    showAndSettle(arrows);
    QSignalSpy stepped(&arrows, &ArrowPair::stepped);
    // On the 28-pixel-wide pair, x = 21 falls on the right arrow and x = 6 on the left one.
    // Without wrapping, a step past either bound asks nothing. With wrapping, a step past 2 asks
    // for 1, and a step below 1 asks for 2.
    QTest::mouseClick(&arrows, Qt::LeftButton, {}, {c.right ? 21 : 6, 6});
    if (c.expected == 0) {
      EXPECT_EQ(stepped.count(), 0);
    } else {
      ASSERT_EQ(stepped.count(), 1);
      EXPECT_EQ(stepped.at(0).at(0).toInt(), c.expected);
    }
    EXPECT_EQ(arrows.value(), c.value);  // the look, not the click, sets the value
  }
}

}  // namespace
}  // namespace corvane::ui

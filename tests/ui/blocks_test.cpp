// Control blocks, strips and the binder: names, layout, looks drawn, gestures forwarded.
#include "sample_looks.h"
#include "ui/blocks/complete_block.h"
#include "ui/blocks/control_names.h"
#include "ui/blocks/look_binder.h"
#include "ui/blocks/reduced_block.h"
#include "ui/blocks/strips.h"
#include "ui/widgets/colour.h"
#include "ui/widgets/fader.h"
#include "ui/widgets/led.h"
#include "ui/widgets/led_bar.h"
#include "ui/widgets/panel_button.h"
#include "ui/widgets/text_panel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTest>

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace corvane::ui {
namespace {

// Every named control of a complete block, and which of them the reduced twin carries.
struct Named {
  // A reference, so each entry names one of the shared prefix constants itself; the table reads no
  // string until a test runs.
  const QString& prefix;
  // Whether reducedName(prefix, p) must find a widget. The test checks presence and absence alike,
  // so a control that appears in the reduced block when it should not also fails.
  bool inReduced;
};
// Order carries no meaning: each entry is checked on its own, under a trace naming its prefix.
const Named kBlockControls[] = {
    {prefix::Block, true},
    {prefix::UpperPanel, true},
    {prefix::LowerPanel, true},
    {prefix::Model, true},
    {prefix::Name, true},
    {prefix::StandBy, true},
    {prefix::Power, true},
    {prefix::PowerPicture, true},
    {prefix::OnLine, false},
    {prefix::OnLineLight, false},
    {prefix::ChannelA, true},
    {prefix::ChannelB, true},
    {prefix::TempA, true},
    {prefix::TempB, true},
    {prefix::FaultA, true},
    {prefix::FaultB, true},
    {prefix::ClipA, true},
    {prefix::ClipB, true},
    {prefix::MeterA, false},
    {prefix::MeterB, false},
    {prefix::MeterTop, false},
    {prefix::MeterBottom, false},
    {prefix::LoadA, true},
    {prefix::LoadB, true},
    {prefix::AdjustThresholds, false},
    {prefix::HideThresholds, false},
    {prefix::GainA, false},
    {prefix::GainB, false},
    {prefix::KnobA, false},
    {prefix::KnobB, false},
    {prefix::DialA, false},
    {prefix::DialB, false},
    {prefix::AttenuationA, true},
    {prefix::AttenuationB, true},
    {prefix::FaderA, false},
    {prefix::FaderB, false},
    {prefix::Lock, false},
    {prefix::SignalA, true},
    {prefix::SignalB, true},
    {prefix::MuteA, true},
    {prefix::MuteB, true},
    {prefix::SoloA, false},
    {prefix::SoloB, false},
    {prefix::ThresholdPanel, false},
    {prefix::MaxTextA, false},
    {prefix::MaxTextB, false},
    {prefix::MinTextA, false},
    {prefix::MinTextB, false},
    {prefix::MaxArrowA, false},
    {prefix::MaxArrowB, false},
    {prefix::MinArrowA, false},
    {prefix::MinArrowB, false},
    {prefix::AutoA, false},
    {prefix::AutoB, false},
};

// A page holding one complete and one reduced block of a position, bound to a board.
struct Page {
  // The forwarding callbacks are filled in before LookBinder is built from `forwards`, so the
  // binder has them whether it keeps its own copy or refers to this member.
  explicit Page(int position) : p(position) {
    // The lambdas capture `this`, so a Page must stay where it was built; tests only ever create
    // it as a local and never copy or move it.
    forwards.clicked = [this](int n, Control c) { clicks.emplace_back(n, c); };
    forwards.doubleClicked = [this](int n, Control c) { doubles.emplace_back(n, c); };
    forwards.fader = [this](int n, Control c, FaderEvent e, int v) { faders.emplace_back(n, c, e, v); };
    forwards.stepped = [this](int n, Control c, int v) { steps.emplace_back(n, c, v); };
    binder = std::make_unique<LookBinder>(board, forwards);
    // Subscribes the binder to the board, so the updateAmp calls the tests make after construction
    // reach the blocks.
    binder->listenTo(board);
    // Both blocks are parented to `root`, which deletes them; `complete` and `reduced` are
    // non-owning pointers.
    complete = new CompleteBlock(p, &root);
    reduced = new ReducedBlock(p, &root);
    // The complete block is 68 wide at x 0, so placing the reduced block at x 70 keeps the two
    // from overlapping inside the 140-wide root.
    reduced->move(70, 0);
    // The board holds the sample look for this position before either block is added, so the
    // blocks start from it rather than from a default look.
    board.updateAmp(p, [&](AmpBlockLook& l) { l = sample::amp(p); });
    binder->add(complete);
    binder->add(reduced);
    // 140 fits both 68-wide blocks side by side, and 448 is the complete block's height.
    root.resize(140, 448);
    root.show();
    // Handles the show and any pending work, so every test starts from blocks that are already
    // laid out and drawn.
    QApplication::processEvents();
  }
  // Looks a control up by object name anywhere under `root`. The result is null when the name is
  // absent or the widget is not a W.
  template <typename W>
  W* find(const QString& name) {
    return root.findChild<W*>(name);
  }
  // The binder applies board changes on a later turn of the event loop (see
  // OnlyTheChangedBlockRepaintsOncePerTurn), so tests call this after each updateAmp and before
  // they read a widget.
  void settle() { QApplication::processEvents(); }

  int p;
  LookBoard board;
  Forwards forwards;
  // Members are destroyed in reverse order: `root` goes first and takes the blocks with it, while
  // the binder and the board still exist; the binder then goes before the board it listens to.
  std::unique_ptr<LookBinder> binder;
  QWidget root;
  CompleteBlock* complete;
  ReducedBlock* reduced;
  // Each gesture is recorded in the order it is forwarded. Tests compare whole vectors, so both
  // the order and the count of gestures matter.
  std::vector<std::pair<int, Control>> clicks, doubles;
  std::vector<std::tuple<int, Control, FaderEvent, int>> faders;
  std::vector<std::tuple<int, Control, int>> steps;
};

// Runs each test once per block position, so that position numbers at both ends of the range reach
// names and forwarded gestures.
class BlockAtPosition : public ::testing::TestWithParam<int> {};

TEST_P(BlockAtPosition, EveryControlIsNamedByPrefixAndPosition) {
  Page page(GetParam());
  const int p = GetParam();
  for (const Named& n : kBlockControls) {
    SCOPED_TRACE(n.prefix.toStdString());
    // Every control must exist in the complete block under controlName(prefix, p).
    EXPECT_NE(page.find<QWidget>(controlName(n.prefix, p)), nullptr);
    EXPECT_EQ(page.find<QWidget>(reducedName(n.prefix, p)) != nullptr, n.inReduced);
  }
  // Both blocks have fixed sizes: 68x448 for the complete block and 68x198 for the reduced one.
  EXPECT_EQ(page.complete->size(), QSize(68, 448));
  EXPECT_EQ(page.reduced->size(), QSize(68, 198));
}

TEST_P(BlockAtPosition, GesturesAreForwardedWithThePosition) {
  Page page(GetParam());
  const int p = GetParam();
  // The complete and reduced Power buttons both forward Control::Power, which is why the expected
  // doubles list holds it twice.
  QTest::mouseDClick(page.find<PanelButton>(controlName(prefix::Power, p)), Qt::LeftButton);
  QTest::mouseDClick(page.find<PanelButton>(reducedName(prefix::Power, p)), Qt::LeftButton);
  QTest::mouseDClick(page.find<PanelButton>(controlName(prefix::OnLine, p)), Qt::LeftButton, {}, {40, 8});
  // MuteB in the complete block and MuteA in the reduced one both forward as plain clicks with the
  // block's position; the reduced block maps onto the same Control values.
  QTest::mouseClick(page.find<PanelButton>(controlName(prefix::MuteB, p)), Qt::LeftButton);
  QTest::mouseClick(page.find<PanelButton>(reducedName(prefix::MuteA, p)), Qt::LeftButton);
  QTest::mouseClick(page.find<PanelButton>(controlName(prefix::SoloA, p)), Qt::LeftButton);
  QTest::mouseClick(page.find<PanelButton>(controlName(prefix::Lock, p)), Qt::LeftButton);
  // The model name is a TextPanel, not a button, yet a click on it is still forwarded, as
  // Control::Model.
  QTest::mouseClick(page.find<TextPanel>(controlName(prefix::Model, p)), Qt::LeftButton);
  QTest::mouseClick(page.find<PanelButton>(controlName(prefix::AdjustThresholds, p)), Qt::LeftButton);
  const std::vector<std::pair<int, Control>> doubles{
      {p, Control::Power}, {p, Control::Power}, {p, Control::OnLine}};
  const std::vector<std::pair<int, Control>> clicks{{p, Control::MuteB}, {p, Control::MuteA},
                                                    {p, Control::SoloA}, {p, Control::Lock},
                                                    {p, Control::Model}, {p, Control::AdjustThresholds}};
  EXPECT_EQ(page.doubles, doubles);
  EXPECT_EQ(page.clicks, clicks);

  auto* fader = page.find<Fader>(controlName(prefix::FaderB, p));
  // yOf turns a fader value into the widget's y coordinate. Pressing at yOf(-12) forwards Pressed
  // carrying 0, and the release at the same point forwards Released carrying -12.
  QTest::mousePress(fader, Qt::LeftButton, {}, {10, fader->yOf(-12)});
  QTest::mouseRelease(fader, Qt::LeftButton, {}, {10, fader->yOf(-12)});
  const std::vector<std::tuple<int, Control, FaderEvent, int>> faders{
      {p, Control::FaderB, FaderEvent::Pressed, 0}, {p, Control::FaderB, FaderEvent::Released, -12}};
  EXPECT_EQ(page.faders, faders);  // pressed at the look's position: no move
}

TEST_P(BlockAtPosition, ALookChangeReachesBothBlocks) {
  Page page(GetParam());
  const int p = GetParam();
  // A single update changes three controls of channel A at once; all of them must reach both
  // blocks.
  page.board.updateAmp(p, [](AmpBlockLook& l) {
    l.a.mute = {QStringLiteral("M"), colour::Red, colour::White, {}, true, true, true, Bevel::Lowered};
    l.a.fader.position = -30;
    // The test expects a meter value of 0 to light every segment of the bar.
    l.a.meter.value = 0;
  });
  page.settle();
  // The mute of both the complete and the reduced block must follow the one look.
  for (const QString& name : {controlName(prefix::MuteA, p), reducedName(prefix::MuteA, p)}) {
    auto* mute = page.find<PanelButton>(name);
    // colour::Red is drawn as pure red, QColor(255, 0, 0).
    EXPECT_EQ(mute->colour(), QColor(255, 0, 0));
    EXPECT_TRUE(mute->down());
  }
  EXPECT_EQ(page.find<Fader>(controlName(prefix::FaderA, p))->value(), -30);
  auto* meter = page.find<LedBar>(controlName(prefix::MeterA, p));
  EXPECT_EQ(meter->litSegments(), meter->segmentCount());
}

// Positions 1 and 100, as the instance name says, are the ends the tests cover.
INSTANTIATE_TEST_SUITE_P(FirstAndLast, BlockAtPosition, ::testing::Values(1, 100));

// A block drawn from a look nothing has changed yet shows the captions of its buttons (they
// were blank until a state change wrote one).
TEST(BlockTest, AFreshBlockShowsItsButtonCaptions) {
  LookBoard board;
  // An empty Forwards and no listenTo: only what add draws from the board's current, untouched
  // look is under test.
  LookBinder binder(board, {});
  QWidget root;
  auto* complete = new CompleteBlock(5, &root);
  auto* reduced = new ReducedBlock(5, &root);
  binder.add(complete);
  binder.add(reduced);
  root.show();
  QApplication::processEvents();
  // A missing widget yields "<missing>", so the comparison fails with a readable value instead of
  // dereferencing null.
  const auto text = [&root](const QString& name) {
    const QWidget* w = root.findChild<QWidget*>(name);
    return w != nullptr ? w->property("text").toString() : QStringLiteral("<missing>");
  };
  EXPECT_EQ(text(controlName(prefix::Power, 5)), "ON");
  // Compared after trimming, so padding around the caption does not matter.
  EXPECT_EQ(text(controlName(prefix::OnLine, 5)).trimmed(), "OnLine");
  EXPECT_EQ(text(controlName(prefix::Lock, 5)), "L");
  EXPECT_EQ(text(controlName(prefix::MuteA, 5)), "M");
  EXPECT_EQ(text(controlName(prefix::SoloB, 5)), "S");
  EXPECT_EQ(text(reducedName(prefix::MuteB, 5)), "M");
}

TEST(BlockTest, DoubleClickOnPowerOfBlockOneForwardsPositionOne) {
  Page page(1);
  // A literal name pins the exact spelling that controlName(prefix::Power, 1) has to produce.
  QTest::mouseDClick(page.find<PanelButton>(QStringLiteral("B_ON_1")), Qt::LeftButton);
  // ASSERT rather than EXPECT, so doubles[0] is never read from an empty vector.
  ASSERT_EQ(page.doubles.size(), 1U);
  EXPECT_EQ(page.doubles[0], std::make_pair(1, Control::Power));
}

TEST(BlockTest, BridgedLayoutShowsOneChannelAcrossBothBlocks) {
  Page page(7);
  // Replaces the whole look with the bridged sample instead of changing fields.
  page.board.updateAmp(7, [](AmpBlockLook& l) { l = sample::bridged(7); });
  page.settle();
  for (const QString& name : {controlName(prefix::ChannelA, 7), reducedName(prefix::ChannelA, 7)}) {
    auto* ch = page.find<TextPanel>(name);
    EXPECT_EQ(ch->text(), QStringLiteral("BRIDGE"));
    // When bridged, channel A's panel widens to 59 to span both channels; with two channels it is
    // 29 wide (checked at the end).
    EXPECT_EQ(ch->width(), 59);
  }
  EXPECT_FALSE(page.find<QWidget>(controlName(prefix::ChannelB, 7))->isVisible());
  EXPECT_FALSE(page.find<QWidget>(reducedName(prefix::ChannelB, 7))->isVisible());
  for (const QString& hidden :
       {prefix::MeterB, prefix::FaderB, prefix::MuteB, prefix::SoloB, prefix::Lock, prefix::SignalB,
        prefix::AttenuationB, prefix::LoadB, prefix::GainB, prefix::KnobB}) {
    SCOPED_TRACE(hidden.toStdString());
    EXPECT_FALSE(page.find<QWidget>(controlName(hidden, 7))->isVisible());
  }
  auto* upper = page.find<QWidget>(controlName(prefix::UpperPanel, 7));
  auto* meterA = page.find<QWidget>(controlName(prefix::MeterA, 7));
  // mapTo goes through every parent in between, so this checks the meter's place and size in the
  // upper panel's own coordinates.
  EXPECT_EQ(QRect(meterA->mapTo(upper, QPoint(0, 0)), meterA->size()), QRect(21, 135, 21, 95));
  for (const QString& name :
       {prefix::AttenuationA, prefix::FaderA, prefix::SignalA, prefix::MuteA, prefix::SoloA}) {
    auto* w = page.find<QWidget>(controlName(name, 7));
    // With B hidden, every listed A control shares one column, at x 18 and 27 wide.
    EXPECT_EQ(w->x(), 18);
    EXPECT_EQ(w->width(), 27);
  }
  // The light pairs close up in both blocks, A left of B with the black mark between.
  for (const QString& n : {controlName(prefix::TempA, 7), reducedName(prefix::TempA, 7)}) {
    auto* a = page.find<Led>(n);
    // The B light's name comes from the A name by swapping "_A_" for "_B_", which relies on the
    // channel letter sitting between underscores in both the complete and the reduced names.
    auto* b = page.find<Led>(QString(n).replace(QStringLiteral("_A_"), QStringLiteral("_B_")));
    // The light's grandparent is the panel whose coordinates the expected x values 19 and 33 are
    // given in.
    auto* panel = a->parentWidget()->parentWidget();
    EXPECT_EQ(a->mapTo(panel, QPoint(0, 0)).x(), 19);
    EXPECT_EQ(b->mapTo(panel, QPoint(0, 0)).x(), 33);
  }
  // Back to two channels.
  page.board.updateAmp(7, [](AmpBlockLook& l) { l = sample::amp(7); });
  page.settle();
  EXPECT_TRUE(page.find<QWidget>(controlName(prefix::FaderB, 7))->isVisible());
  EXPECT_EQ(page.find<QWidget>(controlName(prefix::ChannelA, 7))->width(), 29);
}

// The columns of a panel's image that carry its text colour.
std::pair<int, int> inkColumns(QWidget* w, const QColor& ink) {
  const QImage img = w->grab().toImage();
  int first = -1;
  int last = -1;
  // Scans column by column and stops each column at the first pixel near `ink`. `first` is set
  // once, and `last` moves to every column that has ink. Example: with red ink, a pixel (230, 10,
  // 20) is 25+10+20 = 55 away, which is under 60 and counts.
  for (int x = 0; x < img.width(); ++x) {
    for (int y = 0; y < img.height(); ++y) {
      const QColor c = img.pixelColor(x, y);
      if (std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green()) +
              std::abs(c.blue() - ink.blue()) <
          60) {
        if (first < 0) first = x;
        last = x;
        break;
      }
    }
  }
  // {-1, -1} when no pixel is near the ink, which then fails the EXPECT_GE(first, 1) that follows.
  return {first, last};
}

TEST(BlockTest, AnEightCharacterNameIsDrawnWholeInsideItsPanel) {
  // The core cuts a ten-character name to its first eight; all eight must be drawn, even
  // the widest, without running past the panel's edges.
  Page page(3);
  for (const QString& ten :
       {QStringLiteral("Stage L1-A"), QStringLiteral("SUBWOOFERS"), QStringLiteral("WWWWWWWWWW")}) {
    SCOPED_TRACE(ten.toStdString());
    page.board.updateAmp(3, [&ten](AmpBlockLook& l) {
      // A ten-character name cut to eight: "Stage L1-A" becomes "Stage L1".
      l.name.text = ten.left(8);
      l.name.colour = colour::Red;  // an ink that the panel's face and edges never use
    });
    page.settle();
    for (const QString& name : {controlName(prefix::Name, 3), reducedName(prefix::Name, 3)}) {
      auto* panel = page.find<TextPanel>(name);
      EXPECT_EQ(panel->text(), ten.left(8));
      const auto [first, last] = inkColumns(panel, QColor(255, 0, 0));
      // first >= 1 and last <= width - 2 mean the ink leaves the outermost column on each side
      // untouched.
      EXPECT_GE(first, 1);
      EXPECT_LE(last, panel->width() - 2);
      // Ordinary names need no squeezing.
      if (ten != QStringLiteral("WWWWWWWWWW")) {
        // Measured with the panel's own text font, which must already fit the name in width - 2.
        // Only the all-W name is left out of this check.
        EXPECT_LE(QFontMetrics(panel->textFont()).horizontalAdvance(panel->text()), panel->width() - 2);
      }
    }
  }
}

TEST(BlockTest, SelectionColoursShowInBothModelPanels) {
  Page page(4);
  // Each case pairs the look's Rgb values with the QColor the panel must end up with; 0x0000C8,
  // for example, is QColor(0, 0, 200).
  const std::tuple<Rgb, Rgb, QColor, QColor> cases[] = {
      {0x0000C8, colour::White, QColor(0, 0, 200), QColor(255, 255, 255)},  // selected by a click
      {0x000080, colour::White, QColor(0, 0, 128), QColor(255, 255, 255)},  // highlighted from the tree
      {0xC4C4FF, colour::Black, QColor(196, 196, 255), QColor(0, 0, 0)},    // not selected
  };
  for (auto [back, text, qback, qtext] : cases) {
    page.board.updateAmp(4, [back, text](AmpBlockLook& l) {
      l.model.background = back;
      l.model.colour = text;
    });
    page.settle();
    for (const QString& name : {controlName(prefix::Model, 4), reducedName(prefix::Model, 4)}) {
      auto* panel = page.find<TextPanel>(name);
      EXPECT_EQ(panel->colour(), qback);
      EXPECT_EQ(panel->fontColour(), qtext);
      // Reads a painted pixel near the corner, so the background has to be drawn and not merely
      // stored in the panel's properties.
      EXPECT_EQ(panel->grab().toImage().pixelColor(2, 2), qback);
    }
  }
}

TEST(BlockTest, OffLineBlockFoldsToItsHead) {
  Page page(2);
  // Collapsing keeps Power and OnLine visible and hides the rest in both blocks, including the
  // reduced mute; clearing the flag brings the controls back.
  page.board.updateAmp(2, [](AmpBlockLook& l) { l.collapsed = true; });
  page.settle();
  EXPECT_TRUE(page.find<QWidget>(controlName(prefix::Power, 2))->isVisible());
  EXPECT_TRUE(page.find<QWidget>(controlName(prefix::OnLine, 2))->isVisible());
  EXPECT_FALSE(page.find<QWidget>(controlName(prefix::FaderA, 2))->isVisible());
  EXPECT_FALSE(page.find<QWidget>(controlName(prefix::TempA, 2))->isVisible());
  EXPECT_FALSE(page.find<QWidget>(reducedName(prefix::MuteA, 2))->isVisible());
  page.board.updateAmp(2, [](AmpBlockLook& l) { l.collapsed = false; });
  page.settle();
  EXPECT_TRUE(page.find<QWidget>(controlName(prefix::FaderA, 2))->isVisible());
}

TEST(BlockTest, LostAmplifierLightsAreDrawnUnlit) {
  Page page(5);
  page.board.updateAmp(5, [](AmpBlockLook& l) {
    l.b.clip.on = true;
    // Being disconnected wins over clip.on: the light reports itself off and paints (192, 192,
    // 192).
    l.disconnected = true;
  });
  page.settle();
  auto* clip = page.find<Led>(controlName(prefix::ClipB, 5));
  EXPECT_FALSE(clip->on());
  // Compares the QRgb values, because QColor equality also compares the colour spec.
  EXPECT_EQ(clip->paintedColour().rgb(), QColor(192, 192, 192).rgb());
}

TEST(BlockTest, ThresholdPanelFollowsItsLookAndForwardsArrowsAndAuto) {
  Page page(9);
  // withThresholds builds on the current look instead of replacing it with a fresh one.
  page.board.updateAmp(9, [](AmpBlockLook& l) { l = sample::withThresholds(l); });
  page.settle();
  EXPECT_TRUE(page.find<QWidget>(controlName(prefix::ThresholdPanel, 9))->isVisible());
  EXPECT_FALSE(page.find<QWidget>(controlName(prefix::AdjustThresholds, 9))->isVisible());
  EXPECT_TRUE(page.find<QWidget>(controlName(prefix::HideThresholds, 9))->isVisible());
  EXPECT_EQ(page.find<TextPanel>(controlName(prefix::MaxTextA, 9))->text(), QStringLiteral("16"));
  auto* arrows = page.find<QWidget>(controlName(prefix::MinArrowB, 9));
  // A click near the right end of the MinArrowB arrows, 6 pixels down, forwards a single step
  // carrying 5.
  QTest::mouseClick(arrows, Qt::LeftButton, {}, {arrows->width() - 4, 6});
  QTest::mouseClick(page.find<PanelButton>(controlName(prefix::AutoA, 9)), Qt::LeftButton);
  // Exactly one step: the AutoA click that follows goes to `clicks`, not to `steps`.
  ASSERT_EQ(page.steps.size(), 1U);
  EXPECT_EQ(page.steps[0], std::make_tuple(9, Control::MinArrowB, 5));
  // Only the last click is checked, so any clicks recorded before AutoA do not matter.
  ASSERT_FALSE(page.clicks.empty());
  EXPECT_EQ(page.clicks.back(), std::make_pair(9, Control::AutoA));

  // Hiding column B moves column A to x 19.
  page.board.updateAmp(9, [](AmpBlockLook& l) { l.thresholds.columnBVisible = false; });
  page.settle();
  EXPECT_FALSE(page.find<QWidget>(controlName(prefix::MaxTextB, 9))->isVisible());
  EXPECT_EQ(page.find<QWidget>(controlName(prefix::MaxTextA, 9))->x(), 19);
}

// Counts paint events of every widget in a tree.
class TreePaints : public QObject {
 public:
  // Filters the widget and every descendant that exists now; widgets created later are not
  // watched.
  void watch(QWidget* w) {
    w->installEventFilter(this);
    for (QWidget* c : w->findChildren<QWidget*>()) c->installEventFilter(this);
  }
  int paints = 0;

 protected:
  // Returns false so that each paint still reaches its widget; the filter only counts.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

TEST(LookBinderTest, OnlyTheChangedBlockRepaintsOncePerTurn) {
  LookBoard board;
  LookBinder binder(board, {});
  binder.listenTo(board);
  QWidget root;
  std::vector<CompleteBlock*> blocks;
  for (int p = 1; p <= 3; ++p) {
    blocks.push_back(new CompleteBlock(p, &root));
    // Blocks sit 70 apart, and the root of 210 fits all three.
    blocks.back()->move((p - 1) * 70, 0);
    binder.add(blocks.back());
  }
  root.resize(210, 448);
  root.show();
  QApplication::processEvents();
  TreePaints others;
  others.watch(blocks[0]);
  others.watch(blocks[2]);
  // A baseline is taken because showing the blocks may already have flushed.
  const int before = binder.flushCount();
  // Fifty updates to position 2 within one turn of the loop. They must collapse into one flush
  // that leaves the last value, 50.
  for (int v = 1; v <= 50; ++v) {
    board.updateAmp(2, [v](AmpBlockLook& l) { l.a.meter.value = v; });
  }
  // Before the loop turns, the block's look still holds the untouched value, 0.
  EXPECT_EQ(blocks[1]->look().a.meter.value, 0);  // nothing drawn before the loop turns
  QApplication::processEvents();
  EXPECT_EQ(binder.flushCount(), before + 1);
  EXPECT_EQ(blocks[1]->look().a.meter.value, 50);
  // Blocks 1 and 3 get no paint event at all, not even from the flush of block 2.
  EXPECT_EQ(others.paints, 0);
}

TEST(StripTest, ZoneAndMasterStripsShowTheirLooksAndForward) {
  LookBoard board;
  std::vector<std::pair<int, Control>> clicks;
  std::vector<std::tuple<int, Control, FaderEvent, int>> faders;
  Forwards f;
  // The callbacks capture local vectors by reference; those vectors are declared before the binder
  // and the widgets, so they outlive both.
  f.clicked = [&](int n, Control c) { clicks.emplace_back(n, c); };
  f.fader = [&](int n, Control c, FaderEvent e, int v) { faders.emplace_back(n, c, e, v); };
  LookBinder binder(board, f);
  binder.listenTo(board);
  // Both looks are on the board before the strips are added, so add draws them at once.
  board.updateZone(18, [](ZoneStripLook& z) { z = sample::zone(18); });
  board.updateMaster([](MasterStripLook& m) { m = sample::master(); });
  QWidget root;
  auto* zone = new ZoneStrip(18, &root);
  auto* master = new MasterStrip(&root);
  zone->move(60, 0);
  binder.add(zone);
  binder.add(master);
  root.resize(120, 160);
  root.show();
  QApplication::processEvents();

  EXPECT_EQ(root.findChild<TextPanel*>(QStringLiteral("Cuadro2_Grupo_18"))->text(),
            QStringLiteral("Group 18"));
  EXPECT_EQ(root.findChild<PanelButton*>(QStringLiteral("On_Grupo_18"))->colour(), QColor(0, 255, 0));
  EXPECT_EQ(root.findChild<TextPanel*>(QStringLiteral("Valor_Fader_Grupo_18"))->text(),
            QStringLiteral("2.0"));
  EXPECT_TRUE(root.findChild<Led*>(QStringLiteral("Led_No_Grupo_18"))->on());
  EXPECT_EQ(root.findChild<PanelButton*>(QStringLiteral("BotonON_Master"))->text(), QStringLiteral("On"));
  EXPECT_EQ(root.findChild<PanelButton*>(QStringLiteral("Mute_Master"))->text(), QStringLiteral("M"));
  EXPECT_TRUE(root.findChild<Led*>(QStringLiteral("Led_Z_Master"))->on());

  // The zone's name panel forwards Control::ZoneName with 18, and the master strip forwards with 0
  // as its number.
  QTest::mouseClick(root.findChild<QWidget*>(QStringLiteral("Cuadro2_Grupo_18")), Qt::LeftButton);
  QTest::mouseClick(root.findChild<QWidget*>(QStringLiteral("Solo_Grupo_18")), Qt::LeftButton);
  QTest::mouseClick(root.findChild<QWidget*>(QStringLiteral("BotonOFF_Master")), Qt::LeftButton);
  const std::vector<std::pair<int, Control>> expected{
      {18, Control::ZoneName}, {18, Control::ZoneSolo}, {0, Control::MasterOff}};
  EXPECT_EQ(clicks, expected);
  // The pointer (at -4) dragged to the top.
  auto* fader = root.findChild<Fader*>(QStringLiteral("Fader_Grupo_18"));
  QTest::mousePress(fader, Qt::LeftButton, {}, {10, fader->yOf(-4)});
  // The move event carries LeftButton among its held buttons, so the fader treats it as a drag
  // from -4 to 0.
  QMouseEvent drag(QEvent::MouseMove, QPointF(10, fader->yOf(0)),
                   fader->mapToGlobal(QPointF(10, fader->yOf(0))), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(fader, &drag);
  QTest::mouseRelease(fader, Qt::LeftButton, {}, {10, fader->yOf(0)});
  // Pressed, Moved and Released, in that order; entry 1 is the move, and it carries the new value,
  // 0.
  ASSERT_EQ(faders.size(), 3U);
  EXPECT_EQ(faders[1], std::make_tuple(18, Control::ZoneFader, FaderEvent::Moved, 0));

  board.updateZone(18, [](ZoneStripLook& z) {
    // A zone mute look set with only caption and colours; the button must turn red after the loop
    // turns.
    z.mute = {QStringLiteral("M"), colour::Red, colour::White, {}};
  });
  QApplication::processEvents();
  EXPECT_EQ(root.findChild<PanelButton*>(QStringLiteral("Mute_Grupo_18"))->colour(), QColor(255, 0, 0));
}

TEST(StripTest, LegendColumnShowsTheZoneLegend) {
  LookBoard board;
  LookBinder binder(board, {});
  binder.listenTo(board);
  QWidget root;
  // The same zone 2 legend is drawn by a complete column (false) and a reduced one (true); each
  // name checked must show the zone's legend text.
  auto* complete = new LegendColumn(2, false, &root);
  auto* reduced = new LegendColumn(2, true, &root);
  binder.add(complete);
  binder.add(reduced);
  board.updateZone(2, [](ZoneStripLook& z) {
    z.legend.quantity = QStringLiteral("Pout");
    z.legend.unit = QStringLiteral("(W)");
    z.legend.scale = QStringLiteral("Auto");
    z.legend.signal = QStringLiteral("Vpost");
    z.legend.signalArrows = 2;
  });
  QApplication::processEvents();
  EXPECT_EQ(root.findChild<PanelButton*>(QStringLiteral("Boton_Vum_2"))->text(), QStringLiteral("Pout"));
  EXPECT_EQ(root.findChild<TextPanel*>(QStringLiteral("Label_Escala_2"))->text(), QStringLiteral("Auto"));
  EXPECT_EQ(root.findChild<TextPanel*>(QStringLiteral("Label_Signal_2"))->text(), QStringLiteral("Vpost"));
  EXPECT_EQ(root.findChild<TextPanel*>(QStringLiteral("_2Label_Signal_2"))->text(), QStringLiteral("Vpost"));
}

}  // namespace
}  // namespace corvane::ui

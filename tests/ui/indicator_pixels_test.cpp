// What the window really draws for each indicator: the real window on the application core,
// driven by the core's own decoding and control rules, grabbed offscreen and read by colour
// and lit segments. Colours are the RGB values of the window's colour table, written out.
#include "app/window_rules.h"
#include "support/core_fixture.h"
#include "support/pixels.h"
#include "ui/blocks/complete_block.h"
#include "ui/blocks/control_names.h"
#include "ui/blocks/reduced_block.h"
#include "ui/widgets/led_bar.h"
#include "ui/widgets/panel_button.h"
#include "ui/widgets/text_panel.h"
#include "ui/window/main_window.h"
#include "ui/window_on_core.h"

#include <QApplication>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace corvane::ui {
namespace {

namespace px = test::pixels;

const QColor kLime = px::rgb(0, 255, 0);
const QColor kRed = px::rgb(255, 0, 0);
const QColor kYellow = px::rgb(255, 255, 0);
const QColor kBlue = px::rgb(0, 0, 255);
const QColor kGreen = px::rgb(0, 128, 0);
const QColor kBlack = px::rgb(0, 0, 0);
const QColor kSilver = px::rgb(192, 192, 192);
const QColor kGrey = px::rgb(128, 128, 128);
const QColor kReadoutGrey = px::rgb(163, 163, 163);
const QColor kButtonGrey = px::rgb(168, 168, 168);
const QColor kAutoGrey = px::rgb(187, 187, 187);

// The main window on the core, after the show step in Manager Mode, with amplifiers of
// model 4 (gain 26 dB) identified, connected and placed in the given zones.
struct LitWindow : test_window::WindowOnCore {
  explicit LitWindow(const std::vector<int>& zones) {
    showStep();
    rebuildWith(zones, [](AmpRecord& a) {
      a.serialNumber = QStringLiteral("1234");
      a.monitor.model = 4;
      a.monitor.gainClass = 26;
      a.monitor.connected = false;  // the supervision tick connects it with the normal look
    });
    mon().superviseTick();
    QApplication::processEvents();
  }
  Monitor& mon() { return f.core->monitor(); }
  corvane::Control& control() { return f.core->control(); }
  template <typename W = QWidget>
  W* complete(const QString& prefix, int p) const {
    return window->findChild<W*>(controlName(prefix, p));
  }
  template <typename W = QWidget>
  W* reduced(const QString& prefix, int p) const {
    return window->findChild<W*>(reducedName(prefix, p));
  }
  void showView(View v) {
    rules.selectView(v);
    QApplication::processEvents();
  }
  // The amplifier's stand-by bit, reported long enough to be believed.
  void reportStandBy(int p) {
    for (int i = 0; i < 10; ++i) mon().decodeShortStatus(p, 0x02, 0x00, 0x00);
  }
};

TEST(IndicatorPixels, AlarmAndStandByLightsAreLitInTheirColoursInBothBlocks) {
  LitWindow w({1});
  w.reportStandBy(1);
  w.mon().decodeAlarmBits(1, 0x10 | 0x20);  // clip on channel A, temperature on channel B
  px::keep(px::shot(w.complete(prefix::Block, 1)), QStringLiteral("block-clip-temp-standby"));
  struct Case {
    const QString& prefix;
    QColor lit;
  };
  const Case litCases[] = {
      {prefix::ClipA, kRed}, {prefix::TempB, kRed}, {prefix::FaultB, kRed}, {prefix::StandBy, kYellow}};
  const QString darkCases[] = {prefix::ClipB, prefix::TempA, prefix::FaultA};
  for (View v : {View::Complete, View::Reduced}) {
    w.showView(v);
    auto find = [&](const QString& prefix) {
      return v == View::Complete ? w.complete(prefix, 1) : w.reduced(prefix, 1);
    };
    for (const Case& c : litCases) EXPECT_TRUE(px::lightShows(find(c.prefix), c.lit)) << int(v);
    for (const QString& prefix : darkCases) {
      EXPECT_FALSE(px::lightShows(find(prefix), kRed)) << prefix.toStdString() << int(v);
      EXPECT_FALSE(px::lightShows(find(prefix), kGrey)) << prefix.toStdString() << int(v);
    }
  }
  w.showView(View::Reduced);
  px::keep(px::shot(w.reduced(prefix::Block, 1)), QStringLiteral("reduced-clip-temp-standby"));
}

// Readable at arm's length: a lit alarm light shows its red over at least 12 by 8 pixels in
// both blocks (the row step of 15 pixels leaves room for that and a clear gap).
TEST(IndicatorPixels, AlarmLightsShowAFaceOfAtLeastTwelveByEightPixels) {
  LitWindow w({1});
  w.mon().decodeAlarmBits(1, 0x10 | 0x20);  // clip on channel A, temperature on channel B
  for (View v : {View::Complete, View::Reduced}) {
    w.showView(v);
    for (const QString& prefix : {prefix::ClipA, prefix::TempB}) {
      QWidget* light = v == View::Complete ? w.complete(prefix, 1) : w.reduced(prefix, 1);
      const QImage image = px::shot(light);
      int rows = 0;
      int columns = 0;
      for (int y = 0; y < light->height(); ++y)
        if (px::share(image, kRed, QRect(0, y, light->width(), 1)) >= 0.5) ++rows;
      for (int x = 0; x < light->width(); ++x)
        if (px::share(image, kRed, QRect(x, 0, 1, light->height())) >= 0.5) ++columns;
      EXPECT_GE(rows, 8) << prefix.toStdString() << " " << int(v);
      EXPECT_GE(columns, 12) << prefix.toStdString() << " " << int(v);
    }
  }
}

TEST(IndicatorPixels, OnLineLightIsLimeAndDarkWhileOffLine) {
  LitWindow w({1});
  EXPECT_TRUE(px::lightShows(w.complete(prefix::OnLineLight, 1), kLime));
  w.control().power().toggleOnLine(1);
  EXPECT_FALSE(px::lightShows(w.complete(prefix::OnLineLight, 1), kLime));
}

TEST(IndicatorPixels, SignalLightsGreenBelowTheThresholdRedAboveBlackWithoutSignal) {
  LitWindow w({1});
  w.mon().updateSignalThresholds();  // 252 for a 26 dB amplifier
  w.mon().updateSignalLeds(1, 100, 253, 0, 0);
  EXPECT_TRUE(px::lightShows(w.complete(prefix::SignalA, 1), kGreen));
  EXPECT_TRUE(px::lightShows(w.complete(prefix::SignalB, 1), kRed));
  w.mon().updateSignalLeds(1, 1, 1, 0, 0);
  EXPECT_TRUE(px::lightShows(w.complete(prefix::SignalA, 1), kBlack));
  EXPECT_TRUE(px::lightShows(w.complete(prefix::SignalB, 1), kBlack));
  // The reduced view's lights follow the output voltage byte: 8 and above lit.
  w.showView(View::Reduced);
  w.mon().updateReducedSignalLeds(1, 8, 7);
  EXPECT_TRUE(px::lightShows(w.reduced(prefix::SignalA, 1), kGreen));
  EXPECT_TRUE(px::lightShows(w.reduced(prefix::SignalB, 1), kBlack));
}

TEST(IndicatorPixels, LoadReadoutsGreyWithoutReadingLimeInRangeRedOnAlarm) {
  LitWindow w({1});
  AmpRecord& a = w.f.core->registry().amp(1);
  a.control.ampActive = true;
  w.mon().updateLoadImpedance(1, 0, 0, 0, 0, 0x00);
  for (View v : {View::Complete, View::Reduced}) {
    w.showView(v);
    for (const QString& prefix : {prefix::LoadA, prefix::LoadB}) {
      auto* box = v == View::Complete ? w.complete(prefix, 1) : w.reduced(prefix, 1);
      EXPECT_TRUE(px::faceShows(box, kReadoutGrey)) << int(v);
    }
  }
  a.control.b.loadAlarm = true;
  w.mon().updateLoadImpedance(1, 100, 60, 100, 60, 0x0A);
  for (View v : {View::Complete, View::Reduced}) {
    w.showView(v);
    auto find = [&](const QString& prefix) {
      return v == View::Complete ? w.complete(prefix, 1) : w.reduced(prefix, 1);
    };
    EXPECT_TRUE(px::faceShows(find(prefix::LoadA), kLime)) << int(v);
    EXPECT_TRUE(px::faceShows(find(prefix::LoadB), kRed)) << int(v);
  }
}

TEST(IndicatorPixels, MetersLightTheShareOfTheirRangeTheValueReaches) {
  LitWindow w({1});
  auto* meterA = w.complete<LedBar>(prefix::MeterA, 1);
  auto* meterB = w.complete<LedBar>(prefix::MeterB, 1);
  const int segments = px::drawnSegments(meterA);
  ASSERT_GT(segments, 20);
  // "Vout", scales 0..-40, 0..-30 and 0..-12 dB: ranges of -80, -60 and -24 half decibels to 0.
  const std::pair<int, double> scales[] = {{1, -80}, {2, -60}, {3, -24}};
  w.mon().selectMeterMode(3);
  for (auto [scale, minimum] : scales) {
    w.mon().selectScale(ScaleKind::Vout, scale);
    w.mon().showOutputHeadroom(1, 40, 200);
    QApplication::processEvents();
    for (auto* bar : {meterA, meterB}) {
      const double value = bar->value();
      const double expected = std::clamp((value - minimum) / (0 - minimum), 0.0, 1.0) * segments;
      EXPECT_TRUE(px::litSegmentsBetween(bar, int(expected) - 1, int(expected) + 1))
          << "scale " << scale << " value " << value;
    }
  }
  // "Temp": 0 to 230.
  w.mon().selectMeterMode(4);
  w.mon().showTemperature(1, 150, 120);
  QApplication::processEvents();
  for (auto* bar : {meterA, meterB}) {
    const double expected = std::clamp(bar->value() / 230.0, 0.0, 1.0) * segments;
    EXPECT_GT(expected, 2);
    EXPECT_TRUE(px::litSegmentsBetween(bar, int(expected) - 1, int(expected) + 1)) << "temp " << bar->value();
  }
  w.mon().selectMeterMode(3);
  // Output at full scale lights every segment; none lights without output.
  w.mon().selectScale(ScaleKind::Vout, 1);
  w.mon().showOutputHeadroom(1, 255, 0);
  EXPECT_TRUE(px::litSegmentsBetween(meterA, segments - 1, segments));
  EXPECT_TRUE(px::litSegmentsBetween(meterB, 0, 0));
}

TEST(IndicatorPixels, EveryMeterModeDrawsItsScaleLabels) {
  LitWindow w({1});
  struct Case {
    int mode;
    const char* top;
    const char* bottom;
  };
  // Model 4 at 26 dB: "Auto (dBu)" class 4 for the levels, the model's automatic current and
  // power ranges.
  const Case cases[] = {{1, "20", "-21"}, {2, "20", "-21"}, {3, " 0 ", "-40"}, {4, "100", "0"},
                        {5, "9k8", " 0"}, {7, "60", " 0"},  {8, "250", "200"}};
  auto* top = w.complete<TextPanel>(prefix::MeterTop, 1);
  auto* bottom = w.complete<TextPanel>(prefix::MeterBottom, 1);
  for (const Case& c : cases) {
    w.mon().selectMeterMode(c.mode);
    QApplication::processEvents();
    EXPECT_EQ(top->text(), QString::fromLatin1(c.top)) << c.mode;
    EXPECT_EQ(bottom->text(), QString::fromLatin1(c.bottom)) << c.mode;
    EXPECT_TRUE(px::textShown(top, kSilver)) << c.mode;
    EXPECT_TRUE(px::textShown(bottom, kSilver)) << c.mode;
  }
}

TEST(IndicatorPixels, MeterTopLabelKeepsClearOfTheClipRowLetter) {
  LitWindow w({1});
  w.mon().selectMeterMode(4);  // "Temp": the widest top label, "100"
  QApplication::processEvents();
  auto* top = w.complete<TextPanel>(prefix::MeterTop, 1);
  ASSERT_EQ(top->text(), "100");
  QWidget* body = top->parentWidget();
  const QImage image = px::shot(body);
  auto* clipA = w.complete(prefix::ClipA, 1);
  auto* clipB = w.complete(prefix::ClipB, 1);
  // Down the column between the clip lights, from the "C" to the label's foot: two runs of
  // ink (the letter, then the label's text) with clear rows between them.
  const int left = clipA->geometry().right() + 5;
  const int width = clipB->x() - 4 - left;
  int runs = 0;
  int gap = 0;
  int lastInk = -1;
  for (int y = clipA->y() - 3; y <= top->geometry().bottom(); ++y) {
    if (px::inkBounds(image, kSilver, QRect(left, y, width, 1)).isNull()) continue;
    if (lastInk < 0 || y - lastInk > 1) {
      ++runs;
      if (lastInk >= 0) gap = y - lastInk - 1;
    }
    lastInk = y;
  }
  EXPECT_EQ(runs, 2) << "the letter and the label run into each other";
  EXPECT_GE(gap, 2);
}

TEST(IndicatorPixels, KnobValueLabelsAreHidden) {
  LitWindow w({1});
  EXPECT_FALSE(w.complete(prefix::DialA, 1)->isVisible());
  EXPECT_FALSE(w.complete(prefix::DialB, 1)->isVisible());
}

TEST(IndicatorPixels, LostAmplifierDrawsSilverLightsGreySignalsAndDisabledGreyButtons) {
  LitWindow w({1});
  w.mon().decodeAlarmBits(1, 0x10);
  w.mon().markConnectionLost(1);
  for (View v : {View::Complete, View::Reduced}) {
    w.showView(v);
    auto find = [&](const QString& prefix) {
      return v == View::Complete ? w.complete(prefix, 1) : w.reduced(prefix, 1);
    };
    for (const QString& prefix : {prefix::StandBy, prefix::TempA, prefix::TempB, prefix::FaultA,
                                  prefix::FaultB, prefix::ClipA, prefix::ClipB})
      EXPECT_TRUE(px::lightShows(find(prefix), kSilver)) << prefix.toStdString() << int(v);
    for (const QString& prefix : {prefix::SignalA, prefix::SignalB})
      EXPECT_TRUE(px::lightShows(find(prefix), kGrey)) << prefix.toStdString() << int(v);
    for (const QString& prefix : {prefix::MuteA, prefix::MuteB}) {
      EXPECT_FALSE(find(prefix)->isEnabled());
      EXPECT_TRUE(px::faceShows(find(prefix), kButtonGrey)) << int(v);
    }
  }
  w.showView(View::Complete);
  EXPECT_TRUE(px::lightShows(w.complete(prefix::OnLineLight, 1), kSilver));
  for (const QString& prefix : {prefix::SoloA, prefix::SoloB}) {
    EXPECT_FALSE(w.complete(prefix, 1)->isEnabled());
    EXPECT_TRUE(px::faceShows(w.complete(prefix, 1), kButtonGrey));
  }
  for (const QString& prefix : {prefix::MeterA, prefix::MeterB}) {
    EXPECT_EQ(px::dominantColour(px::shot(w.complete(prefix, 1))).rgb(), kSilver.rgb());
    EXPECT_TRUE(px::litSegmentsBetween(w.complete(prefix, 1), 0, 0));
  }
  EXPECT_FALSE(w.complete(prefix::FaderA, 1)->isEnabled());
}

TEST(IndicatorPixels, PowerButtonBlueWhileRunningAndForADirectOnAmplifier) {
  LitWindow w({1, 1});
  w.control().power().switchOn(1);
  w.f.core->registry().amp(2).monitor.directOn = true;
  w.mon().superviseTick();
  for (View v : {View::Complete, View::Reduced}) {
    w.showView(v);
    for (int p : {1, 2}) {
      auto* button = v == View::Complete ? w.complete(prefix::Power, p) : w.reduced(prefix::Power, p);
      EXPECT_TRUE(px::faceShows(button, kBlue)) << p << " " << int(v);
    }
  }
  EXPECT_EQ(w.complete(prefix::Power, 2)->toolTip(), "Direct ON, button not active");
}

TEST(IndicatorPixels, MasterAndZoneLightsRedAndPowerButtonsAlike) {
  LitWindow w({1, 1});
  auto* master = w.window->findChild<QWidget*>(master_name::Strip);
  ASSERT_NE(master, nullptr);
  // At start every amplifier is off: "Off" is lime and "On" silver in the master strip as in
  // the zone strip.
  w.control().zones().updateZoneIndicators();
  QApplication::processEvents();
  EXPECT_TRUE(px::faceShows(w.window->findChild<QWidget*>(master_name::Off), kLime));
  EXPECT_TRUE(px::faceShows(w.window->findChild<QWidget*>(master_name::On), kSilver));
  EXPECT_TRUE(px::faceShows(w.window->findChild<QWidget*>(controlName(prefix::ZoneOff, 1)), kLime));
  EXPECT_TRUE(px::faceShows(w.window->findChild<QWidget*>(controlName(prefix::ZoneOn, 1)), kSilver));

  // One amplifier on: neither state holds for every amplifier. A rebuild after a registry reset
  // (no amplifier counted on) starts the master strip again as it starts the zone strips.
  w.control().power().switchOn(1);
  QApplication::processEvents();
  EXPECT_TRUE(px::faceShows(w.window->findChild<QWidget*>(master_name::Off), kSilver));
  w.f.core->registry().ampsOnCount = 0;
  w.f.core->persistence().sceneHost().rebuildZonesAndTree();
  QApplication::processEvents();
  EXPECT_TRUE(px::faceShows(w.window->findChild<QWidget*>(master_name::Off), kLime));
  EXPECT_TRUE(px::faceShows(w.window->findChild<QWidget*>(controlName(prefix::ZoneOff, 1)), kLime));
  w.control().power().switchOff(1);

  // Members off, one attenuated past 9.5 dB, one protecting.
  w.f.core->registry().amp(1).control.a.attCode = 30;
  w.mon().decodeAlarmBits(2, 0x04);  // temperature on channel A lights its protection light
  w.control().zones().updateZoneIndicators();
  w.control().zones().updateProtectionIndicators();
  QApplication::processEvents();
  const std::pair<QString, QString> lights[] = {
      {controlName(prefix::ZoneOffLight, 1), master_name::OffLight},
      {controlName(prefix::ZoneAttLight, 1), master_name::AttLight},
      {controlName(prefix::ZoneProtLight, 1), master_name::ProtLight}};
  for (const auto& [zoneLight, masterLight] : lights) {
    EXPECT_TRUE(px::lightShows(w.window->findChild<QWidget*>(zoneLight), kRed)) << zoneLight.toStdString();
    EXPECT_TRUE(px::lightShows(w.window->findChild<QWidget*>(masterLight), kRed))
        << masterLight.toStdString();
  }
}

TEST(IndicatorPixels, MasterMuteHasOneReleasedLook) {
  LitWindow w({1});
  auto* mute = w.window->findChild<PanelButton*>(master_name::Mute);
  ASSERT_NE(mute, nullptr);
  EXPECT_TRUE(px::faceShows(mute, kButtonGrey));
  w.control().mutes().toggleMasterMute();
  EXPECT_TRUE(px::faceShows(mute, kRed));
  w.control().mutes().toggleMasterMute();
  EXPECT_TRUE(px::faceShows(mute, kButtonGrey));
}

TEST(IndicatorPixels, ThresholdPanelAutoButtonsAreCaptioned) {
  LitWindow w({1});
  w.control().loads().showThresholdPanel(1);
  QApplication::processEvents();
  for (const QString& prefix : {prefix::AutoA, prefix::AutoB}) {
    auto* button = w.complete<PanelButton>(prefix, 1);
    EXPECT_EQ(button->text(), "Auto");
    EXPECT_TRUE(px::faceShows(button, kAutoGrey));
    const QImage image = px::shot(button);
    const QRect ink = px::inkBounds(image, kAutoGrey, QRect(2, 2, button->width() - 4, button->height() - 4));
    EXPECT_GE(ink.width(), 10) << prefix.toStdString() << ": no caption drawn";
  }
}

TEST(IndicatorPixels, OffLineBlockCollapsesToItsHead) {
  LitWindow w({1, 1});
  w.control().power().toggleOnLine(1);
  QApplication::processEvents();
  EXPECT_EQ(w.complete(prefix::Block, 1)->height(), 74);
  EXPECT_EQ(w.reduced(prefix::Block, 1)->height(), 57);
  EXPECT_EQ(w.complete(prefix::Block, 2)->height(), 448);
  // Below the head the page shows through where the block was.
  QScrollArea* page = w.window->page(View::Complete, 1);
  const QImage image = px::shot(page->widget());
  const QRect below(w.complete(prefix::Block, 1)->x() + 4, w.complete(prefix::Block, 1)->y() + 90, 40, 200);
  const QRect beside(w.complete(prefix::Block, 2)->x() + 4, w.complete(prefix::Block, 2)->y() + 90, 40, 200);
  EXPECT_LT(px::share(image, kSilver, below), 0.1);
  EXPECT_GT(px::share(image, kSilver, beside), 0.3);
  w.control().power().toggleOnLine(1);
  QApplication::processEvents();
  EXPECT_EQ(w.complete(prefix::Block, 1)->height(), 448);
  EXPECT_EQ(w.reduced(prefix::Block, 1)->height(), 198);
}

TEST(IndicatorPixels, ReducedLegendCaptionsLevelWithTheRowsTheyName) {
  LitWindow w({1, 1});
  w.showView(View::Reduced);
  // The legend stands over the page's viewport, fixed while the blocks scroll under it.
  QScrollArea* page = w.window->page(View::Reduced, 1);
  QWidget* inner = page->viewport();
  auto* legend = inner->findChild<QWidget*>(reducedName(prefix::LegendColumn, 1));
  ASSERT_NE(legend, nullptr);
  const QImage image = px::shot(inner);
  px::keep(image, QStringLiteral("reduced-page"));
  const QColor face = px::dominantColour(image, legend->geometry());
  // Each caption's ink lies within the rows of the control it names, in both block rows.
  const QString rows[] = {prefix::Model, prefix::TempA, prefix::FaultA,
                          prefix::ClipA, prefix::LoadA, prefix::MuteA};
  for (int p : {1, 2}) {
    for (const QString& row : rows) {
      QWidget* control = w.reduced(row, p);
      const QRect r(control->mapTo(inner, QPoint(0, 0)), control->size());
      const QRect band(legend->x(), r.top() - 2, legend->width(), r.height() + 4);
      const QRect ink = px::inkBounds(image, face, band);
      EXPECT_FALSE(ink.isNull()) << "no caption beside " << row.toStdString() << " of block " << p;
      // Nothing of the caption above: the band of the row above it is left for its own.
      const QRect above(legend->x(), r.top() - 8, legend->width(), 5);
      const QRect spill = px::inkBounds(image, face, above);
      EXPECT_TRUE(spill.isNull() || spill.bottom() < r.top() - 3) << row.toStdString() << " " << p;
    }
  }
}

TEST(IndicatorPixels, ReducedBlockHintHasNoModelCode) {
  LitWindow w({1});
  EXPECT_EQ(w.complete(prefix::Model, 1)->toolTip(), "sn: 68T1234ip: 10.77.0.11");
  EXPECT_EQ(w.reduced(prefix::Model, 1)->toolTip(), "sn: 1234ip: 10.77.0.11");
  EXPECT_EQ(w.reduced(prefix::Name, 1)->toolTip(), "sn: 1234ip: 10.77.0.11");
}

}  // namespace
}  // namespace corvane::ui

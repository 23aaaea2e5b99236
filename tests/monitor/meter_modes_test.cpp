// Meter modes: legends, requests, scale tables and the half-second range refresh.
#include "monitor_fixture.h"

namespace corvane {
namespace {

using test::hex;
using test::MonitorTest;

// Amplifiers 1 to 3 are all marked running, so mode selections act on three blocks and the request
// counts below are per amplifier.
class ModesTest : public MonitorTest {
 protected:
  ModesTest() {
    for (int p = 1; p <= 3; ++p) running(p);
  }
  // Checks that channels A and B of one amplifier got the same range; the streamed amplifier
  // number tells which block failed.
  void range(int p, double minimum, double maximum) {
    EXPECT_EQ(look(p).a.meter.minimum, minimum) << p;
    EXPECT_EQ(look(p).a.meter.maximum, maximum) << p;
    EXPECT_EQ(look(p).b.meter.minimum, minimum) << p;
    EXPECT_EQ(look(p).b.meter.maximum, maximum) << p;
  }
};

// Each case puts a level scale, a model, a gain class and both reported attenuations on amplifier
// 1, then reselects Vpre so the scale is computed from them.
TEST_F(ModesTest, LevelScalesFromTheGainAndTheAttenuation) {
  struct Case {
    int levelScale;
    int model;
    int gain;
    quint8 attA, attB;
    const char* top;
    double minimum, maximum;
  };
  const Case cases[] = {
      {1, 1, 32, 6, 10, "9.1", 0, 183},                                      // the smaller code 6: index 3
      {3, 1, 32, 6, 10, "21", -21, 21}, {1, 4, 38, 40, 40, "12.8", 0, 255},  // 20 dB clamps to index 12
      {4, 2, 0, 0, 0, "", -21, 19},                                          // gain not yet estimated
      {2, 3, 26, 0, 0, "7.1", 0, 143},  {4, 7, 32, 0, 0, "12", -21, 12},     // class 19
      {3, 6, 26, 0, 0, "21", -21, 21},                                       // class 14
      {1, 8, 38, 0, 0, "2.3", 0, 65},                                        // class 24
  };
  // Every case reuses amplifier 1, so each field is overwritten before the reselection rather than
  // reset.
  for (const auto& c : cases) {
    monitor().settings.levelScale = c.levelScale;
    mon(1).model = c.model;
    mon(1).gainClass = c.gain;
    mon(1).reportedAttA = c.attA;
    mon(1).reportedAttB = c.attB;
    monitor().selectMeterMode(int(MeterMode::Vpre));
    EXPECT_EQ(look(1).meterTop.text, c.top) << c.levelScale << " " << c.model << " " << c.gain;
    range(1, c.minimum, c.maximum);
    // The cases whose range starts at 0 are exactly those on level scales 1 and 2; scales 3 and 4
    // start at -21, and the bottom label follows that split.
    EXPECT_EQ(look(1).meterBottom.text, c.minimum == 0 ? "0" : "-21");
  }
}

// With model 1 and no gain class, the Vpost range stays 0..252 across a scale change; only the top
// label changes.
TEST_F(ModesTest, AutoVoltScaleOfClassZeroKeepsTheRange) {
  mon(1).model = 1;
  monitor().settings.levelScale = 1;
  monitor().selectMeterMode(int(MeterMode::Vpost));
  range(1, 0, 252);
  monitor().settings.levelScale = 2;
  // refreshMeterScales recomputes the scales in place, without selecting the mode again.
  monitor().refreshMeterScales();
  EXPECT_EQ(look(1).meterTop.text, "12.8");
  range(1, 0, 252);
}

// Region 1 keeps the 200..260 meter range but is labelled 100..130; region 2 uses 200..250 with
// matching labels.
TEST_F(ModesTest, MainsRangeByRegion) {
  mon(1).mainsRegion = 1;
  mon(2).mainsRegion = 2;
  monitor().selectMeterMode(int(MeterMode::Vout));
  // The Vout selection starts TimerMax_Vum; the Mains selection further down has to stop it again.
  EXPECT_TRUE(clock.isActive(TimerId::TimerMax_Vum));
  monitor().selectMeterMode(int(MeterMode::Mains));
  range(1, 200, 260);
  EXPECT_EQ(look(1).meterTop.text, "130");
  EXPECT_EQ(look(1).meterBottom.text, "100");
  range(2, 200, 250);
  EXPECT_EQ(look(2).meterTop.text, "250");
  EXPECT_EQ(look(2).meterBottom.text, "200");
  range(3, 200, 250);  // region not set reads as 2
  EXPECT_FALSE(clock.isActive(TimerId::TimerMax_Vum));
  EXPECT_EQ(look(1).a.meter.sectionEnd, 248);  // 200 + 0.8 x 60
}

// Each unbridged label equals the maximum (9k8 for 9800, 5k for 5000). Each bridged label is twice
// the maximum (19k6 for 9800, 5k0 for 2500, 7k0 for 3500, 14k4 for 7200).
TEST_F(ModesTest, PowerScales) {
  struct Case {
    int scale;
    int model;
    bool bridged;
    const char* top;
    double maximum;
  };
  const Case cases[] = {
      {2, 4, true, "19k6", 9800}, {2, 4, false, "9k8", 9800}, {1, 5, false, "2k", 2000},
      {2, 6, true, "5k0", 2500},  {5, 1, false, "5k", 5000},  {5, 1, true, "7k0", 3500},
      {3, 8, true, "19k6", 9800}, {6, 2, false, "3k5", 3500}, {4, 3, true, "14k4", 7200},
  };
  for (const auto& c : cases) {
    monitor().settings.powerScale = c.scale;
    mon(1).model = c.model;
    amp(1).control.bridged = c.bridged;
    monitor().selectMeterMode(int(MeterMode::Pout));
    EXPECT_EQ(look(1).meterTop.text, c.top) << c.scale << " " << c.model << " " << c.bridged;
    range(1, 0, c.maximum);
    // The bottom label keeps its leading space on every power scale.
    EXPECT_EQ(look(1).meterBottom.text, " 0");
  }
}

// For one model the maximum does not change with bridging: model 3 stays at 305 while its label
// doubles from 70 to 140.
TEST_F(ModesTest, CurrentScales) {
  struct Case {
    int scale;
    int model;
    bool bridged;
    const char* top;
    double maximum;
  };
  const Case cases[] = {
      {2, 1, false, "20", 102}, {1, 7, true, "80", 305},  {3, 3, false, "70", 305},
      {3, 3, true, "140", 305}, {6, 5, false, "40", 406}, {4, 8, false, "60", 366},
  };
  for (const auto& c : cases) {
    monitor().settings.currentScale = c.scale;
    mon(1).model = c.model;
    amp(1).control.bridged = c.bridged;
    monitor().selectMeterMode(int(MeterMode::Iout));
    EXPECT_EQ(look(1).meterTop.text, c.top) << c.scale << " " << c.model;
    range(1, 0, c.maximum);
  }
}

// Model 0 gives no power table, so the meter keeps the full 0..255 span and the top label is
// empty.
TEST_F(ModesTest, AmplifierWithoutModelKeepsCurrentAndPowerRanges) {
  mon(1).model = 0;
  monitor().selectMeterMode(int(MeterMode::Pout));
  range(1, 0, 255);
  EXPECT_EQ(look(1).meterTop.text, "");
}

// A selection sends five requests to each running amplifier. Amplifier 1 has full telemetry, so
// its frame differs from amplifier 2's. The kind is stored as 5 for Pout and 6 for Temp.
TEST_F(ModesTest, SelectionRequestsTelemetryOfTheNewKind) {
  mon(1).fullTelemetry = true;
  monitor().selectMeterMode(int(MeterMode::Pout));
  EXPECT_EQ(link.countSent("10.77.1.1", hex("AD 8A 64 DA")), 5);
  EXPECT_EQ(link.countSent("10.77.1.2", hex("AD 7A 64 DA")), 5);
  EXPECT_EQ(monitor().settings.telemetryRequest, 5);

  link.clearRecords();
  monitor().selectMeterMode(int(MeterMode::Temp));
  EXPECT_EQ(link.countSent("10.77.1.1", hex("AD 6A 64 DA")), 5);
  EXPECT_EQ(monitor().settings.telemetryRequest, 6);

  link.clearRecords();
  // On view 1 amplifier 1 gets the status frame despite full telemetry; three amplifiers times
  // five gives 15 datagrams.
  core->registry().viewSelector = 1;  // the reduced view polls status only
  monitor().selectMeterMode(int(MeterMode::Mains));
  EXPECT_EQ(link.countSent("10.77.1.1", hex("AD 7A 64 DA")), 5);
  EXPECT_EQ(link.sent.size(), 15U);

  link.clearRecords();
  // An unknown mode sends nothing and leaves meterMode at the Mains value 8 from the previous
  // selection.
  monitor().selectMeterMode(6);  // no such mode
  EXPECT_TRUE(link.sent.empty());
  EXPECT_EQ(monitor().settings.meterMode, 8);
}

TEST_F(ModesTest, LegendsOfTheActiveZoneRows) {
  struct Case {
    int mode;
    const char* quantity;
    const char* unit;
    const char* scale;
    bool scaleVisible;
  };
  // Current scale 4 and level scale 3 are chosen so that Iout shows "Fix " and Vpre and Vpost show
  // "Max"; Pout keeps the default power scale, "Auto".
  monitor().settings.currentScale = 4;
  monitor().settings.levelScale = 3;
  const Case cases[] = {
      {1, "Vpre", "(dBu)", "Max", true},     {2, "Vpost", "(dBu)", "Max", true},
      {3, "Vout", " (dB)", "0,-40", true},   {4, "Temp", "(%)", nullptr, false},
      {5, "Pout", "( W )", "Auto", true},    {7, "Iout", "( A )", "Fix ", true},
      {8, "Mains", "( V )", nullptr, false},
  };
  for (const auto& c : cases) {
    monitor().selectMeterMode(c.mode);
    const MeterLegendLook& g = core->looks().zone(1).legend;
    EXPECT_EQ(g.quantity, c.quantity);
    EXPECT_EQ(g.unit, c.unit) << c.quantity;
    EXPECT_EQ(g.scaleVisible, c.scaleVisible) << c.quantity;
    // Temp and Mains hide the scale, so its text is not checked for them.
    if (c.scale != nullptr) {
      EXPECT_EQ(g.scale, c.scale) << c.quantity;
    }
  }
  // Zone 2 has no active amplifiers here and keeps a default-constructed legend.
  EXPECT_EQ(core->looks().zone(2).legend, MeterLegendLook{});  // not active
}

TEST_F(ModesTest, VoutAndTemperatureRanges) {
  monitor().selectMeterMode(int(MeterMode::Vout));
  range(1, -80, 0);
  EXPECT_EQ(look(1).meterTop.text, " 0 ");
  EXPECT_EQ(look(1).meterBottom.text, "-40");
  EXPECT_EQ(look(1).a.meter.sectionEnd, -16);
  monitor().selectScale(ScaleKind::Vout, 3);
  range(1, -24, 0);
  EXPECT_EQ(look(1).meterBottom.text, "-12");
  EXPECT_EQ(core->looks().zone(1).legend.scale, "0,-12");
  monitor().selectMeterMode(int(MeterMode::Temp));
  range(1, 0, 230);
  EXPECT_EQ(look(1).meterTop.text, "100");
  EXPECT_EQ(look(1).a.meter.sectionEnd, 184);
}

// A Max entry applies a range at once from the current gain class (38). The refresh 500 ms later
// recomputes from model 0, which keeps class 0, giving a top of 24 and a range of -21..24.
TEST_F(ModesTest, MaxEntriesSetAProvisionalRangeUntilTheRefresh) {
  monitor().selectMeterMode(int(MeterMode::Vpre));
  mon(1).gainClass = 38;
  mon(1).model = 0;  // no model: the refresh keeps the class it had (0)
  monitor().selectScale(ScaleKind::Level, 1);
  EXPECT_EQ(look(1).meterTop.text, "3.2");
  range(1, 0, 63);
  monitor().selectScale(ScaleKind::Level, 3);
  EXPECT_EQ(look(1).meterTop.text, "12");
  range(1, -21, 15);
  EXPECT_EQ(look(1).meterBottom.text, "-21");
  EXPECT_EQ(core->looks().zone(1).legend.unit, "(dBu)");
  EXPECT_EQ(core->looks().zone(1).legend.scale, "Max");
  // Half a second reaches the periodic range refresh.
  clock.advance(500);
  EXPECT_EQ(look(1).meterTop.text, "24");  // class 0 on "Max (dBu)"
  range(1, -21, 24);
}

// The refresh copies the stored meterValueA into the look only while the amplifier is active;
// while inactive, the 7 written straight into the look survives.
TEST_F(ModesTest, RefreshPutsStoredValuesBackOnlyOnActiveAmplifiers) {
  monitor().settings.levelScale = 1;
  monitor().selectMeterMode(int(MeterMode::Vpre));
  core->looks().updateAmp(1, [](AmpBlockLook& l) { l.a.meter.value = 7; });
  mon(1).meterValueA = 50;
  amp(1).control.ampActive = false;
  clock.advance(500);
  EXPECT_EQ(look(1).a.meter.value, 7);
  amp(1).control.ampActive = true;
  clock.advance(500);
  EXPECT_EQ(look(1).a.meter.value, 50);
}

// refreshMeterScales also derives each amplifier's signal threshold: 129 for class 32, 255 for
// class 38 with attenuation codes 40 and 44, and 252 for class 26.
TEST_F(ModesTest, SignalThresholdsFollowGainAndAttenuation) {
  mon(1).gainClass = 32;
  mon(2).gainClass = 38;
  mon(2).reportedAttA = 40;
  mon(2).reportedAttB = 44;
  mon(3).gainClass = 26;
  monitor().refreshMeterScales();
  EXPECT_EQ(mon(1).signalThreshold, 129);
  EXPECT_EQ(mon(2).signalThreshold, 255);
  EXPECT_EQ(mon(3).signalThreshold, 252);
}

// The meter menu has seven entries, with no mode 6, and Pout at index 4 carries id 5 and is
// checked. For Pout the scale menu has six entries: "Auto" (id 2) unchecked, "Fix" checked once a
// fixed scale is picked, and the chosen "5.0k W" entry checked.
TEST_F(ModesTest, MenusAsData) {
  monitor().selectMeterMode(int(MeterMode::Pout));
  monitor().selectScale(ScaleKind::Power, 5);
  const QList<MenuEntry> meter = monitor().meterMenu();
  ASSERT_EQ(meter.size(), 7);
  EXPECT_EQ(meter[4], (MenuEntry{"Pout", 5, true, false}));
  EXPECT_FALSE(meter[2].checked);
  const QList<MenuEntry> scale = monitor().scaleMenu();
  ASSERT_EQ(scale.size(), 6);
  EXPECT_EQ(scale[0], (MenuEntry{"Auto", 2, false, false}));
  EXPECT_EQ(scale[1], (MenuEntry{"Fix", 0, true, false}));
  EXPECT_EQ(scale[4], (MenuEntry{"5.0k W", 5, true, true}));
  EXPECT_EQ(core->looks().zone(1).legend.scale, "Fix ");
  monitor().selectMeterMode(int(MeterMode::Temp));
  // Temp has no scales, so its scale menu is empty.
  EXPECT_TRUE(monitor().scaleMenu().isEmpty());
}

// The signal LED mode goes to the registry and shows as "Vpost" in the zone legend.
TEST_F(ModesTest, SignalModeAndReapply) {
  int closed = 0;
  monitor().hooks.closeUpdatingNotice = [&] { ++closed; };
  monitor().selectSignalLedMode(2);
  EXPECT_EQ(core->registry().signalLedMode, 2);
  EXPECT_EQ(core->looks().zone(1).legend.signal, "Vpost");

  // reapplyMeterMode maps the missing mode 6 to Vout (3), keeps the LED mode and closes the
  // updating notice once.
  monitor().settings.meterMode = 6;  // no entry: acts as "Vout"
  monitor().reapplyMeterMode();
  EXPECT_EQ(monitor().settings.meterMode, 3);
  EXPECT_EQ(core->registry().signalLedMode, 2);
  EXPECT_EQ(closed, 1);

  // Timer_Vumetros fires a single time within 3000 ms; the tick closes the notice again and stops
  // the timer.
  clock.start(TimerId::Timer_Vumetros);
  clock.advance(3000);
  EXPECT_EQ(closed, 2);
  EXPECT_FALSE(clock.isActive(TimerId::Timer_Vumetros));  // one tick only
}

// The scene's scales are stored before mode 1 is selected, so the Vpre legend and ranges use level
// scale 3; the second argument sets the LED legend to "Vpost".
TEST_F(ModesTest, SceneSettingsComeBeforeTheModeSelection) {
  MeterSettings scene;
  scene.meterMode = 1;
  scene.levelScale = 3;
  scene.currentScale = 5;
  scene.powerScale = 6;
  scene.voutScale = 2;
  monitor().applySceneMeterSettings(scene, 2);
  EXPECT_EQ(monitor().settings.meterMode, 1);
  EXPECT_EQ(monitor().settings.levelScale, 3);
  EXPECT_EQ(monitor().settings.powerScale, 6);
  EXPECT_EQ(core->looks().zone(1).legend.unit, "(dBu)");
  EXPECT_EQ(core->looks().zone(1).legend.signal, "Vpost");
  EXPECT_TRUE(clock.isActive(TimerId::TimerMax_Vum));
}

}  // namespace
}  // namespace corvane

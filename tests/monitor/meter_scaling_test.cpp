// Meter quantities of each model, the load readout and the gain and dial estimates.
#include "monitor/botones.h"
#include "monitor_fixture.h"

namespace corvane {
namespace {

using test::MonitorTest;

// Only amplifier 1 runs. meterA and meterB read the stored meter values, which are integers, while
// look() holds what is drawn.
class ScalingTest : public MonitorTest {
 protected:
  ScalingTest() { running(1); }
  int meterA() { return mon(1).meterValueA; }
  int meterB() { return mon(1).meterValueB; }
};

TEST_F(ScalingTest, OutputHeadroomAgainstTheRail) {
  struct Case {
    int model;
    float rail;
    int vout;
    int expected;
  };
  const Case cases[] = {
      {4, 200, 238, 0},    // (2000 - 200) / 175 = 10: at clipping
      {4, 200, 120, -12},  // 1800 / 88 = 20: 6 dB below
      {4, 200, 0, -100},   // no output
      {4, 200, 1, -100},   // 0.737 V truncates to 0
      {4, 200, 2, -100},   // 1800 / 1 beyond the table
      {4, 200, 255, 0},    // index below 10
      {7, 100, 60, -12},   // margin 10: (1000 - 100) / 44 = 20
      {4, 10, 100, 0},     // rail below the margin: a negative index counts as clipping
  };
  // Each case changes only the model and the rail of amplifier 1; the other fields keep the
  // fixture's values.
  for (const auto& c : cases) {
    mon(1).model = c.model;
    mon(1).railVoltage = c.rail;
    EXPECT_EQ(monitor().outputHeadroom(1, c.vout), c.expected) << c.model << " " << c.rail << " " << c.vout;
  }
}

// When bridged, A shows whichever channel is nearer clipping: 238 gives 0 and 120 gives -12, so A
// gets 0. B's stored value is not written.
TEST_F(ScalingTest, BridgedHeadroomShowsTheChannelNearerToClipping) {
  mon(1).railVoltage = 200;
  mon(1).meterValueB = 5;
  amp(1).control.bridged = true;
  monitor().showOutputHeadroom(1, 120, 238);
  EXPECT_EQ(meterA(), 0);
  EXPECT_EQ(meterB(), 5);  // left alone
}

// Level scales 1 and 2 pass the raw byte through (200 stays 200), and scales 3 and 4 convert to
// dBu by model.
TEST_F(ScalingTest, InputLevelOnVoltAndDbuScales) {
  struct Case {
    int levelScale;
    int model;
    int raw;
    int expected;
  };
  const Case cases[] = {
      {4, 1, 15, 0},    {4, 4, 15, 0},  {4, 7, 15, -2},  // 0 - 2.9 truncates toward zero
      {3, 5, 200, 19},                                   // 22 - 2.9
      {4, 0, 200, 19},                                   // no model reads like the second family
      {1, 7, 200, 200}, {2, 1, 37, 37},
  };
  for (const auto& c : cases) {
    monitor().settings.levelScale = c.levelScale;
    mon(1).model = c.model;
    // The same raw value goes to both channels, so the look of B must match A.
    monitor().showInputLevel(1, c.raw, c.raw);
    EXPECT_EQ(meterA(), c.expected) << c.levelScale << " " << c.model << " " << c.raw;
    EXPECT_EQ(look(1).b.meter.value, c.expected);
  }
}

// On scales 1 and 2 the raw byte is divided by 2 for class 32 (201 gives 100) and by 4 for class
// 38 (201 gives 50). Class 0 leaves it unchanged (201).
TEST_F(ScalingTest, PostLevelByGainClass) {
  struct Case {
    int gain;
    int levelScale;
    int model;
    int raw;
    int expected;
  };
  const Case cases[] = {
      {26, 4, 7, 15, -2}, {32, 1, 1, 201, 100}, {32, 4, 1, 150, 14}, {32, 4, 6, 150, 11}, {38, 2, 1, 201, 50},
      {38, 3, 2, 150, 8}, {38, 3, 8, 150, 5},   {0, 1, 8, 201, 201}, {0, 4, 8, 15, 0},
  };
  for (const auto& c : cases) {
    mon(1).gainClass = c.gain;
    monitor().settings.levelScale = c.levelScale;
    mon(1).model = c.model;
    monitor().showPostLevel(1, c.raw, c.raw);
    EXPECT_EQ(meterA(), c.expected) << c.gain << " " << c.levelScale << " " << c.model << " " << c.raw;
  }
}

// Bridged, A gets the two converted channels averaged and truncated toward zero: (100 + 51) / 2 =
// 75.5 gives 75, and B keeps its own 51.
TEST_F(ScalingTest, BridgedPostLevelHalvesTheSumTowardZero) {
  monitor().settings.levelScale = 1;
  amp(1).control.bridged = true;
  monitor().showPostLevel(1, 100, 51);
  EXPECT_EQ(meterA(), 75);
  EXPECT_EQ(meterB(), 51);
  monitor().settings.levelScale = 4;
  mon(1).model = 7;
  monitor().showPostLevel(1, 15, 1);  // gain not estimated: 0 and -24 from the table
  EXPECT_EQ(meterA(), -12);
}

// Model 3 power gives 3386 on A and 16.93 on B, stored rounded as 17. Model 0 has no power table
// and gives 0. Current passes the raw bytes through here.
TEST_F(ScalingTest, PowerCurrentTemperatureAndMains) {
  mon(1).model = 3;
  monitor().showPower(1, 200, 100, 10, 10);
  EXPECT_EQ(meterA(), 3386);
  EXPECT_EQ(meterB(), 17);  // 16.93

  mon(1).model = 0;
  monitor().showPower(1, 200, 100, 10, 10);
  EXPECT_EQ(meterA(), 0);

  monitor().showCurrent(1, 120, 7);
  EXPECT_EQ(meterA(), 120);
  EXPECT_EQ(meterB(), 7);

  // Model 7 maps temperature bytes so that 100 gives 152.5 in the look and 152 once stored as an
  // integer; the lower byte 80 gives the higher 182. Model 2 passes the byte unchanged.
  mon(1).model = 7;
  monitor().showTemperature(1, 100, 80);
  EXPECT_EQ(look(1).a.meter.value, 152.5);
  EXPECT_EQ(meterA(), 152);
  EXPECT_EQ(meterB(), 182);
  mon(1).model = 2;
  monitor().showTemperature(1, 100, 80);
  EXPECT_EQ(meterA(), 100);

  mon(1).model = 4;
  mon(1).railVoltage = 200;
  monitor().showMains(1);
  EXPECT_EQ(meterA(), 236);  // 200 x 1.1842
  EXPECT_EQ(meterB(), 236);
}

// Every bridged quantity is written to A only, so B keeps the -7 placed there first.
TEST_F(ScalingTest, BridgedQuantitiesGoToMeterA) {
  amp(1).control.bridged = true;
  mon(1).meterValueB = -7;
  mon(1).model = 3;
  monitor().showCurrent(1, 3, 4);  // 3.5 rounds down
  EXPECT_EQ(meterA(), 3);
  monitor().showPower(1, 200, 100, 100, 100);  // (3386 + 1693) / 2 = 2539.5
  EXPECT_EQ(meterA(), 2539);
  monitor().showTemperature(1, 100, 120);
  EXPECT_EQ(meterA(), 120);  // the hotter raw byte
  mon(1).model = 6;
  monitor().showTemperature(1, 100, 120);
  EXPECT_EQ(meterA(), 152);  // from the smaller byte on this scale
  EXPECT_EQ(meterB(), -7);
}

TEST_F(ScalingTest, LoadReadoutColoursAndText) {
  const quint8 bothMeasurable = 0x0A;
  // 100 x 0.737 / (40 x 0.22978) = 8.02 ohms, five times: one window.
  for (int i = 0; i < 5; ++i) monitor().updateLoadImpedance(1, 100, 40, 100, 20, bothMeasurable);
  EXPECT_NEAR(mon(1).loadZA, 8.02, 0.01);
  EXPECT_NEAR(mon(1).loadZB, 16.04, 0.01);
  EXPECT_EQ(look(1).a.load.text, "8");
  EXPECT_EQ(look(1).b.load.text, "16");
  EXPECT_EQ(look(1).a.load.background, 0x00FF00U);
  EXPECT_EQ(look(1).a.load.colour, 0x000000U);

  amp(1).control.a.loadAlarm = true;
  monitor().updateLoadImpedance(1, 100, 40, 100, 20, bothMeasurable);
  EXPECT_EQ(look(1).a.load.background, 0xFF0000U);
  EXPECT_EQ(look(1).a.load.colour, 0xFFFFFFU);

  // Not measurable and quiet: grey, the value stays.
  monitor().updateLoadImpedance(1, 3, 19, 3, 19, bothMeasurable);
  EXPECT_EQ(look(1).a.load.background, 0xA3A3A3U);
  EXPECT_EQ(look(1).a.load.text, "8");
  // A current byte of 20 makes the quiet channel measurable.
  monitor().updateLoadImpedance(1, 3, 20, 3, 19, bothMeasurable);
  EXPECT_EQ(look(1).a.load.background, 0xFF0000U);
  EXPECT_EQ(look(1).b.load.background, 0xA3A3A3U);
}

// Bit 0x02 of the last argument enables channel A and bit 0x08 enables B (0x0A enables both). An
// inactive amplifier adds no sample.
TEST_F(ScalingTest, LoadNeedsTheMeasurableBitAndAnActiveAmplifier) {
  monitor().updateLoadImpedance(1, 100, 40, 100, 40, 0x02);  // B not measurable
  EXPECT_EQ(mon(1).impedanceA.samples, 1);
  EXPECT_EQ(mon(1).impedanceB.samples, 0);
  amp(1).control.ampActive = false;
  monitor().updateLoadImpedance(1, 100, 40, 100, 40, 0x0A);
  EXPECT_EQ(mon(1).impedanceA.samples, 1);
}

TEST_F(ScalingTest, HighImpedanceReadsNinetyNine) {
  // 200 x 0.737 / (1 x 0.22978) = 641 ohms: valid because above 45.
  for (int i = 0; i < 5; ++i) monitor().updateLoadImpedance(1, 200, 1, 0, 0, 0x0A);
  EXPECT_EQ(look(1).a.load.text, "99");
  EXPECT_EQ(look(1).a.load.background, 0x00FF00U);
}

TEST_F(ScalingTest, InvalidSampleTurnsTheReadoutGreyAndIsDropped) {
  // 10 x 0.737 / (3 x 0.22978) = 10.7 ohms from a current byte of 3: not a valid sample.
  monitor().updateLoadImpedance(1, 10, 3, 10, 3, 0x0A);
  EXPECT_EQ(mon(1).impedanceA.samples, 0);
  EXPECT_EQ(look(1).a.load.background, 0xA3A3A3U);
}

// Bridged, panel A shows the sum of both channel loads (8 + 8 = 16), while panel B keeps its own
// 8. An alarm on B turns A red, and a quiet A turns it grey.
TEST_F(ScalingTest, BridgedLoadShowsTheSumOnPanelA) {
  amp(1).control.bridged = true;
  for (int i = 0; i < 5; ++i) monitor().updateLoadImpedance(1, 100, 40, 100, 40, 0x0A);
  EXPECT_EQ(look(1).a.load.text, "16");
  EXPECT_EQ(look(1).b.load.text, "8");
  amp(1).control.b.loadAlarm = true;
  monitor().updateLoadImpedance(1, 100, 40, 100, 40, 0x0A);
  EXPECT_EQ(look(1).a.load.background, 0xFF0000U);
  monitor().updateLoadImpedance(1, 2, 0, 100, 40, 0x0A);  // channel A quiet
  EXPECT_EQ(look(1).a.load.background, 0xA3A3A3U);
}

// Each step of six in gain class is a doubling of the reference to input ratio: 1 gives 26, 2
// gives 32, 4 gives 38. Five samples are not enough, and the sixth sets the class.
TEST_F(ScalingTest, GainClassFromTheReferenceRatio) {
  struct Case {
    int ref;
    int input;
    quint8 att;
    int expected;
  };
  const Case cases[] = {
      {50, 50, 0, 26},   // ratio 1
      {100, 50, 0, 32},  // 2
      {200, 50, 0, 38},  // 4
      {20, 50, 40, 38},  // 0.4 x 10 (20 dB)
  };
  for (const auto& c : cases) {
    // The monitor state is reset so every case starts with empty filters.
    mon(2) = MonitorState{};
    mon(2).reportedAttA = c.att;
    mon(2).reportedAttB = c.att;
    for (int i = 0; i < 5; ++i) monitor().updateGainEstimate(2, c.ref, c.input, c.ref, c.input);
    EXPECT_EQ(mon(2).gainClass, 0);
    monitor().updateGainEstimate(2, c.ref, c.input, c.ref, c.input);
    EXPECT_EQ(mon(2).gainClass, c.expected) << c.ref << "/" << c.input;
    EXPECT_EQ(look(2).a.gain.text, QString::number(c.expected));
  }
}

// A reference of 253 or 4, or an input of 4, is rejected, so neither filter counts anything and no
// gain text appears.
TEST_F(ScalingTest, GainSamplesOutsideTheirRangeAreNotUsed) {
  for (int i = 0; i < 20; ++i) monitor().updateGainEstimate(1, 253, 50, 4, 50);
  for (int i = 0; i < 20; ++i) monitor().updateGainEstimate(1, 100, 4, 100, 4);
  EXPECT_EQ(mon(1).gainFilterA.count, 0);
  EXPECT_EQ(mon(1).gainFilterB.count, 0);
  EXPECT_EQ(look(1).a.gain.text, "");
}

TEST_F(ScalingTest, GainEstimateRestartsAfterAnAttenuationChange) {
  for (int i = 0; i < 10; ++i) monitor().updateGainEstimate(1, 100, 50, 100, 50);
  EXPECT_EQ(mon(1).gainClass, 32);
  monitor().restartGainEstimate(1);
  for (int i = 0; i < 55; ++i) monitor().updateGainEstimate(1, 200, 50, 200, 50);
  EXPECT_EQ(mon(1).gainClass, 32);  // 50 discarded, then five are not enough
  monitor().updateGainEstimate(1, 200, 50, 200, 50);
  EXPECT_EQ(mon(1).gainClass, 38);
}

// Six samples at ratio 2 give class 32; the bridged readout on A adds six (38), and B is blank.
TEST_F(ScalingTest, BridgedGainReadoutAddsSixOnPanelA) {
  amp(1).control.bridged = true;
  for (int i = 0; i < 6; ++i) monitor().updateGainEstimate(1, 100, 50, 100, 50);
  EXPECT_EQ(look(1).a.gain.text, "38");
  EXPECT_EQ(look(1).b.gain.text, "");
}

// Six samples do not move the dial. After enough samples A settles at position 16, labelled "0",
// while B's post value of 2 leaves it at 0, labelled minus infinity.
TEST_F(ScalingTest, FrontKnobDialFollowsThePostToReferenceRatio) {
  for (int i = 0; i < 6; ++i) monitor().updateFrontKnob(1, 95, 100, 2, 100);
  EXPECT_EQ(look(1).a.dial.text, "");  // not moved before the seventh sample
  for (int i = 0; i < 200; ++i) monitor().updateFrontKnob(1, 95, 100, 2, 100);
  EXPECT_EQ(look(1).a.dialPosition, 16);
  EXPECT_EQ(look(1).a.dial.text, "0");
  EXPECT_EQ(look(1).b.dialPosition, 0);
  EXPECT_EQ(look(1).b.dial.text, QStringLiteral("-\u221E"));
  // A reference of 14 or less gives no sample.
  const int count = mon(1).knobFilterA.count;
  monitor().updateFrontKnob(1, 95, 14, 2, 14);
  EXPECT_EQ(mon(1).knobFilterA.count, count);
}

// Bridged, only channel A's dial moves; B's label stays empty.
TEST_F(ScalingTest, BridgedDialMovesOnlyChannelA) {
  amp(1).control.bridged = true;
  for (int i = 0; i < 100; ++i) monitor().updateFrontKnob(1, 95, 100, 2, 100);
  EXPECT_EQ(look(1).a.dialPosition, 16);
  EXPECT_EQ(look(1).b.dial.text, "");
}

}  // namespace
}  // namespace corvane

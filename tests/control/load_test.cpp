// Impedance thresholds: by hand, learned, and judged once a second with their alarms.
#include "control_fixture.h"

namespace corvane::test {
namespace {

class Loads : public ControlTest {
 protected:
  LoadSupervision& loads() { return control().loads(); }
  // Channel 2 writes the B box and any other channel number writes A; the background defaults to
  // lime, which the indicator test shows does not yet light the zone and master alarms the way red
  // does.
  void zBox(int p, int channel, const QString& text, Rgb background = colour::Lime) {
    core().looks().updateAmp(p, [&](AmpBlockLook& b) {
      TextLook& box = channel == 2 ? b.b.load : b.a.load;
      box.text = text;
      box.background = background;
    });
  }
  // Both flags matter: the settling test shows an amplifier that is active but still settling is
  // not judged at all.
  void active(int p) {
    ctl(p).ampActive = true;
    ctl(p).powerOnSettling = false;
  }
};

TEST_F(Loads, HandSetThresholdsKeepTheUpperAboveTheLower) {
  placeInZones({1});
  loads().showThresholdPanel(1);
  EXPECT_TRUE(look(1).thresholds.visible);
  EXPECT_FALSE(look(1).thresholds.adjustButtonVisible);
  EXPECT_EQ(look(1).thresholds.a.maxText, "20");
  // Worked: with the lower at 4, asking 3 for the upper leaves it at 5, one above the lower.
  loads().setThreshold(1, 1, Threshold::Min, 4);
  loads().setThreshold(1, 1, Threshold::Max, 3);
  EXPECT_EQ(ctl(1).a.thresholdMax, 5.0F);
  EXPECT_EQ(look(1).thresholds.a.maxArrow, 5);
  EXPECT_EQ(look(1).thresholds.a.maxText, "5");
  // A lower of 9 would pass the upper 5, so it ends at 4 instead.
  loads().setThreshold(1, 1, Threshold::Min, 9);
  EXPECT_EQ(ctl(1).a.thresholdMin, 4.0F);
  EXPECT_EQ(look(1).thresholds.a.minArrow, 4);
  loads().setThreshold(1, 2, Threshold::Max, 25);  // the arrows reach 20
  EXPECT_EQ(ctl(1).b.thresholdMax, 20.0F);
}

// Whatever the order of arrow edits, the clamps at 1 and 20 and the learning with "Auto", the
// upper threshold ends above the lower one.
TEST_F(Loads, UpperStaysAboveLowerWhateverTheOrderOfEdits) {
  struct Step {
    enum { Max, Min, AutoOn, AutoOff, Reading } what;
    int value;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    float max, min;
  };
  const Case cases[] = {
      {"upper to the lowest while the lower is 1", {{Step::Max, 1}}, 2, 1},
      {"lower to the top, then upper to the top", {{Step::Min, 20}, {Step::Max, 20}}, 20, 19},
      {"lower 19, then upper 3", {{Step::Min, 19}, {Step::Max, 3}}, 20, 19},
      {"upper 2, then lower 5", {{Step::Max, 2}, {Step::Min, 5}}, 2, 1},
      {"Auto on and off without a reading", {{Step::AutoOn, 0}, {Step::AutoOff, 0}}, 20, 1},
      {"Auto learning 17 (upper out of reach)", {{Step::AutoOn, 0}, {Step::Reading, 17}}, 20, 13},
      {"Auto learning 27 (lower at the top)", {{Step::AutoOn, 0}, {Step::Reading, 27}}, 20, 19},
      {"Auto learning 1", {{Step::AutoOn, 0}, {Step::Reading, 1}}, 2, 1},
      {"Auto learning 17, off, then upper 5",
       {{Step::AutoOn, 0}, {Step::Reading, 17}, {Step::AutoOff, 0}, {Step::Max, 5}},
       14,
       13},
      {"Auto learning 6, then 17", {{Step::AutoOn, 0}, {Step::Reading, 6}, {Step::Reading, 17}}, 7, 4},
  };
  // One amplifier per case, all in zone 1, so each case starts from the untouched thresholds of
  // its own amplifier instead of needing a fresh core.
  std::vector<int> zones(std::size(cases), 1);
  placeInZones(zones);
  int p = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    loads().showThresholdPanel(++p);
    for (const Step& s : c.steps) {
      switch (s.what) {
        case Step::Max:
          loads().setThreshold(p, 1, Threshold::Max, s.value);
          break;
        case Step::Min:
          loads().setThreshold(p, 1, Threshold::Min, s.value);
          break;
        case Step::AutoOn:
        case Step::AutoOff:
          // AutoOn and AutoOff are the same toggle; which one a step is depends only on where it
          // sits in the list.
          loads().toggleAutoThreshold(p, 1);
          break;
        case Step::Reading:
          zBox(p, 1, QString::number(s.value));
          // Runs one learning step directly on the readout just written, without waiting for the
          // timer.
          loads().learnThresholds(p);
          break;
      }
      // The order is not checked right after Auto is switched on; every other step, each learned
      // reading included, must leave the upper strictly above the lower.
      if (s.what != Step::AutoOn) {
        EXPECT_GT(ctl(p).a.thresholdMax, ctl(p).a.thresholdMin);
      }
    }
    EXPECT_EQ(ctl(p).a.thresholdMax, c.max);
    EXPECT_EQ(ctl(p).a.thresholdMin, c.min);
    EXPECT_EQ(look(p).thresholds.a.maxText, QString::number(int(c.max)));
    EXPECT_EQ(look(p).thresholds.a.minText, QString::number(int(c.min)));
  }
}

// The thresholds themselves are inside the range: a reading equal to either is a correct load.
TEST_F(Loads, ReadingsOnTheThresholdsAreCorrect) {
  struct Case {
    const char* z;
    const char* event;
  };
  placeInZones({1});
  active(1);
  // With this option off the alarms are still set but no load event is written, as the last test
  // shows.
  core().report().options.umbralesZ = true;
  ctl(1).a.thresholdMax = 16;
  ctl(1).a.thresholdMin = 4;
  // With 16 and 4 as limits, 16 and 4 pass, 17 is high and 3 is low; the cases alternate, so each
  // judgement writes a new event.
  for (const Case c : {Case{"16", "Correct Load"}, Case{"17", "High Z Load"}, Case{"4", "Correct Load"},
                       Case{"3", "Low Z Load"}}) {
    SCOPED_TRACE(c.z);
    zBox(1, 1, c.z);
    loads().judgeLoads();
    EXPECT_EQ(events().last(), c.event);
    EXPECT_EQ(ctl(1).a.loadAlarm, QString(c.event) != "Correct Load");
  }
}

TEST_F(Loads, PanelWithoutAnAmplifierAndForABridgedOne) {
  placeInZones({1});
  // Position 0 stands for no selected amplifier: the panel is refused with a prompt.
  loads().showThresholdPanel(0);
  EXPECT_EQ(f.prompts.messages, QStringList{" You must select one amplifier"});
  ctl(1).bridged = true;
  loads().showThresholdPanel(1);
  EXPECT_FALSE(look(1).thresholds.columnBVisible);
}

TEST_F(Loads, LearningFollowsTheHighestAndLowestReadings) {
  placeInZones({1});
  loads().showThresholdPanel(1);
  zBox(1, 1, "8");
  loads().toggleAutoThreshold(1, 1);
  EXPECT_TRUE(look(1).thresholds.a.autoButton.down);
  EXPECT_FALSE(look(1).thresholds.a.arrowsEnabled);
  // Worked from the readout 8: the upper lands at 9 (from 9.4) and the lower at 6, a quarter below
  // the reading.
  f.clock.advance(10);                     // the first tick comes after 10 ms
  EXPECT_EQ(ctl(1).a.thresholdMax, 9.0F);  // 9.4
  EXPECT_EQ(ctl(1).a.thresholdMin, 6.0F);
  zBox(1, 1, "10");
  f.clock.advance(350);
  // A higher reading moves only the upper threshold; the lower keeps following the lowest reading
  // seen.
  EXPECT_EQ(ctl(1).a.thresholdMax, 12.0F);
  EXPECT_EQ(ctl(1).a.thresholdMin, 6.0F);
  zBox(1, 1, "5");
  f.clock.advance(350);
  EXPECT_EQ(ctl(1).a.thresholdMax, 12.0F);
  EXPECT_EQ(ctl(1).a.thresholdMin, 4.0F);  // 3.75
  EXPECT_EQ(look(1).thresholds.a.minText, "4");
  loads().toggleAutoThreshold(1, 1);
  EXPECT_FALSE(f.clock.isActive(TimerId::Timer_Umb_Z));
  EXPECT_EQ(ctl(1).a.thresholdMin, 4.0F);  // kept
}

// Two learners at once on one shared timer: amplifier 1 learns channel B from 6, amplifier 2
// learns channel A from 17.
TEST_F(Loads, LearningRoundsHalvesDownAndIgnoresOutOfRange) {
  placeInZones({1, 1});
  zBox(1, 2, "6");
  zBox(2, 1, "17");
  loads().showThresholdPanel(1);
  loads().showThresholdPanel(2);
  loads().toggleAutoThreshold(1, 2);  // B starts with the timer's current period
  loads().toggleAutoThreshold(2, 1);
  // After the first 10 ms only amplifier 2's channel A has learned; amplifier 1's channel B is
  // still 0 and needs the further 990 ms.
  f.clock.advance(10);
  // 21.1 is above 20, so the start value would stay below the lower threshold: the upper one
  // goes to the top instead.
  EXPECT_EQ(ctl(2).a.thresholdMax, 20.0F);
  EXPECT_EQ(ctl(2).a.thresholdMin, 13.0F);  // 12.75
  EXPECT_EQ(ctl(1).b.thresholdMax, 0.0F);
  f.clock.advance(990);
  EXPECT_EQ(ctl(1).b.thresholdMax, 7.0F);  // 6.8
  EXPECT_EQ(ctl(1).b.thresholdMin, 4.0F);  // 4.5 is a tie: down
  // Hiding the panel switches off Auto for amplifier 1 and greys its button, but the shared timer
  // runs on while another amplifier still learns.
  loads().hideThresholdPanel(1);
  EXPECT_FALSE(ctl(1).b.autoThreshold);
  EXPECT_EQ(look(1).thresholds.b.autoButton.colour, 0xBBBBBBu);
  EXPECT_TRUE(f.clock.isActive(TimerId::Timer_Umb_Z));  // amplifier 2 still learns
}

TEST_F(Loads, JudgementWritesEachLoadEventOnce) {
  placeInZones({1});
  active(1);
  ctl(1).a.thresholdMax = 16;
  ctl(1).a.thresholdMin = 4;
  f.clock.start(TimerId::Timer_Umbrales_Z);
  zBox(1, 1, "17");
  f.clock.advance(3000);
  EXPECT_TRUE(ctl(1).a.loadAlarm);
  zBox(1, 1, "8");
  f.clock.advance(2000);
  EXPECT_FALSE(ctl(1).a.loadAlarm);
  zBox(1, 1, "3");
  f.clock.advance(2000);
  EXPECT_TRUE(ctl(1).a.loadAlarm);
  // Seven seconds of judging give three events, one for each change of state and none for the
  // repeated seconds in between.
  EXPECT_EQ(events(), (QStringList{"High Z Load", "Correct Load", "Low Z Load"}));
}

TEST_F(Loads, ZoneAndMasterIndicatorsFollowARedBox) {
  placeInZones({1, 2});
  active(1);
  active(2);
  ctl(1).a.thresholdMax = 16;
  zBox(1, 1, "30", colour::Lime);  // the box turns red with the next reading
  loads().judgeLoads();
  EXPECT_TRUE(ctl(1).a.loadAlarm);
  // The alarm flag alone does not light the zone indicator; it follows the box's red background.
  EXPECT_FALSE(zoneLook(1).loadAlarm.on);
  zBox(1, 1, "30", colour::Red);
  loads().judgeLoads();
  EXPECT_TRUE(zoneLook(1).loadAlarm.on);
  EXPECT_FALSE(zoneLook(2).loadAlarm.on);
  EXPECT_TRUE(masterLook().loadAlarm.on);
  zBox(1, 1, "10", colour::Red);
  loads().judgeLoads();
  EXPECT_FALSE(zoneLook(1).loadAlarm.on);
  EXPECT_FALSE(masterLook().loadAlarm.on);
  EXPECT_EQ(look(1).a.load.background, 0xA3A3A3u);  // no longer lime or red: readout grey
}

TEST_F(Loads, SettlingAndInactiveAmplifiersAreNotJudged) {
  placeInZones({1, 1});
  ctl(1).ampActive = true;
  ctl(1).powerOnSettling = true;
  zBox(1, 1, "50");
  zBox(2, 1, "50");
  // Amplifier 2 is neither active nor connected, amplifier 1 is active but settling: both readouts
  // are greyed and neither raises an alarm or writes an event.
  mon(2).connected = false;
  loads().judgeLoads();
  EXPECT_FALSE(ctl(1).a.loadAlarm);
  EXPECT_FALSE(ctl(2).a.loadAlarm);
  EXPECT_EQ(look(1).a.load.background, 0xA3A3A3u);
  EXPECT_EQ(look(2).a.load.colour, 0xA3A3A3u);
  EXPECT_TRUE(events().isEmpty());
}

TEST_F(Loads, LoadEventsFollowTheirOption) {
  placeInZones({1});
  active(1);
  core().report().options.umbralesZ = false;
  zBox(1, 1, "50");
  loads().judgeLoads();
  EXPECT_TRUE(ctl(1).a.loadAlarm);
  EXPECT_TRUE(events().isEmpty());
}

}  // namespace
}  // namespace corvane::test

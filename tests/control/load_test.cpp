// Impedance thresholds: by hand, learned, and judged once a second with their alarms.
#include "control_fixture.h"

namespace corvane::test {
namespace {

class Loads : public ControlTest {
 protected:
  LoadSupervision& loads() { return control().loads(); }
  void zBox(int p, int channel, const QString& text, Rgb background = colour::Lime) {
    core().looks().updateAmp(p, [&](AmpBlockLook& b) {
      TextLook& box = channel == 2 ? b.b.load : b.a.load;
      box.text = text;
      box.background = background;
    });
  }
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
  loads().setThreshold(1, 1, Threshold::Min, 4);
  loads().setThreshold(1, 1, Threshold::Max, 3);
  EXPECT_EQ(ctl(1).a.thresholdMax, 5.0F);
  EXPECT_EQ(look(1).thresholds.a.maxArrow, 5);
  EXPECT_EQ(look(1).thresholds.a.maxText, "5");
  loads().setThreshold(1, 1, Threshold::Min, 9);
  EXPECT_EQ(ctl(1).a.thresholdMin, 4.0F);
  EXPECT_EQ(look(1).thresholds.a.minArrow, 4);
  loads().setThreshold(1, 2, Threshold::Max, 25);  // the arrows reach 20
  EXPECT_EQ(ctl(1).b.thresholdMax, 20.0F);
}

TEST_F(Loads, PanelWithoutAnAmplifierAndForABridgedOne) {
  placeInZones({1});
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
  f.clock.advance(10);                     // the first tick comes after 10 ms
  EXPECT_EQ(ctl(1).a.thresholdMax, 9.0F);  // 9.4
  EXPECT_EQ(ctl(1).a.thresholdMin, 6.0F);
  zBox(1, 1, "10");
  f.clock.advance(350);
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

TEST_F(Loads, LearningRoundsHalvesDownAndIgnoresOutOfRange) {
  placeInZones({1, 1});
  zBox(1, 2, "6");
  zBox(2, 1, "17");
  loads().showThresholdPanel(1);
  loads().showThresholdPanel(2);
  loads().toggleAutoThreshold(1, 2);  // B starts with the timer's current period
  loads().toggleAutoThreshold(2, 1);
  f.clock.advance(10);
  EXPECT_EQ(ctl(2).a.thresholdMax, 0.0F);   // 21.1 is above 20: unchanged
  EXPECT_EQ(ctl(2).a.thresholdMin, 13.0F);  // 12.75
  EXPECT_EQ(ctl(1).b.thresholdMax, 0.0F);
  f.clock.advance(990);
  EXPECT_EQ(ctl(1).b.thresholdMax, 7.0F);  // 6.8
  EXPECT_EQ(ctl(1).b.thresholdMin, 4.0F);  // 4.5 is a tie: down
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

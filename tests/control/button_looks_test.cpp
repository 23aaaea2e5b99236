// What the mute, master and zone power buttons show after each way of reaching a state, the
// threshold panel in Locked Mode, and the zone "On" while its sequence runs.
#include "access/access_control.h"
#include "app/persistence.h"
#include "control_fixture.h"
#include "monitor/botones.h"

#include <functional>

namespace corvane::test {
namespace {

class ButtonLooks : public ControlTest {
 protected:
  MuteSoloControl& mutes() { return control().mutes(); }
  void loseAndRegain(int p) {
    core().monitor().markConnectionLost(p);
    core().monitor().restoreConnection(p);
  }
};

// A pressed mute is lowered inside and out; a released one raised; one only induced by a solo
// is red and raised. Whichever path got the button there.
TEST_F(ButtonLooks, ChannelMuteBevelsFollowTheState) {
  struct Case {
    const char* path;
    std::function<void(int p)> act;  // on amplifier p, alone in its zone with p + 1
    bool red, down;
    Bevel outer;
  };
  const Case cases[] = {
      {"pressed", [this](int p) { mutes().toggleChannelMute(p, 1); }, true, true, Bevel::Lowered},
      {"pressed, then released",
       [this](int p) {
         mutes().toggleChannelMute(p, 1);
         mutes().toggleChannelMute(p, 1);
       },
       false, false, Bevel::Raised},
      {"pressed by the zone mute", [this](int p) { mutes().toggleZoneMute(ctl(p).zone); }, true, true,
       Bevel::Lowered},
      {"induced by a solo on the other member", [this](int p) { mutes().toggleChannelSolo(p + 1, 1); }, true,
       false, Bevel::Raised},
      {"pressed across a reconnection",
       [this](int p) {
         mutes().toggleChannelMute(p, 1);
         loseAndRegain(p);
       },
       true, true, Bevel::Lowered},
      {"released after a reconnection",
       [this](int p) {
         mutes().toggleChannelMute(p, 1);
         loseAndRegain(p);
         mutes().toggleChannelMute(p, 1);
       },
       false, false, Bevel::Raised},
      {"adopted from the amplifier",
       [this](int p) {
         reports(p, false, 0x80 | 4, 0);
         control().faders().reconcileAttenuation();
       },
       true, true, Bevel::Lowered},
  };
  std::vector<int> zones;
  for (int z = 1; z <= int(std::size(cases)); ++z) zones.insert(zones.end(), {z, z});
  placeInZones(zones);
  int p = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    p += 2;
    c.act(p);
    const ButtonLook& m = look(p).a.mute;
    EXPECT_EQ(m.colour, c.red ? 0xFF0000U : 0xA8A8A8U);  // red, button grey
    EXPECT_EQ(m.down, c.down);
    EXPECT_EQ(m.outer, c.outer);
  }
}

TEST_F(ButtonLooks, MasterMuteIsLoweredWhilePressed) {
  placeInZones({1});
  mutes().toggleMasterMute();
  EXPECT_EQ(masterLook().mute.colour, 0xFF0000U);  // red
  EXPECT_TRUE(masterLook().mute.down);
  EXPECT_EQ(masterLook().mute.outer, Bevel::Lowered);
  mutes().toggleChannelMute(1, 2);                 // pressed...
  mutes().toggleChannelMute(1, 2);                 // ...and released: ends the master mute
  EXPECT_EQ(masterLook().mute.colour, 0xA8A8A8U);  // button grey
  EXPECT_FALSE(masterLook().mute.down);
  EXPECT_EQ(masterLook().mute.outer, Bevel::Raised);
}

// Locked Mode switches the threshold buttons, arrows and "Auto" off in the looks, and their
// actions do nothing; unlocking gives them back (the arrows stay off while a channel learns).
TEST_F(ButtonLooks, LockedModeCannotEditThresholds) {
  placeInZones({1});
  LoadSupervision& loads = control().loads();
  loads.showThresholdPanel(1);
  loads.toggleAutoThreshold(1, 2);
  loads.setThreshold(1, 1, Threshold::Max, 12);
  core().mode = OperatingMode::Locked;
  applyEnablingToLooks(core().looks(), enablingDisabledAll());
  const ThresholdPanelLook& panel = look(1).thresholds;
  EXPECT_FALSE(panel.enabled);
  EXPECT_FALSE(panel.a.arrowsEnabled);
  EXPECT_FALSE(panel.a.autoButton.enabled);
  EXPECT_FALSE(panel.b.autoButton.enabled);

  loads.setThreshold(1, 1, Threshold::Max, 5);
  loads.setThreshold(1, 1, Threshold::Min, 4);
  loads.toggleAutoThreshold(1, 1);
  loads.toggleAutoThreshold(1, 2);
  loads.hideThresholdPanel(1);
  EXPECT_EQ(ctl(1).a.thresholdMax, 12.0F);
  EXPECT_EQ(ctl(1).a.thresholdMin, 1.0F);
  EXPECT_FALSE(ctl(1).a.autoThreshold);
  EXPECT_TRUE(ctl(1).b.autoThreshold);
  EXPECT_TRUE(look(1).thresholds.visible);

  core().mode = OperatingMode::User;
  applyEnablingToLooks(core().looks(), enablingForMode(OperatingMode::User));
  EXPECT_TRUE(panel.enabled);
  EXPECT_TRUE(panel.a.arrowsEnabled);
  EXPECT_FALSE(panel.b.arrowsEnabled);  // channel B still learns
  EXPECT_TRUE(panel.b.autoButton.enabled);
  loads.setThreshold(1, 1, Threshold::Max, 5);
  EXPECT_EQ(ctl(1).a.thresholdMax, 5.0F);
}

// The zone indicator tick keeps a running sequence's yellow "On"; the sequence's end turns it
// lime.
TEST_F(ButtonLooks, ZoneOnStaysYellowUntilItsSequenceEnds) {
  placeInZones({1, 1});
  control().power().startZoneSequence(1);
  EXPECT_EQ(zoneLook(1).on.colour, 0xFFFF00U);
  f.clock.advance(1000);  // the first member is switched on
  mon(1).reportedOn = true;
  f.clock.start(TimerId::TimerApagadas);
  f.clock.advance(250);
  EXPECT_EQ(zoneLook(1).on.colour, 0xFFFF00U);
  f.clock.advance(750);  // the second member
  mon(2).reportedOn = true;
  control().zones().updateZoneIndicators();
  EXPECT_EQ(zoneLook(1).on.colour, 0xFFFF00U);
  f.clock.advance(1000);  // the sequence ends
  EXPECT_FALSE(reg().zone(1).zoneSequenceActive);
  EXPECT_EQ(zoneLook(1).on.colour, 0x00FF00U);
  control().zones().updateZoneIndicators();
  EXPECT_EQ(zoneLook(1).on.colour, 0x00FF00U);
}

}  // namespace
}  // namespace corvane::test

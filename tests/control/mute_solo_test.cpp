// Channel and zone mutes, solos, the master mute and the fader lock.
#include "control_fixture.h"

namespace corvane::test {
namespace {

using frames::Command;

class MuteSolo : public ControlTest {
 protected:
  MuteSoloControl& ms() { return control().mutes(); }
  // A channel is silent when its mute was pressed or induced by a solo elsewhere.
  bool muted(int p, int channel) {
    const ChannelControl& c = ctl(p).channel(channel);
    return c.pressedMute || c.inducedMute;
  }
};

TEST_F(MuteSolo, ChannelMuteSetsBitSevenAndReleasesToTheFader) {
  placeInZones({1});
  ctl(1).a.faderPosition = -6;
  ms().toggleChannelMute(1, 1);
  // Fader -6 gives code 6; the mute sets bit 7 on top, so A goes out as 0x86 while B stays 0.
  EXPECT_BYTES(attenuation(6 | 0x80, 0), lastAttenuation(1));
  EXPECT_EQ(ctl(1).a.attCode, 0x80);  // the fader had not been sent yet: its code was 0
  EXPECT_EQ(look(1).a.mute.colour, 0xFF0000U);
  EXPECT_TRUE(look(1).a.mute.down);
  EXPECT_TRUE(ctl(1).a.attPending);
  // Releasing the mute sends the fader's own code again.
  ms().toggleChannelMute(1, 1);
  EXPECT_BYTES(attenuation(6, 0), lastAttenuation(1));
  EXPECT_EQ(ctl(1).a.attCode, 6);
  EXPECT_FALSE(look(1).a.mute.down);
  EXPECT_NE(look(1).a.mute.colour, 0xFF0000U);
}

TEST_F(MuteSolo, SoloOfOneChannelInducesMutesOnTheRestOfItsZone) {
  placeInZones({1, 1, 2});
  // Zone 1 holds amplifiers 1 and 2, zone 2 holds 3: the solo on 1A induces mutes on 1B, 2A and
  // 2B.
  ms().toggleChannelSolo(1, 1);
  EXPECT_FALSE(muted(1, 1));
  EXPECT_TRUE(ctl(1).b.inducedMute);
  EXPECT_TRUE(ctl(2).a.inducedMute);
  EXPECT_TRUE(ctl(2).b.inducedMute);
  EXPECT_BYTES(attenuation(0, 0x80), lastAttenuation(1));
  EXPECT_BYTES(attenuation(0x80, 0x80), lastAttenuation(2));
  EXPECT_TRUE(framesTo(3).empty());  // a solo never reaches beyond its zone
  EXPECT_EQ(look(1).b.mute.colour, 0xFF0000U);
  EXPECT_FALSE(look(1).b.mute.down);  // only induced: raised
  EXPECT_EQ(look(1).a.solo.colour, 0xFFFF00U);

  // Releasing the solo lifts each induced mute and sends both codes clear.
  ms().toggleChannelSolo(1, 1);  // released
  for (int p : {1, 2}) {
    EXPECT_FALSE(muted(p, 1));
    EXPECT_FALSE(muted(p, 2));
    EXPECT_BYTES(attenuation(0, 0), lastAttenuation(p));
  }
}

TEST_F(MuteSolo, OneSoloPerZoneAndTheBridgedRule) {
  placeInZones({1, 1});
  ctl(1).bridged = true;
  ms().toggleChannelSolo(1, 1);
  EXPECT_TRUE(ctl(1).a.solo);
  EXPECT_TRUE(ctl(1).b.solo);  // bridged: B goes with A
  EXPECT_FALSE(ctl(1).b.inducedMute);
  // The second solo in zone 1 takes over: amplifier 1 loses both solos and its channel A becomes
  // induced-muted.
  ms().toggleChannelSolo(2, 2);  // another channel takes the zone's solo
  EXPECT_FALSE(ctl(1).a.solo);
  EXPECT_FALSE(ctl(1).b.solo);
  EXPECT_TRUE(ctl(2).b.solo);
  EXPECT_TRUE(ctl(1).a.inducedMute);
  EXPECT_FALSE(ctl(2).b.inducedMute);
  ms().toggleChannelSolo(1, 1, Press::DoubleClick);  // the double-click has no bridge exception
  EXPECT_TRUE(ctl(1).a.solo);
  EXPECT_FALSE(ctl(1).b.solo);
}

TEST_F(MuteSolo, ZoneSoloSilencesTheOtherZones) {
  placeInZones({1, 2, 3});
  // A zone solo induces mutes on the channels of zones 1 and 3, while zone 1's mute button turns
  // red but stays raised.
  ms().toggleZoneSolo(2);
  for (int p : {1, 3}) {
    EXPECT_TRUE(ctl(p).a.inducedMute) << p;
    EXPECT_TRUE(ctl(p).b.inducedMute) << p;
    EXPECT_BYTES(attenuation(0x80, 0x80), lastAttenuation(p));
  }
  EXPECT_FALSE(muted(2, 1));
  EXPECT_EQ(zoneLook(1).mute.colour, 0xFF0000U);
  EXPECT_FALSE(zoneLook(1).mute.down);
  EXPECT_EQ(zoneLook(2).solo.colour, 0xFFFF00U);
  // A channel solo inside a silenced zone does not unmute it.
  ms().toggleChannelSolo(1, 1);
  EXPECT_TRUE(ctl(1).a.inducedMute);
  // Once the zone solo ends, zone 1's channel solo takes effect: 1A plays and 1B stays muted.
  ms().toggleZoneSolo(2);
  EXPECT_FALSE(ctl(3).a.inducedMute);
  EXPECT_FALSE(ctl(1).a.inducedMute);  // zone 1's own channel solo stands again
  EXPECT_TRUE(ctl(1).b.inducedMute);
  EXPECT_NE(zoneLook(3).mute.colour, 0xFF0000U);
}

TEST_F(MuteSolo, ZoneMuteKeepsPressedMutesAndReleasesAll) {
  placeInZones({4, 4});
  reg().zone(4).faderPosition = -4;
  // A mute pressed on 1A beforehand is released along with the rest when the zone mute ends.
  ms().toggleChannelMute(1, 1);
  f.link.clearRecords();
  ms().toggleZoneMute(4);
  for (int p : {1, 2}) {
    EXPECT_TRUE(ctl(p).a.pressedMute);
    EXPECT_TRUE(ctl(p).b.pressedMute);
    EXPECT_BYTES(attenuation(0x80, 0x80), lastAttenuation(p));
    // Zone fader -4 gives zone code 4, sent with bit 7 while the zone is muted.
    EXPECT_BYTES(frames::buildWriteZone(4, 4 | 0x80), framesTo(p, Command::WriteZone).back());
  }
  EXPECT_EQ(zoneLook(4).mute.colour, 0xFF0000U);
  EXPECT_TRUE(zoneLook(4).mute.down);
  ms().toggleZoneMute(4);
  for (int p : {1, 2}) {
    EXPECT_FALSE(muted(p, 1));
    EXPECT_FALSE(muted(p, 2));
    // Released, each channel carries the zone's 4 added to its own code of 0.
    EXPECT_BYTES(attenuation(4, 4), lastAttenuation(p));
  }
}

TEST_F(MuteSolo, ReleasingOneChannelEndsTheZoneMuteOnly) {
  placeInZones({4, 4});
  // The master mute mutes zone 4 and presses the channels' mutes.
  ms().toggleMasterMute();
  EXPECT_TRUE(reg().zone(4).zoneMute);
  EXPECT_TRUE(ms().masterMute());
  f.link.clearRecords();
  // Releasing one channel ends zone 4's mute and the master mute, but the other channels' pressed
  // mutes remain.
  ms().toggleChannelMute(1, 2);
  EXPECT_FALSE(reg().zone(4).zoneMute);
  EXPECT_FALSE(ms().masterMute());
  EXPECT_BYTES(frames::buildWriteZone(4, 0), framesTo(2, Command::WriteZone).back());  // without bit 7
  EXPECT_FALSE(ctl(1).b.pressedMute);
  EXPECT_TRUE(ctl(1).a.pressedMute);
  EXPECT_TRUE(ctl(2).a.pressedMute);
  EXPECT_TRUE(ctl(2).b.pressedMute);
  EXPECT_BYTES(attenuation(0x80, 0x80), lastAttenuation(2));
}

TEST_F(MuteSolo, MasterMuteInUserModeChangesOnlyItsIndicator) {
  placeInZones({1, 2});
  core().mode = OperatingMode::User;
  ms().toggleMasterMute();
  EXPECT_TRUE(ms().masterMute());
  EXPECT_FALSE(reg().zone(1).zoneMute);
  EXPECT_TRUE(f.link.sent.empty());
}

TEST_F(MuteSolo, UserModeRestrictions) {
  placeInZones({1, 1});
  core().mode = OperatingMode::User;
  ms().toggleChannelMute(1, 1);
  ms().toggleChannelMute(1, 1, Press::ReducedClick);
  ms().toggleChannelSolo(1, 1);
  ms().toggleZoneMute(1);
  ms().toggleZoneSolo(1);
  control().zones().grabZoneFader(1);
  control().zones().zoneFaderMoved(1, -5);
  control().zones().zoneFaderClicked(1);
  ms().toggleLock(1);  // a single click on "L" does nothing
  EXPECT_FALSE(ctl(1).faderLock);
  // None of the user-mode presses above sent anything or changed a mute.
  EXPECT_TRUE(f.link.sent.empty());
  EXPECT_FALSE(ctl(1).a.pressedMute);
  ms().toggleLock(1, Press::DoubleClick);  // the double-click toggles it
  EXPECT_TRUE(ctl(1).faderLock);
  core().mode = OperatingMode::Locked;
  ms().toggleLock(1, Press::DoubleClick);
  // In locked mode even the double-click leaves the lock as it was.
  EXPECT_TRUE(ctl(1).faderLock);
}

}  // namespace
}  // namespace corvane::test

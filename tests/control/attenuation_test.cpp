// Channel faders, the attenuation command and its reconciliation with the amplifiers.
#include "control_fixture.h"

namespace corvane::test {
namespace {

using frames::Command;

class Attenuation : public ControlTest {
 protected:
  // A move sends nothing unless the fader was grabbed first, so tests grab and then move.
  void move(int p, int channel, double position) {
    control().faders().grabFader(p, channel);
    control().faders().faderMoved(p, channel, position);
  }
};

TEST_F(Attenuation, FaderMoveSendsTheCodeAndShowsTheDecibels) {
  placeInZones({1});
  struct Case {
    int position;
    int code;
    const char* text;
  };
  // For example, position -19 sends channel code 20 with B at 0 and shows "10.0" dB. Position -35
  // sends 126 and shows "80.0". The pending flag stays set until a report confirms the code.
  for (const Case& c : {Case{-19, 20, "10.0"}, Case{-35, 126, "80.0"}, Case{-7, 7, "3.5"}}) {
    SCOPED_TRACE(c.position);
    move(1, 1, c.position);
    EXPECT_BYTES(attenuation(c.code, 0), lastAttenuation(1));
    EXPECT_EQ(look(1).a.fader.text, QString::fromLatin1(c.text));
    EXPECT_EQ(look(1).a.fader.position, c.position);
    EXPECT_EQ(ctl(1).a.attCode, c.code);
    EXPECT_TRUE(ctl(1).a.attPending);
    EXPECT_EQ(core().trace().lines().last(), QStringLiteral("Att_A = (%1) + Att_B = (0)").arg(c.code));
  }
}

TEST_F(Attenuation, MovesSendOnlyWhileAttachedAndOnlyInManagerMode) {
  placeInZones({1});
  // With no grab there is no frame, even in Manager mode.
  control().faders().faderMoved(1, 1, -5);  // never grabbed: the reconciliation moved it
  EXPECT_TRUE(framesTo(1).empty());
  // In User mode a grab, a move and a click send nothing.
  core().mode = OperatingMode::User;
  control().faders().grabFader(1, 1);
  control().faders().faderMoved(1, 1, -5);
  control().faders().faderClicked(1, 1);
  EXPECT_TRUE(framesTo(1).empty());
  core().mode = OperatingMode::Manager;
  move(1, 2, -5);
  EXPECT_BYTES(attenuation(0, 5), lastAttenuation(1));
}

TEST_F(Attenuation, GrabbingWaitsAndAMoveStopsTheReconciliation) {
  placeInZones({1});
  f.clock.start(TimerId::Timer_Atenuadores);
  const qint64 before = f.clock.nowMs();
  control().faders().grabFader(1, 1);
  // Grabbing takes 100 ms of virtual time and records which channel was grabbed last.
  EXPECT_EQ(f.clock.nowMs() - before, 100);
  EXPECT_EQ(ctl(1).lastGrabbed, 1);
  control().faders().faderMoved(1, 1, -3);
  EXPECT_FALSE(f.clock.isActive(TimerId::Timer_Atenuadores));
}

TEST_F(Attenuation, OverflowOfChannelPlusZoneMutes) {
  placeInZones({2});
  reg().zone(2).zoneAttCode = 20;
  // Channel code 116 plus zone code 20 gives 136, which overflows. A is sent muted with its own
  // code, 116 | 0x80 = 244. B sends its channel code 0 plus zone code 20, which is 20.
  move(1, 1, -33);  // code 116
  EXPECT_BYTES(attenuation(244, 20), lastAttenuation(1));
  // The amplifier reports what it was sent: confirmed, and state 4 presses no mute.
  reg().zone(2).zoneAttenuation = 20;
  reports(1, true, 244, 20);
  ctl(1).powerOn = true;
  // The first pass finds the report equal to what was sent and clears pending. The second adopts
  // the report: the code stays 116, no mute is pressed, and the fader stays at -33.
  control().faders().reconcileAttenuation();
  EXPECT_FALSE(ctl(1).a.attPending);
  control().faders().reconcileAttenuation();  // adoption
  EXPECT_FALSE(ctl(1).a.pressedMute);
  EXPECT_EQ(ctl(1).a.attCode, 116);
  EXPECT_EQ(look(1).a.fader.position, -33);
}

TEST_F(Attenuation, ZoneMuteSendsBothChannelsMutedWithTheirOwnCodes) {
  placeInZones({3});
  ctl(1).a.faderPosition = -10;
  ctl(1).b.faderPosition = -20;
  reg().zone(3).zoneAttCode = 4;
  reg().zone(3).zoneMute = true;
  control().faders().sendAttenuation(1);
  // With the zone muted, each channel carries its own fader code with 0x80 set. Zone code 4 is
  // added to neither.
  EXPECT_BYTES(attenuation(10 | 0x80, 22 | 0x80), lastAttenuation(1));
}

TEST_F(Attenuation, BridgedAmplifierDoublesChannelAAndFaderBFollows) {
  placeInZones({1});
  ctl(1).bridged = true;
  move(1, 1, -10);
  // Bridged, channel A's text is double the unbridged one: -10 shows "10.0" where the unbridged
  // -10 shows "5.0". Fader B moves to -10, shows "5.0", and both bytes carry code 10.
  EXPECT_EQ(look(1).a.fader.text, "10.0");
  EXPECT_EQ(look(1).b.fader.position, -10);
  EXPECT_EQ(look(1).b.fader.text, "5.0");
  EXPECT_BYTES(attenuation(10, 10), lastAttenuation(1));
  EXPECT_TRUE(ctl(1).b.attPending);
}

TEST_F(Attenuation, LockedFaderFollowsWithTheOffsetTakenAtLocking) {
  placeInZones({1});
  move(1, 1, -2);
  move(1, 2, -12);
  control().mutes().toggleLock(1);
  // The offsets are taken at locking: B at -12 minus A at -2 gives 10, and its opposite gives -10.
  EXPECT_EQ(ctl(1).lockOffsetAB, 10);
  EXPECT_EQ(ctl(1).lockOffsetBA, -10);
  EXPECT_TRUE(look(1).lock.down);
  move(1, 1, -5);  // three positions down
  EXPECT_EQ(ctl(1).b.faderPosition, -15);
  EXPECT_EQ(look(1).b.fader.position, -15);
  EXPECT_BYTES(attenuation(5, 15), lastAttenuation(1));
  move(1, 2, -13);  // B leads now: A follows two positions up
  // B at -13 plus offset -10 moves A to -3.
  EXPECT_EQ(ctl(1).a.faderPosition, -3);
  // A follower is clamped to the scale.
  move(1, 2, 0);
  // B at 0 would put A at +10, so A is clamped to 0. After unlocking, B no longer follows.
  EXPECT_EQ(ctl(1).a.faderPosition, 0);
  control().mutes().toggleLock(1);
  move(1, 1, -20);
  EXPECT_EQ(ctl(1).b.faderPosition, 0);
}

TEST_F(Attenuation, LockedAndBridgedDoesNotLoop) {
  placeInZones({1});
  ctl(1).bridged = true;
  control().mutes().toggleLock(1);
  control().faders().grabFader(1, 2);
  control().faders().faderClicked(1, 1);  // fader A clicked while B was grabbed last
  // Clicking fader A while B was grabbed last still reaches a frame, with both lock and bridging
  // following each other.
  EXPECT_FALSE(framesTo(1, Command::SetAttenuation).empty());
}

TEST_F(Attenuation, ReconciliationResendsUntilTheAmplifierHoldsTheValue) {
  placeInZones({1});
  ctl(1).powerOn = true;
  mon(1).reportedOn = true;
  move(1, 1, -8);
  f.link.clearRecords();
  reports(1, true, 0, 0);  // the command was lost
  // The report shows 0 where 8 was sent, so code 8 is sent again and stays pending. A matching
  // report then clears pending and sends nothing.
  control().faders().reconcileAttenuation();
  EXPECT_BYTES(attenuation(8, 0), lastAttenuation(1));
  EXPECT_TRUE(ctl(1).a.attPending);
  reports(1, true, 8, 0);
  f.link.clearRecords();
  control().faders().reconcileAttenuation();
  EXPECT_FALSE(ctl(1).a.attPending);
  EXPECT_TRUE(framesTo(1).empty());
}

TEST_F(Attenuation, AdoptsAValueSetAtTheAmplifier) {
  placeInZones({1});
  // With nothing pending and zone code 0, a code outside the table moves the fader to the
  // nearest row that is not louder (24, 12 dB) and is kept as the channel code.
  reports(1, false, 23, 0);
  control().faders().reconcileAttenuation();
  EXPECT_EQ(ctl(1).a.attCode, 23);
  EXPECT_EQ(look(1).a.fader.position, -21);
  EXPECT_EQ(core().trace().lines().last(), QStringLiteral("Etapa (1): Rx Att = 23"));
  EXPECT_TRUE(framesTo(1).empty());

  // A repeated report of code 23 leaves the shown fader at -21 although the stored position was
  // changed.
  ctl(1).a.faderPosition = -4;
  control().faders().reconcileAttenuation();
  EXPECT_EQ(look(1).a.fader.position, -21);

  // A table code moves the fader there and detaches it, so that the move sends nothing.
  ctl(1).b.faderAttached = true;
  reports(1, false, 23, 40);
  control().faders().reconcileAttenuation();
  // Code 40 is a table row: position -25, "20.0". The fader is detached, so moving it sends
  // nothing.
  EXPECT_EQ(look(1).b.fader.position, -25);
  EXPECT_EQ(look(1).b.fader.text, "20.0");
  EXPECT_FALSE(ctl(1).b.faderAttached);
  EXPECT_TRUE(framesTo(1).empty());
}

TEST_F(Attenuation, AdoptionPressesAndReleasesMutesFromTheReport) {
  placeInZones({1});
  // The 0x80 bit in the report presses the mute and turns it red. A report without the bit
  // releases it.
  reports(1, true, 10 | 0x80, 0);  // muted at the amplifier
  control().faders().reconcileAttenuation();
  EXPECT_TRUE(ctl(1).a.pressedMute);
  EXPECT_EQ(look(1).a.mute.colour, 0xFF0000U);
  EXPECT_TRUE(look(1).a.mute.down);
  reports(1, true, 10, 0);
  control().faders().reconcileAttenuation();
  EXPECT_FALSE(ctl(1).a.pressedMute);
  EXPECT_TRUE(framesTo(1).empty());  // flag and button only
}

TEST_F(Attenuation, AdoptsAZoneValueChangedElsewhere) {
  placeInZones({2, 2});
  reg().zone(2).zoneDataReceived = true;
  // 12 | 0x80 is 140, as in the trace below. The zone fader goes to -12 and shows "6.0".
  reg().zone(2).zoneAttenuation = 12 | 0x80;
  reports(1, true, 12 | 0x80, 12 | 0x80);
  reports(2, true, 12 | 0x80, 12 | 0x80);
  control().faders().reconcileAttenuation();
  EXPECT_EQ(zoneLook(2).fader.position, -12);
  EXPECT_EQ(zoneLook(2).fader.text, "6.0");
  EXPECT_TRUE(reg().zone(2).zoneMute);  // the reported mute bit pressed the zone mute
  EXPECT_TRUE(core().trace().lines().contains(QStringLiteral("Etapa (1): Rx Att_Zona = 140")));
}

TEST_F(Attenuation, ZoneValueBeforeAnyZoneReplyIsAskedForNotAdopted) {
  placeInZones({2});
  reg().zone(2).zoneAttenuation = 6;
  control().faders().reconcileAttenuation();
  // The zone has sent no zone data yet, so its reported value is not adopted. One zone request is
  // sent instead.
  EXPECT_EQ(reg().zone(2).zoneAttCode, 0);
  EXPECT_EQ(framesTo(1, Command::RequestZone).size(), 1U);
}

TEST_F(Attenuation, OnlyConnectedAmplifiersAreReconciled) {
  placeInZones({1});
  mon(1).connected = false;
  reports(1, true, 23, 0);
  control().faders().reconcileAttenuation();
  // A disconnected amplifier's report of 23 is ignored, and its code stays 0.
  EXPECT_EQ(ctl(1).a.attCode, 0);
  EXPECT_TRUE(f.clock.isActive(TimerId::Timer_Leds_Zona));
}

TEST_F(Attenuation, TypedDecibelsAreSentAtOnceLikeAFaderClick) {
  struct Case {
    const char* typed;
    bool bridged;
    int position;
    const char* shown;
    int codeA;
    int codeB;
  };
  // Never louder than typed: the least attenuation of the scale that reaches the value.
  for (const Case& c : {Case{"5", false, -10, "5.0", 10, 0}, Case{"20", false, -25, "20.0", 40, 0},
                        Case{"30", false, -27, "32.0", 64, 0}, Case{"2.5", false, -5, "2.5", 5, 0},
                        Case{"95", false, -35, "80.0", 126, 0}, Case{"20", true, -19, "20.0", 20, 20}}) {
    SCOPED_TRACE(std::string(c.typed) + (c.bridged ? " bridged" : ""));
    // The records are cleared so that the frame count covers this case alone.
    f.link.clearRecords();
    placeInZones({1});
    reg().amp(1).control.bridged = c.bridged;
    control().faders().decibelsTyped(1, 1, QString::fromLatin1(c.typed));
    EXPECT_EQ(look(1).a.fader.position, c.position);
    EXPECT_EQ(look(1).a.fader.text, QString::fromLatin1(c.shown));
    // A bridged amplifier's fader B follows and sends first, as on a click of fader A.
    ASSERT_EQ(framesTo(1, Command::SetAttenuation).size(), c.bridged ? 2U : 1U);
    EXPECT_BYTES(attenuation(c.codeA, c.codeB), lastAttenuation(1));
    EXPECT_TRUE(ctl(1).a.attPending);
  }
}

TEST_F(Attenuation, ALaterActionCarriesNoStaleTypedCode) {
  placeInZones({1});
  control().faders().decibelsTyped(1, 1, QStringLiteral("20"));
  EXPECT_BYTES(attenuation(40, 0), lastAttenuation(1));
  control().mutes().toggleChannelMute(1, 2);
  // The later mute frame still carries A's code 40 from the typed value, and B's own code 0 with
  // the mute bit.
  EXPECT_BYTES(attenuation(40, 0x80), lastAttenuation(1));
}

TEST_F(Attenuation, TypedTextThatIsNoAttenuationIsRefused) {
  placeInZones({1});
  move(1, 1, -4);
  f.link.clearRecords();
  // None of these parse as an attenuation: the fader stays at -4 ("2.0") and nothing is sent.
  for (const char* typed : {"x", "", "-3", "nan"}) {
    SCOPED_TRACE(typed);
    control().faders().decibelsTyped(1, 1, QString::fromLatin1(typed));
    EXPECT_EQ(look(1).a.fader.position, -4);
    EXPECT_EQ(look(1).a.fader.text, "2.0");
    EXPECT_EQ(ctl(1).a.faderPosition, -4);
  }
  EXPECT_TRUE(framesTo(1).empty());
  // In User mode even a valid value sends nothing.
  core().mode = OperatingMode::User;
  control().faders().decibelsTyped(1, 1, QStringLiteral("6"));
  EXPECT_TRUE(framesTo(1).empty());
}

TEST_F(Attenuation, ResetFadersDetachesAndZeroes) {
  placeInZones({1});
  move(1, 1, -9);
  control().faders().resetFaders();
  // Resetting puts the fader at 0 and detaches it.
  EXPECT_EQ(look(1).a.fader.position, 0);
  EXPECT_FALSE(ctl(1).a.faderAttached);
}

}  // namespace
}  // namespace corvane::test

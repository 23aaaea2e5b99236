// The 500-ms reconciliation against what the amplifiers report: when a sent value counts as
// confirmed, when it is sent again, what is adopted from the amplifier, the bound on resending a
// power switch, and the zone value written only where it can be taken.
#include "control/fader_scale.h"
#include "control_fixture.h"

namespace corvane::test {
namespace {

using frames::Command;

class Reconciliation : public ControlTest {
 protected:
  void tick() { control().faders().reconcileAttenuation(); }
  int sentCount(int p, Command c) { return int(framesTo(p, c).size()); }
  // Amplifier 1 on, in zone 1, fader A of `channel` moved to `position` and sent.
  void sendChannel(int channel, int position) {
    placeInZones({1});
    ctl(1).powerOn = true;
    reports(1, true, 0, 0);
    control().faders().grabFader(1, channel);
    control().faders().faderMoved(1, channel, position);
    f.link.clearRecords();
  }
};

// A report that left the amplifier before the command proves nothing, even when its byte
// happens to equal the one sent.
TEST_F(Reconciliation, ConfirmationNeedsAReportNewerThanTheCommand) {
  for (int channel : {1, 2}) {
    SCOPED_TRACE(channel);
    sendChannel(channel, -6);
    const ChannelControl& ch = ctl(1).channel(channel);
    // The old report is rewritten in place, as a decode would, but no report arrived.
    (channel == 1 ? mon(1).reportedAttA : mon(1).reportedAttB) = ch.lastSent;
    tick();
    EXPECT_TRUE(ch.attPending);
    EXPECT_EQ(sentCount(1, Command::SetAttenuation), 0);
    control().faders().noteReport(1);  // now one arrived
    tick();
    EXPECT_FALSE(ch.attPending);
  }
}

// The amplifier holds the byte sent, but read against the zone value it reports the channel
// code differs from the fader's: the byte is composed again and sent.
TEST_F(Reconciliation, ConfirmedByteWithAnotherChannelCodeIsSentAgain) {
  struct Case {
    int channel;
    bool on;
    int expectedSends;
  };
  for (const Case c : {Case{1, true, 1}, Case{2, true, 1}, Case{1, false, 0}, Case{2, false, 0}}) {
    SCOPED_TRACE(testing::Message() << "channel " << c.channel << " on " << c.on);
    sendChannel(c.channel, -6);
    ctl(1).powerOn = c.on;
    reg().zone(1).zoneAttCode = 4;  // the byte carried 4 of zone value...
    control().faders().sendAttenuation(1);
    reg().zone(1).zoneAttenuation = 0;  // ...which the amplifiers do not report
    f.link.clearRecords();
    reports(1, c.on, ctl(1).a.lastSent, ctl(1).b.lastSent);
    tick();
    EXPECT_FALSE(ctl(1).channel(c.channel).attPending);
    EXPECT_EQ(sentCount(1, Command::SetAttenuation), c.expectedSends);
  }
}

// With nothing pending, a muted byte reported under a muted zone presses the channel's mute;
// a byte without the mute bit releases it.
TEST_F(Reconciliation, ZoneMutedStateSetAtTheAmplifierIsAdopted) {
  struct Case {
    int channel;
    int reportedA, reportedB;
    bool pressedA, pressedB;
  };
  placeInZones({1});
  reg().zone(1).zoneAttenuation = 0x80 | 4;  // the zone is muted at the amplifiers
  reg().zone(1).zoneAttCode = 0x80 | 4;
  for (const Case c : {Case{1, 0x80 | 10, 3, true, false}, Case{2, 3, 0x80 | 10, false, true},
                       Case{1, 0x80 | 10, 0x80 | 12, true, true}}) {
    SCOPED_TRACE(c.channel);
    control().mutes().setPressedLook(1, 1, false);
    control().mutes().setPressedLook(1, 2, false);
    reports(1, false, c.reportedA, c.reportedB);
    tick();
    EXPECT_EQ(ctl(1).a.pressedMute, c.pressedA);
    EXPECT_EQ(ctl(1).b.pressedMute, c.pressedB);
    EXPECT_EQ(look(1).a.mute.down, c.pressedA);
    EXPECT_EQ(look(1).b.mute.down, c.pressedB);
    EXPECT_TRUE(framesTo(1).empty());  // flags and buttons only
  }
}

// A front-panel code outside the fader table puts the fader on the nearest row that is not
// louder, so the next command keeps at least that attenuation.
TEST_F(Reconciliation, FrontPanelCodeOutsideTheTableIsNeverMadeLouder) {
  placeInZones({1});
  ctl(1).powerOn = true;
  reports(1, true, 23, 101);  // 11.5 dB and 53 dB, set at the amplifier
  tick();
  EXPECT_EQ(look(1).a.fader.position, -21);  // 12 dB
  EXPECT_EQ(look(1).b.fader.position, -31);  // 56 dB
  control().mutes().toggleChannelMute(1, 2);
  control().mutes().toggleChannelMute(1, 2);
  EXPECT_BYTES(attenuation(24, 104), lastAttenuation(1));
}

// A switch-on the amplifier does not take (switched off at its panel meanwhile) is sent again
// only a few times; then the amplifier's own state is taken, with its event.
TEST_F(Reconciliation, PowerResendIsBoundedThenThePanelStateIsAdopted) {
  placeInZones({1});
  core().report().options.on = true;
  control().power().togglePower(1);
  int resends = 0;
  for (int t = 0; t < 30; ++t) {
    f.link.clearRecords();
    reports(1, false, 0, 0);
    tick();
    resends += sentCount(1, Command::SetPower);
  }
  EXPECT_GT(resends, 0);
  EXPECT_LE(resends, 6);
  EXPECT_FALSE(ctl(1).powerOn);
  EXPECT_FALSE(ctl(1).powerChangePending);
  EXPECT_FALSE(look(1).power.down);
  EXPECT_EQ(events(), (QStringList{"Remote On", "Remote Off"}));
  // A later switch from the block is resent again.
  control().power().togglePower(1);
  f.link.clearRecords();
  reports(1, false, 0, 0);
  tick();
  EXPECT_EQ(sentCount(1, Command::SetPower), 1);
}

// The zone value goes only to members that are on; a member that is off neither receives it nor
// holds back its own channel confirmation or the zone's.
TEST_F(Reconciliation, ZoneValueIsWrittenOnlyToMembersThatAreOn) {
  placeInZones({2, 2});
  ctl(1).powerOn = true;
  control().zones().grabZoneFader(2);
  control().zones().zoneFaderMoved(2, -6);
  core().onZoneReply(1, hex("02 06 00 00"));
  reports(1, true, 6, 6);
  reports(2, false, 6, 6);
  f.link.clearRecords();
  tick();
  EXPECT_EQ(sentCount(2, Command::WriteZone), 0);
  EXPECT_EQ(sentCount(2, Command::RequestZone), 0);
  EXPECT_FALSE(ctl(2).a.attPending);
  EXPECT_FALSE(reg().zone(2).zonePending);
}

}  // namespace
}  // namespace corvane::test

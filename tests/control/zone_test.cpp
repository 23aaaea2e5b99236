// Zone membership, strips, the zone fader and value, indicators and the zone dialogs.
#include "control_fixture.h"

namespace corvane::test {
namespace {

using frames::Command;

// Fixture for the zone tests; zones() is only a shorter path to the controller's zone part, so
// each test builds its own amplifiers and zones through placeInZones.
class Zones : public ControlTest {
 protected:
  ZoneControl& zones() { return control().zones(); }
};

TEST_F(Zones, MembershipAndActiveZones) {
  // Amplifiers 1 and 3 join zone 2, amplifier 2 joins zone 5 and amplifier 4 sits in zone 0, which
  // is never active: two active zones, with strip slots in the order activeZones lists them.
  placeInZones({2, 5, 2, 0});
  EXPECT_EQ(reg().activeZoneCount, 2);
  EXPECT_EQ(reg().activeZones[0], 2);
  EXPECT_EQ(reg().activeZones[1], 5);
  EXPECT_EQ(reg().zone(2).zoneMemberCount, 2);
  EXPECT_EQ(reg().zone(2).members[0], 1);
  EXPECT_EQ(reg().zone(2).members[1], 3);
  EXPECT_FALSE(reg().zone(0).zoneActive);
  EXPECT_EQ(zoneLook(2).slot, 0);
  EXPECT_EQ(zoneLook(5).slot, 1);
  EXPECT_EQ(zoneLook(5).off.colour, 0x00FF00U);
  EXPECT_EQ(zoneLook(5).on.colour, 0xC0C0C0U);
  EXPECT_EQ(zoneLook(5).on.hint, "Click to Power On Group's Amps");
  EXPECT_EQ(zoneLook(2).name.text, "Group 2");
}

TEST_F(Zones, ZoneFaderMoveAndClick) {
  placeInZones({2, 2});
  // Amplifier 1's byte A comes out as 16, its fader's code 10 plus the zone's 6, while amplifier
  // 2, fader untouched, sends the bare 6.
  ctl(1).a.faderPosition = -10;
  zones().grabZoneFader(2);
  zones().zoneFaderMoved(2, -6);
  EXPECT_BYTES(attenuation(16, 6), lastAttenuation(1));
  EXPECT_BYTES(attenuation(6, 6), lastAttenuation(2));
  EXPECT_EQ(framesTo(1, Command::RequestZone).size(), 1U);
  EXPECT_TRUE(framesTo(1, Command::WriteZone).empty());
  EXPECT_TRUE(reg().zone(2).zonePending);
  EXPECT_FALSE(reg().zone(2).zoneDataReceived);
  EXPECT_EQ(reg().snapshot(1).zoneAttenuation, 6);
  // Zone value 6 reads "3.0", half a decibel per step.
  EXPECT_EQ(zoneLook(2).fader.text, "3.0");
  EXPECT_TRUE(f.clock.isActive(TimerId::Timer_ATT_Zona));
  f.link.clearRecords();
  // A click sends each member three frames in a fixed order: attenuation, the zone write, then a
  // request that reads the zone back.
  zones().zoneFaderClicked(2);
  for (int p : {1, 2}) {
    const auto sent = framesTo(p);
    ASSERT_EQ(sent.size(), 3U);
    EXPECT_EQ(quint8(sent[0].at(1)), quint8(Command::SetAttenuation));
    EXPECT_BYTES(frames::buildWriteZone(2, 6), sent[1]);
    EXPECT_EQ(quint8(sent[2].at(1)), quint8(Command::RequestZone));
  }
}

// Release writes the zone once without marking it pending, so the reconciliation does not keep
// rewriting it.
TEST_F(Zones, ReleasedFaderDoesNotSetThePendingZone) {
  placeInZones({2});
  zones().zoneFaderReleased(2);
  EXPECT_FALSE(reg().zone(2).zonePending);
  EXPECT_EQ(framesTo(1, Command::WriteZone).size(), 1U);
}

// With the member on and nothing confirmed yet, one reconciliation tick sends it three zone writes
// and five zone requests; once the zone reply and the channel report agree, the next tick sends
// nothing and clears both pending flags.
TEST_F(Zones, PendingZoneIsWrittenAgainUntilConfirmed) {
  placeInZones({2});
  ctl(1).powerOn = true;
  mon(1).reportedOn = true;
  zones().grabZoneFader(2);
  zones().zoneFaderMoved(2, -6);
  f.link.clearRecords();
  control().faders().reconcileAttenuation();
  EXPECT_EQ(framesTo(1, Command::WriteZone).size(), 3U);
  EXPECT_EQ(framesTo(1, Command::RequestZone).size(), 5U);
  EXPECT_BYTES(frames::buildWriteZone(2, 6), framesTo(1, Command::WriteZone).back());
  core().onZoneReply(1, hex("02 06 00 00"));
  reports(1, true, 6, 6);
  f.link.clearRecords();
  control().faders().reconcileAttenuation();
  EXPECT_FALSE(reg().zone(2).zonePending);
  EXPECT_FALSE(ctl(1).a.attPending);
  EXPECT_TRUE(framesTo(1).empty());
}

// The zone stays pending until every member has replied with its value, and only the member still
// lacking it is written again.
TEST_F(Zones, EveryMemberIsWrittenUntilItHoldsTheZoneValue) {
  placeInZones({2, 2});
  ctl(1).powerOn = ctl(2).powerOn = true;
  zones().grabZoneFader(2);
  zones().zoneFaderMoved(2, -6);
  core().onZoneReply(1, hex("02 06 00 00"));  // the first member has it, the second lost it
  core().onZoneReply(2, hex("02 00 00 00"));
  core().onZoneReply(1, hex("02 06 00 00"));  // the zone's reported value agrees again
  for (int p : {1, 2}) reports(p, true, 6, 6);
  f.link.clearRecords();
  control().faders().reconcileAttenuation();
  EXPECT_TRUE(reg().zone(2).zonePending);
  EXPECT_TRUE(framesTo(1, Command::WriteZone).empty());
  EXPECT_EQ(framesTo(2, Command::WriteZone).size(), 3U);
  // A stale reply of the lagging member is not taken for a change made at the amplifier.
  EXPECT_EQ(reg().zone(2).zoneAttCode, 6);
  // With the lagging member's reply now matching, no member lacks the value and the pending flag
  // clears on the next tick.
  core().onZoneReply(2, hex("02 06 00 00"));
  control().faders().reconcileAttenuation();
  EXPECT_FALSE(reg().zone(2).zonePending);
}

// The zone poll asks only amplifiers whose zone reply has not arrived, and its timer keeps running
// while any remains unanswered.
TEST_F(Zones, PollingAsksTheAmplifiersWithoutAZoneReply) {
  placeInZones({1, 1, 1});
  reg().amp(1).zoneReceived = false;
  reg().amp(2).zoneReceived = false;
  reg().amp(3).zoneReceived = true;
  f.clock.start(TimerId::Timer_ATT_Zona);
  f.clock.advance(50);
  EXPECT_EQ(framesTo(1, Command::RequestZone).size(), 1U);
  EXPECT_TRUE(framesTo(3).empty());
  EXPECT_TRUE(f.clock.isActive(TimerId::Timer_ATT_Zona));  // 2 asked, 1 answered: above 0
  reg().amp(2).zoneReceived = true;
  f.clock.advance(50);
  EXPECT_FALSE(f.clock.isActive(TimerId::Timer_ATT_Zona));
}

// A zone's attenuation light is on when a member's channel code plus the zone code reaches 20; the
// master light is on while any zone light is.
TEST_F(Zones, AttenuationIndicatorAtSumsTwentyAndNineteen) {
  placeInZones({1, 2});
  ctl(1).a.attCode = 16;
  reg().zone(1).zoneAttCode = 4;  // 20: lit
  ctl(2).b.attCode = 10;
  reg().zone(2).zoneAttCode = 9;  // 19: dark
  zones().updateZoneIndicators();
  EXPECT_TRUE(zoneLook(1).attenuation.on);
  EXPECT_FALSE(zoneLook(2).attenuation.on);
  EXPECT_TRUE(masterLook().attenuation.on);
  // 15 plus 4 gives 19, so both zone 1 and the master go dark.
  ctl(1).a.attCode = 15;
  zones().updateZoneIndicators();
  EXPECT_FALSE(zoneLook(1).attenuation.on);
  EXPECT_FALSE(masterLook().attenuation.on);
  ctl(2).a.inducedMute = true;  // any mute lights it
  zones().updateZoneIndicators();
  EXPECT_TRUE(zoneLook(2).attenuation.on);
}

// Each 250-ms step lets the off-timer re-read the reports: the on button turns green only when
// every member is on, the off button only when every member is off, and the off light shows while
// any member is off.
TEST_F(Zones, PowerButtonsAndOffIndicatorFollowTheReports) {
  placeInZones({3, 3});
  for (int p : {1, 2}) mon(p).reportedOn = true;
  f.clock.start(TimerId::TimerApagadas);
  f.clock.advance(250);
  EXPECT_EQ(zoneLook(3).on.colour, 0x00FF00U);
  EXPECT_EQ(zoneLook(3).off.colour, 0xC0C0C0U);
  EXPECT_FALSE(zoneLook(3).offLight.on);
  mon(2).reportedOn = false;
  f.clock.advance(250);
  EXPECT_EQ(zoneLook(3).on.colour, 0xC0C0C0U);
  EXPECT_TRUE(zoneLook(3).offLight.on);
  EXPECT_TRUE(masterLook().offLight.on);
  mon(1).reportedOn = false;
  f.clock.advance(250);
  EXPECT_EQ(zoneLook(3).off.colour, 0x00FF00U);
  // A member that runs directly counts as on; a lost one as off.
  mon(1).directOn = true;
  mon(2).reportedOn = true;
  mon(2).connected = false;
  f.clock.advance(250);
  EXPECT_TRUE(zoneLook(3).offLight.on);
  EXPECT_EQ(zoneLook(3).off.colour, 0xC0C0C0U);
  EXPECT_EQ(zoneLook(3).on.colour, 0xC0C0C0U);
}

// A protection flag on any channel of a member lights its zone, and the master follows the zones.
TEST_F(Zones, ProtectionIndicators) {
  placeInZones({1, 2});
  core().looks().updateAmp(2, [](AmpBlockLook& b) { b.b.protection.on = true; });
  zones().updateProtectionIndicators();
  EXPECT_FALSE(zoneLook(1).protection.on);
  EXPECT_TRUE(zoneLook(2).protection.on);
  EXPECT_TRUE(masterLook().protection.on);
}

// Selecting a zone sets full telemetry on its members only, yet a telemetry request goes to every
// amplifier, members or not.
TEST_F(Zones, SelectZoneGivesItsAmplifiersFullTelemetry) {
  placeInZones({1, 2, 2});
  std::vector<int> requested;
  control().hooks().sendTelemetryRequest = [&](int p) { requested.push_back(p); };
  int front = 0;
  control().hooks().bringZoneToFront = [&](int z) { front = z; };
  zones().selectZone(2);
  EXPECT_EQ(front, 2);
  EXPECT_FALSE(mon(1).fullTelemetry);
  EXPECT_TRUE(mon(2).fullTelemetry);
  EXPECT_TRUE(mon(3).fullTelemetry);
  EXPECT_EQ(requested, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(zoneLook(2).name.background, 0x0000C8u);
  EXPECT_EQ(zoneLook(2).name.colour, 0xFFFFFFU);
  EXPECT_EQ(zoneLook(1).name.background, 0xC4C4FFu);
  requested.clear();
  // Selecting the zone already in front sends no requests.
  zones().selectZone(2);  // already shown
  EXPECT_TRUE(requested.empty());
  // With the mains meter each shown amplifier is followed by a two-second wait.
  control().hooks().meterModeIsMains = [] { return true; };
  const qint64 t0 = f.clock.nowMs();
  // Zone 1 has one amplifier, so the mains meter adds a single two-second wait.
  zones().selectZone(1);
  EXPECT_EQ(f.clock.nowMs() - t0, 2000);
}

// Renaming cuts names to eight characters, while createZone keeps fifteen; createZone returns the
// new zone number, or 0 when refused.
TEST_F(Zones, RenameAndCreate) {
  placeInZones({18});
  QStringList names;
  for (int z = 1; z <= 18; ++z) names << QStringLiteral("Zone%1 long name").arg(z);
  zones().renameZones(names);
  EXPECT_EQ(reg().zone(18).zoneName, "Zone18 l");
  EXPECT_EQ(zoneLook(18).name.text, "Zone18 l");
  // Every zone number is in use after start-up: a 19th is refused, nothing is written.
  EXPECT_EQ(zones().createZone(QStringLiteral("Balcony")), 0);
  EXPECT_EQ(f.prompts.messages.size(), 1);
  EXPECT_EQ(reg().zoneCount, 18);
  // Freeing one zone number lets creation take 18.
  reg().zoneCount = 17;
  EXPECT_EQ(zones().createZone(QStringLiteral("Balcony and stage")), 18);
  EXPECT_EQ(reg().zone(18).zoneName, "Balcony and sta");
}

TEST_F(Zones, DeleteAmplifier) {
  placeInZones({1, 1, 2});
  std::vector<int> requested;
  control().hooks().sendTelemetryRequest = [&](int p) { requested.push_back(p); };
  // Index 0 selects nothing: a prompt only, no frames.
  zones().deleteAmplifier(0);
  EXPECT_EQ(f.prompts.messages, QStringList{" You must select one amplifier"});
  f.prompts.answers = {1};  // Cancel
  zones().deleteAmplifier(2);
  EXPECT_TRUE(f.link.sent.empty());
  // Answer 0 confirms the deletion.
  f.prompts.answers = {0};
  zones().deleteAmplifier(2);
  // The deleted amplifier gets four disconnect frames, the remaining ones move up in display order
  // from index 1, and each survivor is sent six identifier frames and a telemetry request.
  EXPECT_EQ(framesTo(2, Command::Disconnect).size(), 4U);
  EXPECT_EQ(reg().displayCount, 2);
  EXPECT_EQ(reg().displayOrder[1], 1);
  EXPECT_EQ(reg().displayOrder[2], 3);
  EXPECT_EQ(reg().zone(1).zoneMemberCount, 1);
  EXPECT_EQ(framesTo(1, Command::WriteIdentifiers).size(), 6U);
  EXPECT_EQ(framesTo(3, Command::WriteIdentifiers).size(), 6U);
  EXPECT_TRUE(framesTo(2, Command::WriteIdentifiers).empty());
  EXPECT_TRUE(f.clock.isActive(TimerId::Timer2));
  EXPECT_EQ(requested, (std::vector<int>{1, 3}));
  EXPECT_TRUE(mon(3).fullTelemetry);
}

}  // namespace
}  // namespace corvane::test

// Switching on and off, the zone sequence, settling, adoption of reported power and on line.
#include "control_fixture.h"

namespace corvane::test {
namespace {

using frames::Command;

class Power : public ControlTest {
 protected:
  // Counts SetPower frames carrying exactly the given state.
  int setPowerCount(int p, bool on) {
    int n = 0;
    for (const auto& d : framesTo(p, Command::SetPower)) n += d == frames::buildSetPower(on) ? 1 : 0;
    return n;
  }
  // The amplifier at which the n-th SetPower 1 burst of the run arrived, in order.
  std::vector<int> switchOnOrder() {
    std::vector<int> order;
    for (const auto& s : f.link.sent) {
      if (s.data != frames::buildSetPower(true)) continue;
      const int p = reg().findPosition(s.dest);
      // Consecutive frames to the same amplifier count once, so a burst of three switch-on frames
      // becomes a single entry.
      if (order.empty() || order.back() != p) order.push_back(p);
    }
    return order;
  }
};

TEST_F(Power, DoubleClickSwitchesOffAndOnWithOneEventEach) {
  placeInZones({1});
  control().power().togglePower(1);
  EXPECT_TRUE(ctl(1).powerOn);
  // A switch-on goes out as a burst of three identical frames and raises both the overall and the
  // zone's on count.
  EXPECT_EQ(setPowerCount(1, true), 3);
  EXPECT_EQ(look(1).power.colour, 0x0000FFU);
  EXPECT_TRUE(look(1).power.down);
  EXPECT_EQ(reg().ampsOnCount, 1);
  EXPECT_EQ(reg().zone(1).zoneOnCount, 1);
  EXPECT_EQ(events(), QStringList{"Remote On"});

  // The amplifier now reports on, so the next toggle switches it off.
  mon(1).reportedOn = true;
  control().power().togglePower(1);  // on -> off
  EXPECT_FALSE(ctl(1).powerOn);
  EXPECT_EQ(setPowerCount(1, false), 3);
  EXPECT_FALSE(look(1).power.down);
  EXPECT_EQ(reg().ampsOnCount, 0);
  EXPECT_EQ(masterLook().off.colour, 0x00FF00U);
  control().power().togglePower(1);  // on again before the amplifier reported
  EXPECT_EQ(events(), (QStringList{"Remote On", "Remote Off", "Remote On"}));
  control().power().togglePower(1);
  control().power().togglePower(1);  // latches: the same state writes nothing twice in a row
  // Five toggles, five alternating events: each toggle changes the state, so each writes one.
  EXPECT_EQ(events().size(), 5);
}

TEST_F(Power, RemoteEventsFollowTheReportOption) {
  placeInZones({1});
  core().report().options.on = false;
  control().power().togglePower(1);
  EXPECT_TRUE(events().isEmpty());
}

TEST_F(Power, ModesAndTheButtonsAction) {
  placeInZones({1, 1});
  core().mode = OperatingMode::Locked;
  // Locked mode ignores the button; user mode may still switch an amplifier on.
  control().power().togglePower(1);
  EXPECT_FALSE(ctl(1).powerOn);
  core().mode = OperatingMode::User;
  control().power().togglePower(1);
  EXPECT_TRUE(ctl(1).powerOn);
  // A directly running amplifier's button does nothing.
  core().looks().updateAmp(2, [](AmpBlockLook& b) { b.powerAction = AmpBlockLook::PowerAction::None; });
  control().power().togglePower(2);
  EXPECT_TRUE(framesTo(2).empty());
}

TEST_F(Power, LostAmplifierIsClaimedThreeTimesASecondApart) {
  placeInZones({1});
  core().looks().updateAmp(1, [](AmpBlockLook& b) { b.powerAction = AmpBlockLook::PowerAction::Reconnect; });
  // Claim times are taken relative to the moment of the press, from the times the fake link
  // recorded.
  const qint64 t0 = f.clock.nowMs();
  control().power().togglePower(1);
  std::vector<qint64> claims;
  for (const auto& s : f.link.sent) {
    if (s.destPort == frames::kAmpConfigPort && s.data == "L") claims.push_back(s.atMs - t0);
  }
  // The claim goes to the configuration port three times, at 0, 1000 and 2000 ms, and does not
  // switch the amplifier on.
  EXPECT_EQ(claims, (std::vector<qint64>{0, 1000, 2000}));
  EXPECT_FALSE(ctl(1).powerOn);
  EXPECT_EQ(reg().selectedAmp, 1);
  // The amplifier becomes the selected one, the scan endpoint stays closed and the Delay1 timer
  // runs.
  EXPECT_FALSE(f.link.isOpen(Endpoint::Scan));
  EXPECT_TRUE(f.clock.isActive(TimerId::Delay1));
}

TEST_F(Power, SettlingFreezesTheAmplifierForTwoSeconds) {
  placeInZones({1});
  control().power().switchOn(1);
  EXPECT_FALSE(ctl(1).ampActive);
  EXPECT_TRUE(ctl(1).powerOnSettling);
  // Worked: 1900 ms is 19 ticks, so each tick is 100 ms and settling ends on the 20th, at 2000 ms.
  f.clock.advance(1900);  // 19 ticks
  EXPECT_FALSE(ctl(1).ampActive);
  f.clock.advance(100);  // the 20th
  EXPECT_TRUE(ctl(1).ampActive);
  EXPECT_FALSE(ctl(1).powerOnSettling);
  // Ending the settling also stops its timer.
  EXPECT_FALSE(f.clock.isActive(TimerId::Timer_No_Monit_0));
}

TEST_F(Power, TwoZonesQueuedSwitchOneAmplifierPerSecond) {
  placeInZones({1, 1, 1, 2, 2, 2});
  // Both zones are queued at once and shown yellow while they wait or run.
  control().power().startZoneSequence(1);
  control().power().startZoneSequence(2);
  EXPECT_EQ(zoneLook(1).on.colour, 0xFFFF00U);
  EXPECT_EQ(zoneLook(2).on.colour, 0xFFFF00U);
  for (int s = 1; s <= 6; ++s) {
    f.clock.advance(1000);
    // One amplifier per second across both zones: after s seconds exactly s are on.
    EXPECT_EQ(reg().ampsOnCount, s) << "second " << s;
    if (s == 3) {
      EXPECT_EQ(zoneLook(1).on.colour, 0xFFFF00U);
    }
    if (s == 4) {
      EXPECT_EQ(zoneLook(1).on.colour, 0x00FF00U);  // a second after the third
    }
  }
  // Zone 2 runs only after zone 1's last member, so positions come in order.
  EXPECT_EQ(switchOnOrder(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(zoneLook(2).on.colour, 0xFFFF00U);
  f.clock.advance(1000);
  // Zone 2 turns green a second after its last member, the timer stops, the queue empties and the
  // master goes green.
  EXPECT_EQ(zoneLook(2).on.colour, 0x00FF00U);
  EXPECT_FALSE(f.clock.isActive(TimerId::Timer_On_Secuencial));
  EXPECT_EQ(control().power().queuedZones(), 0);
  EXPECT_EQ(masterLook().on.colour, 0x00FF00U);
  EXPECT_EQ(events().count("Remote On"), 6);
}

TEST_F(Power, AMemberNotConnectedStartsItsReconnectionAndLetsTheNextZoneAct) {
  placeInZones({1, 1, 1, 2});
  mon(2).connected = false;
  std::vector<int> reconnecting;
  control().hooks().startReconnection = [&](int p) { reconnecting.push_back(p); };
  control().power().startZoneSequence(1);
  control().power().startZoneSequence(2);
  f.clock.advance(1000);
  EXPECT_EQ(switchOnOrder(), std::vector<int>{1});
  f.clock.advance(1000);  // member 2: reconnection, and zone 2 switches its member on
  EXPECT_EQ(reconnecting, std::vector<int>{2});
  // The disconnected member does not hold the queue: in the same second zone 2 switches amplifier
  // 4, and zone 1 resumes with 3 a second later.
  EXPECT_EQ(switchOnOrder(), (std::vector<int>{1, 4}));
  f.clock.advance(1000);
  EXPECT_EQ(switchOnOrder(), (std::vector<int>{1, 4, 3}));
}

TEST_F(Power, ZoneOffStopsTheSequenceAndTheOtherZoneWaitsForTheNextOn) {
  placeInZones({1, 1, 1, 2, 2, 2, 3});
  control().power().startZoneSequence(1);
  control().power().startZoneSequence(2);
  f.clock.advance(1000);
  control().power().switchZoneOff(1);
  // Zone off stops the shared sequence timer and sends zone 1's member the off burst.
  EXPECT_FALSE(f.clock.isActive(TimerId::Timer_On_Secuencial));
  EXPECT_EQ(setPowerCount(1, false), 3);
  EXPECT_EQ(zoneLook(1).off.colour, 0x00FF00U);
  EXPECT_EQ(zoneLook(1).on.colour, 0xC0C0C0U);
  f.clock.advance(5000);
  // Zone 2 stays queued, but nothing more goes on in the next five seconds.
  EXPECT_EQ(switchOnOrder(), std::vector<int>{1});
  // Zone 2 is still queued and goes on once some zone's "On" restarts the timer.
  control().power().startZoneSequence(3);
  f.clock.advance(4000);
  // Zone 3's On restarts the timer; zone 2, queued earlier, runs first with 4, 5 and 6, then zone
  // 3 with 7.
  EXPECT_EQ(switchOnOrder(), (std::vector<int>{1, 4, 5, 6, 7}));
}

TEST_F(Power, PressingOnTwiceQueuesTheZoneOnce) {
  placeInZones({1, 1});
  for (int i = 0; i < 40; ++i) control().power().startZoneSequence(1);
  // The zone is queued once however often On is pressed.
  EXPECT_EQ(control().power().queuedZones(), 1);
  f.clock.advance(3000);
  // By the third second both members are on and the sequence has ended.
  EXPECT_EQ(switchOnOrder(), (std::vector<int>{1, 2}));
  EXPECT_FALSE(f.clock.isActive(TimerId::Timer_On_Secuencial));
}

TEST_F(Power, UserModeZoneOnDoesNothingWhileOffAndMasterOffWork) {
  placeInZones({1, 2});
  control().power().switchOn(1);
  control().power().switchOn(2);
  f.link.clearRecords();
  core().mode = OperatingMode::User;
  control().power().masterOn();
  // In user mode the master On only turns its button yellow and queues nothing.
  EXPECT_EQ(masterLook().on.colour, 0xFFFF00U);
  EXPECT_EQ(control().power().queuedZones(), 0);
  control().power().startZoneSequence(1);
  EXPECT_FALSE(f.clock.isActive(TimerId::Timer_On_Secuencial));
  control().power().masterOff();
  EXPECT_FALSE(ctl(1).powerOn);
  EXPECT_FALSE(ctl(2).powerOn);
  // The master Off still works in user mode, with the usual burst of three off frames.
  EXPECT_EQ(setPowerCount(2, false), 3);
}

TEST_F(Power, MasterOnQueuesEveryActiveZone) {
  placeInZones({3, 1});
  control().power().masterOn();
  EXPECT_EQ(control().power().queuedZones(), 2);
  EXPECT_EQ(control().power().queuedZone(1), 1);
  // Here zone 1 is queued before zone 3, though amplifier 1 sits in zone 3.
  EXPECT_EQ(control().power().queuedZone(2), 3);
  f.clock.advance(2000);
  // So amplifier 2 of zone 1 goes on first, then amplifier 1.
  EXPECT_EQ(switchOnOrder(), (std::vector<int>{2, 1}));
  EXPECT_EQ(masterLook().on.colour, 0x00FF00U);
}

TEST_F(Power, FrontPanelChangesAreAdoptedWithinOneTick) {
  placeInZones({1});
  mon(1).reportedOn = true;  // switched on at the amplifier
  control().faders().reconcileAttenuation();
  EXPECT_TRUE(ctl(1).powerOn);
  EXPECT_TRUE(ctl(1).ampActive);
  EXPECT_TRUE(look(1).power.down);
  EXPECT_EQ(reg().ampsOnCount, 1);
  EXPECT_EQ(events(), QStringList{"Remote On"});
  // Adoption sends no SetPower: the amplifier is already on.
  EXPECT_TRUE(framesTo(1, Command::SetPower).empty());

  mon(1).reportedOn = false;  // and off again
  control().faders().reconcileAttenuation();
  EXPECT_FALSE(ctl(1).powerOn);
  EXPECT_FALSE(look(1).power.down);
  EXPECT_EQ(reg().ampsOnCount, 0);  // counted out once
  EXPECT_EQ(reg().zone(1).zoneOnCount, 0);
  EXPECT_EQ(events(), (QStringList{"Remote On", "Remote Off"}));
}

TEST_F(Power, PendingSwitchIsResentUntilTheAmplifierReportsIt) {
  placeInZones({1});
  control().power().togglePower(1);
  f.link.clearRecords();
  control().faders().reconcileAttenuation();  // still reports off: the switch got lost
  // One more switch frame goes out, not a burst of three, together with the attenuation.
  EXPECT_EQ(setPowerCount(1, true), 1);
  EXPECT_FALSE(framesTo(1, Command::SetAttenuation).empty());
  EXPECT_TRUE(ctl(1).powerOn);  // not adopted as off while the switch is pending
  mon(1).reportedOn = true;
  f.link.clearRecords();
  control().faders().reconcileAttenuation();
  // Once the report agrees, the pending flag clears and no switch frame is resent.
  EXPECT_FALSE(ctl(1).powerChangePending);
  EXPECT_TRUE(framesTo(1, Command::SetPower).empty());
}

TEST_F(Power, RemoteOffOnceAfterAConnectionLoss) {
  placeInZones({1});
  core().report().options.on = false;  // written regardless of the option
  mon(1).latchConnectionLost = true;
  control().faders().reconcileAttenuation();
  control().faders().reconcileAttenuation();
  // The second reconcile writes nothing because the first cleared the latch.
  EXPECT_EQ(events(), QStringList{"Remote Off"});
  EXPECT_FALSE(mon(1).latchConnectionLost);
}

TEST_F(Power, OffLineAndBackOnLine) {
  placeInZones({1});
  ctl(1).powerOn = true;
  mon(1).reportedOn = true;
  control().power().toggleOnLine(1);
  EXPECT_FALSE(ctl(1).onLine);
  EXPECT_TRUE(look(1).collapsed);
  // Going off line sends six Disconnect frames and collapses the block.
  EXPECT_EQ(framesTo(1, Command::Disconnect).size(), 6U);
  std::vector<int> requested;
  control().hooks().sendTelemetryRequest = [&](int p) { requested.push_back(p); };
  control().power().toggleOnLine(1);
  EXPECT_TRUE(ctl(1).onLine);
  EXPECT_TRUE(ctl(1).ampActive);
  EXPECT_TRUE(mon(1).fullTelemetry);
  // Back on line the amplifier is active again and one full telemetry request goes out through the
  // hook.
  EXPECT_EQ(requested, std::vector<int>{1});
  EXPECT_EQ(events(), (QStringList{"***** Off Line *****", "***** On Line  *****"}));
  core().mode = OperatingMode::Locked;
  control().power().toggleOnLine(1);
  // Locked mode leaves the on-line state alone.
  EXPECT_TRUE(ctl(1).onLine);
}

}  // namespace
}  // namespace corvane::test

// Reconnection of single amplifiers: blinking, three claims and the follow-up request.
#include "support/bytes.h"
#include "support/core_fixture.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Three amplifiers start connected in Manager mode. The scan hooks record which positions get a
// telemetry request and which get selected.
class ReconnectionTest : public ::testing::Test, public test::CoreFixture {
 protected:
  ReconnectionTest() {
    placeAmps({"10.77.1.1", "10.77.1.2", "10.77.1.3"});
    for (int p = 1; p <= 3; ++p) reg().amp(p).monitor.connected = true;
    core->mode = OperatingMode::Manager;
    core->scanHooks().requestTelemetry = [this](int p) { telemetry << p; };
    core->scanHooks().selectAmplifier = [this](int p) { selected << p; };
  }
  AmpRegistry& reg() { return core->registry(); }
  Reconnection& rc() { return core->reconnection(); }
  // Each master setup ends with an "E" text, so each entry is the time of one claim to that
  // address.
  std::vector<qint64> claimTimes(const QString& address) const {
    std::vector<qint64> t;
    for (const auto& s : link.sentTo(address)) {
      if (s.data == "E") t.push_back(s.atMs);
    }
    return t;
  }

  QList<int> telemetry;
  QList<int> selected;
};

TEST_F(ReconnectionTest, LastsSevenAndAHalfSecondsWithClaimsAtTicksThreeSixAndNine) {
  // Position 2 is lost with power on, a non-zero attenuation code and a pending power change.
  // Starting the reconnection must clear all three.
  reg().amp(2).monitor.connected = false;
  reg().amp(2).control.powerOn = true;
  reg().amp(2).control.a.attCode = 0x85;
  reg().amp(2).control.powerChangePending = true;
  QList<bool> phases;
  // The listener records the red flag at each Amp look update for position 2, giving the blinking
  // phases in order.
  core->looks().setListener([&](LookBoard::Kind k, int p) {
    if (k == LookBoard::Kind::Amp && p == 2) phases << core->looks().amp(2).reconnectPictureRed;
  });

  rc().startReconnection(2);
  EXPECT_TRUE(rc().reconnecting(2));
  EXPECT_EQ(rc().inProgress(), 1);
  EXPECT_EQ(reg().selectedAmp, 2);
  EXPECT_EQ(selected, QList<int>({2}));
  EXPECT_TRUE(core->looks().amp(2).reconnectPictureRed);
  EXPECT_FALSE(reg().amp(2).control.powerOn);
  EXPECT_EQ(reg().amp(2).control.a.attCode, 0);
  EXPECT_FALSE(reg().amp(2).control.powerChangePending);

  clock.advance(7499);
  EXPECT_TRUE(rc().reconnecting(2));
  // Claims at 2250, 4500 and 6750 ms are ticks 3, 6 and 9 of a 750 ms tick, and the reconnection
  // ends at tick 10, at 7500 ms.
  EXPECT_EQ(claimTimes("10.77.1.2"), (std::vector<qint64>{2250, 4500, 6750}));
  // Each claim is followed by listening for replies, not for the acknowledgement.
  EXPECT_TRUE(link.isOpen(Endpoint::Reply));
  EXPECT_FALSE(link.isOpen(Endpoint::Scan));
  clock.advance(1);
  EXPECT_FALSE(rc().reconnecting(2));
  EXPECT_FALSE(core->looks().amp(2).reconnectPictureRed);
  EXPECT_FALSE(clock.isActive(TimerId::TimerScanning));
  EXPECT_TRUE(telemetry.isEmpty());
  // The follow-up telemetry request leaves 100 ms after the end, and supervision (Timer2) runs
  // again.
  clock.advance(100);
  EXPECT_EQ(telemetry, QList<int>({2}));
  EXPECT_TRUE(clock.isActive(TimerId::Timer2));
  EXPECT_FALSE(clock.isActive(TimerId::Delay1));
  // Red at the start, then the other phase on every tick, normal at the end.
  EXPECT_EQ(phases,
            QList<bool>({true, false, true, false, true, false, true, false, true, false, true, false}));
  EXPECT_TRUE(claimTimes("10.77.1.1").empty());
  EXPECT_TRUE(claimTimes("10.77.1.3").empty());
}

TEST_F(ReconnectionTest, EveryLostAmplifierReconnectsTogether) {
  // Starting position 1 also starts position 3, which is lost too, but not position 2, which is
  // still connected.
  reg().amp(1).monitor.connected = false;
  reg().amp(3).monitor.connected = false;
  rc().startReconnection(1);
  EXPECT_TRUE(rc().reconnecting(1));
  EXPECT_FALSE(rc().reconnecting(2));
  EXPECT_TRUE(rc().reconnecting(3));
  EXPECT_EQ(rc().inProgress(), 2);
  // The last one started is the selected one.
  EXPECT_EQ(reg().selectedAmp, 3);
  clock.advance(7600);
  EXPECT_EQ(claimTimes("10.77.1.1").size(), 3U);
  EXPECT_EQ(claimTimes("10.77.1.3").size(), 3U);
  EXPECT_EQ(rc().inProgress(), 0);
  EXPECT_FALSE(clock.isActive(TimerId::TimerScanning));
  // Only the selected position, 3, receives the follow-up telemetry request.
  EXPECT_EQ(telemetry, QList<int>({3}));
}

TEST_F(ReconnectionTest, ALaterReconnectionStopsItsTimerToo) {
  rc().startReconnection(1);
  // Starting a position that is already reconnecting does not add a second reconnection.
  rc().startReconnection(1);  // a second double-click while it blinks
  EXPECT_EQ(rc().inProgress(), 1);
  clock.advance(7600);
  EXPECT_FALSE(clock.isActive(TimerId::TimerScanning));
  clock.stop(TimerId::Timer2);  // supervision is not under test here
  rc().startReconnection(2);
  clock.advance(7600);
  EXPECT_FALSE(clock.isActive(TimerId::TimerScanning));
  EXPECT_EQ(rc().inProgress(), 0);
}

TEST_F(ReconnectionTest, OnlyWhenTheOperatorMayOperate) {
  // Locked and None modes refuse to start a reconnection.
  for (OperatingMode m : {OperatingMode::Locked, OperatingMode::None}) {
    core->mode = m;
    rc().startReconnection(1);
    EXPECT_FALSE(rc().reconnecting(1));
  }
  core->mode = OperatingMode::User;
  // Position 4 lies beyond the three placed amplifiers and starts no timer; User mode then allows
  // position 1.
  rc().startReconnection(4);  // beyond the registry
  EXPECT_FALSE(clock.isActive(TimerId::TimerScanning));
  rc().startReconnection(1);
  EXPECT_TRUE(rc().reconnecting(1));
}

}  // namespace
}  // namespace corvane

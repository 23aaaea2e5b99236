// Commands reach the amplifiers although datagrams are lost both ways: the reconciliation on
// the telemetry the fleet sends back resends until every amplifier holds what was commanded,
// and the screen ends up showing what the amplifiers hold.
#include "control/fader_scale.h"
#include "control_fixture.h"
#include "lossy_fleet.h"

namespace corvane::test {
namespace {

class Recovery : public ControlTest, public ::testing::WithParamInterface<int> {
 protected:
  // Amplifiers 1..n in the given zones, claimed and polled.
  void start(const std::vector<int>& zones) {
    placeInZones(zones);
    for (std::size_t i = 0; i < zones.size(); ++i) {
      fleet.add(addr(int(i) + 1), zones[i]);
      mon(int(i) + 1).connected = false;
      reg().amp(int(i) + 1).zoneReceived = true;
    }
    core().link().openReplyEndpoint();
    f.clock.start(TimerId::Timer2);
    f.clock.start(TimerId::Timer_Umbrales_Z);
    run(2000);
  }
  void run(int ms) {
    for (int t = 0; t < ms; t += 10) {
      f.clock.advance(10);
      fleet.deliver();
    }
  }
  bool settled() {
    for (std::size_t i = 0; i < fleet.amps.size(); ++i) {
      const int p = int(i) + 1;
      const LossyAmp& a = fleet.amps[i];
      const ControlState& c = ctl(p);
      const bool ok = a.power == c.powerOn && a.attA == c.a.lastSent && a.attB == c.b.lastSent &&
                      !c.powerChangePending && !c.a.attPending && !c.b.attPending &&
                      a.zoneAttenuation == quint8(reg().zone(c.zone).zoneAttCode);
      if (!ok) {
        ADD_FAILURE() << "amplifier " << p << ": power " << a.power << "/" << c.powerOn << " pending "
                      << c.powerChangePending << c.a.attPending << c.b.attPending << " A " << int(a.attA)
                      << "/" << int(c.a.lastSent) << " B " << int(a.attB) << "/" << int(c.b.lastSent)
                      << " zone " << int(a.zoneAttenuation) << "/" << reg().zone(c.zone).zoneAttCode
                      << " connected " << mon(p).connected;
        return false;
      }
    }
    return true;
  }

  LossyFleet fleet{f.link, GetParam(), 7};
};

TEST_P(Recovery, EveryAmplifierEndsHoldingTheCommandedPowerAndAttenuation) {
  start({1, 1, 1, 1, 2, 2, 2, 2});
  control().power().startZoneSequence(1);
  control().power().startZoneSequence(2);
  run(10000);
  for (int p = 1; p <= 8; ++p) {
    control().faders().grabFader(p, 1);
    control().faders().faderMoved(p, 1, -p);
    control().faders().grabFader(p, 2);
    control().faders().faderMoved(p, 2, -20 - p);
  }
  control().mutes().toggleChannelMute(3, 2);
  control().zones().grabZoneFader(2);
  control().zones().zoneFaderMoved(2, -6);
  control().zones().zoneFaderClicked(2);
  run(30000);

  EXPECT_TRUE(settled());
  for (int p = 1; p <= 8; ++p) {
    SCOPED_TRACE(p);
    const LossyAmp& a = fleet.amps[std::size_t(p - 1)];
    const int zoneCode = p > 4 ? 6 : 0;
    EXPECT_TRUE(a.power);
    EXPECT_EQ(a.attA, fader::code(-p) + zoneCode);
    const int expectedB =
        p == 3 ? (fader::code(-23) | 0x80) : fader::composeByte(fader::code(-20 - p), zoneCode);
    EXPECT_EQ(a.attB, expectedB);
    // What the operator sees is what the amplifier holds.
    EXPECT_TRUE(look(p).power.down);
    EXPECT_EQ(look(p).a.fader.position, -p);
    EXPECT_EQ(look(p).b.fader.position, -20 - p);
  }
  EXPECT_EQ(fleet.amps[4].zoneAttenuation, 6);
  EXPECT_EQ(zoneLook(2).fader.position, -6);

  // Switching a zone off gets through as well.
  control().power().switchZoneOff(1);
  run(10000);
  for (int p = 1; p <= 4; ++p) EXPECT_FALSE(fleet.amps[std::size_t(p - 1)].power) << p;
  EXPECT_TRUE(settled());
}

INSTANTIATE_TEST_SUITE_P(Loss, Recovery, ::testing::Values(0, 20, 50));

}  // namespace
}  // namespace corvane::test

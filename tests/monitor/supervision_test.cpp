// Supervision: polling, connection loss and recovery, power button looks and signal lights.
#include "monitor/botones.h"
#include "monitor_fixture.h"

namespace corvane {
namespace {

using test::hex;
using test::MonitorTest;
using test::Status;

// Each cycle is 250 ms of the virtual clock, and only amplifier 1 is counted by the registry.
class SupervisionTest : public MonitorTest {
 protected:
  SupervisionTest() {
    core->registry().ampCount = 1;  // one amplifier keeps the report readable
    // cycle() only advances the clock, so the supervision steps depend on Timer2 running from
    // here.
    clock.start(TimerId::Timer2);
  }
  // Counts every datagram sent to amplifier p's address, whatever the port.
  int requestsTo(int p) { return int(link.sentTo(QStringLiteral("10.77.1.%1").arg(p)).size()); }
  void cycle(int n = 1) { clock.advance(250 * n); }
  int countEvents(const QString& text) { return int(reportEvents().filter(text).size()); }
};

// With an answer arriving between cycles, requests go out on alternate cycles only: eight cycles
// give four bursts of five datagrams, and all 20 carry the same four bytes.
TEST_F(SupervisionTest, AnAnsweringAmplifierIsPolledEverySecondCycle) {
  int cyclesWithRequests = 0;
  for (int i = 0; i < 8; ++i) {
    const int before = requestsTo(1);
    cycle();
    if (requestsTo(1) > before) {
      ++cyclesWithRequests;
      EXPECT_EQ(requestsTo(1) - before, 5);
      reply(1, test::statusReport({}));  // the answer arrives before the next cycle
    }
  }
  EXPECT_EQ(cyclesWithRequests, 4);
  EXPECT_TRUE(mon(1).connected);
  EXPECT_EQ(link.countSent("10.77.1.1", hex("AD 7A 64 DA")), 20);
}

// The first cycle restores the connection, and silentTicks then counts every cycle without a
// reply; the fortieth silent cycle drops the connection, clears powerOn and ampActive, calls the
// hold-off hook once and writes a single report line.
TEST_F(SupervisionTest, FortiethSilentCycleLosesTheAmplifierOnce) {
  enableReport();
  int holdOffs = 0;
  // The hook only counts calls, so the test can check that the loss fires it exactly once and not
  // again while lost.
  monitor().hooks.restartUpdatingHoldOff = [&] { ++holdOffs; };
  amp(1).control.powerOn = true;
  cycle();
  EXPECT_TRUE(mon(1).connected);  // restored at the first cycle
  EXPECT_EQ(look(1).power.caption, "ON");
  cycle(38);
  EXPECT_TRUE(mon(1).connected);
  // 39 is the first cycle plus the 38 after it, none of them answered.
  EXPECT_EQ(amp(1).silentTicks, 39);
  cycle();
  EXPECT_FALSE(mon(1).connected);
  EXPECT_FALSE(amp(1).control.powerOn);
  EXPECT_FALSE(amp(1).control.ampActive);
  EXPECT_EQ(holdOffs, 1);
  EXPECT_EQ(reportEvents(), QStringList{"{Group} Stage - {Amp} AMP1 ---> ***** Connection lost *****"});

  // The lost block blanks the power caption, offers reconnection by double click, greys the mute,
  // lock and meter, disables the fader and drops the meter to its minimum.
  const AmpBlockLook& l = look(1);
  EXPECT_TRUE(l.disconnected);
  EXPECT_EQ(l.power.caption, "");
  EXPECT_EQ(l.power.hint, "Double click to SCAN and MONITOR");
  EXPECT_EQ(l.powerAction, AmpBlockLook::PowerAction::Reconnect);
  EXPECT_TRUE(l.reconnectPicture);
  EXPECT_FALSE(l.a.fader.enabled);
  EXPECT_EQ(l.a.mute.colour, 0xA8A8A8U);
  EXPECT_EQ(l.lock.colour, 0xADADADU);
  EXPECT_EQ(l.a.meter.background, 0xC0C0C0U);
  EXPECT_EQ(l.a.meter.value, l.a.meter.minimum);

  // Polling goes on while lost; nothing more is written.
  const int before = requestsTo(1);
  // While lost, every cycle sends five datagrams (100 in 20 cycles), twice the rate of an
  // answering amplifier, yet the loss line and the hook call stay at one.
  cycle(20);
  EXPECT_EQ(requestsTo(1) - before, 100);
  EXPECT_EQ(countEvents("Connection lost"), 1);
  EXPECT_EQ(holdOffs, 1);
}

// A reply alone does not reconnect the block; the next cycle does, and 500 ms later (two more
// cycles) the reconciliation takes over the power state that the amplifier reported.
TEST_F(SupervisionTest, AReplyRestoresTheBlockAtTheNextCycle) {
  cycle(40);
  ASSERT_FALSE(mon(1).connected);
  reply(1, test::statusReport({}, Status{0x02, 0x00, 0, 0, 0x01}));  // on, in stand-by
  EXPECT_FALSE(mon(1).connected);
  cycle();
  EXPECT_TRUE(mon(1).connected);
  const AmpBlockLook& l = look(1);
  EXPECT_FALSE(l.disconnected);
  EXPECT_EQ(l.power.caption, "ON");
  EXPECT_EQ(l.powerAction, AmpBlockLook::PowerAction::Toggle);
  EXPECT_FALSE(l.reconnectPicture);
  EXPECT_TRUE(l.a.fader.enabled);
  EXPECT_TRUE(l.connection.on);
  EXPECT_TRUE(clock.isActive(TimerId::TimerApagadas));
  // The reconciliation adopts the state the amplifier reports: it runs, so its button is blue.
  clock.advance(500);
  EXPECT_TRUE(amp(1).control.powerOn);
  EXPECT_EQ(look(1).power.colour, 0x0000FFU);
  EXPECT_EQ(look(1).power.fontColour, 0xFFFFFFU);
}

// The restored buttons are drawn from the control state: a pressed mute is red, the other
// channel's mute stays grey, and solo and fader lock are yellow, with the lock shown down.
TEST_F(SupervisionTest, RestoredButtonsShowTheChannelState) {
  amp(1).control.a.pressedMute = true;
  amp(1).control.b.solo = true;
  amp(1).control.faderLock = true;
  cycle(40);
  ASSERT_FALSE(mon(1).connected);
  reply(1, test::statusReport({}));
  cycle();
  EXPECT_EQ(look(1).a.mute.colour, 0xFF0000U);
  EXPECT_EQ(look(1).b.mute.colour, 0xA8A8A8U);
  EXPECT_EQ(look(1).b.solo.colour, 0xFFFF00U);
  EXPECT_EQ(look(1).lock.colour, 0xFFFF00U);
  EXPECT_TRUE(look(1).lock.down);
}

// 41 cycles pass the fortieth silent one; the loss takes one off the zone's on count (2 to 1) and
// greys both zone buttons.
TEST_F(SupervisionTest, LossReleasesTheZoneButtonsAndCount) {
  core->registry().zone(1).zoneOnCount = 2;
  core->looks().updateZone(1, [](ZoneStripLook& z) { z.on.colour = colour::Lime; });
  cycle(41);
  EXPECT_EQ(core->registry().zone(1).zoneOnCount, 1);
  EXPECT_EQ(core->looks().zone(1).on.colour, 0xC0C0C0U);
  EXPECT_EQ(core->looks().zone(1).off.colour, 0xC0C0C0U);
}

// Resetting silentTicks in every case keeps the amplifier from being lost between cases; when
// direct on is set the button offers no action, whatever powerOn says, and ampActive ends up as
// directOn or powerOn.
TEST_F(SupervisionTest, PowerButtonLooks) {
  struct Case {
    bool directOn;
    bool powerOn;
    Rgb colour;
    Rgb font;
    bool down;
    Bevel outer;
    AmpBlockLook::PowerAction action;
    const char* hint;
  };
  using A = AmpBlockLook::PowerAction;
  const Case cases[] = {
      {true, false, colour::Blue, colour::White, false, Bevel::Raised, A::None,
       "Direct ON, button not active"},
      {true, true, colour::Blue, colour::White, true, Bevel::None, A::None, "Direct ON, button not active"},
      {false, true, colour::Blue, colour::White, true, Bevel::None, A::Toggle, "Double Click to ON/OFF"},
      {false, false, botones::shade::PanelColour, colour::Black, false, Bevel::Raised, A::Toggle,
       "Double Click to ON/OFF"},
  };
  for (const auto& c : cases) {
    mon(1).directOn = c.directOn;
    amp(1).control.powerOn = c.powerOn;
    amp(1).control.ampActive = false;
    amp(1).silentTicks = 0;
    cycle();
    const ButtonLook& b = look(1).power;
    EXPECT_EQ(b.colour, c.colour) << c.directOn << c.powerOn;
    EXPECT_EQ(b.fontColour, c.font);
    EXPECT_EQ(b.down, c.down);
    EXPECT_EQ(b.outer, c.outer);
    EXPECT_EQ(b.hint, c.hint);
    EXPECT_EQ(look(1).powerAction, c.action);
    EXPECT_EQ(amp(1).control.ampActive, c.directOn || c.powerOn);
  }
}

// The first ten cycles draw the stand-by look; ten more identical cycles then send the listener no
// Amp notifications, so an unchanged look is not redrawn.
TEST_F(SupervisionTest, SteadyCyclesRedrawNothing) {
  auto steady = [&] {
    for (int i = 0; i < 10; ++i) {
      reply(1, test::statusReport({}, Status{0x02, 0x00, 0, 0, 0x00}));
      cycle();
    }
  };
  steady();  // stand-by confirmed, switched-off look drawn
  int redraws = 0;
  core->looks().setListener(
      [&](LookBoard::Kind kind, int) { redraws += kind == LookBoard::Kind::Amp ? 1 : 0; });
  steady();
  EXPECT_EQ(redraws, 0);
}

// Starting from a red light, a level equal to the threshold keeps the colour it already has, a
// level below turns it green and a level above turns it red; level 1 turns the light off and
// black, and 2 lights it green again.
TEST_F(SupervisionTest, SignalLightsByInputLevel) {
  struct Case {
    int level;
    bool on;
    Rgb colour;
  };
  mon(1).signalThreshold = 129;  // gain class 32 at 0 dB
  core->looks().updateAmp(1, [](AmpBlockLook& l) { l.a.signal = {true, colour::Red, true, {}}; });
  const Case cases[] = {
      {129, true, colour::Red},  // equal to the threshold: unchanged
      {100, true, colour::Green}, {200, true, colour::Red}, {129, true, colour::Red},
      {1, false, colour::Black},  {2, true, colour::Green},
  };
  for (const auto& c : cases) {
    monitor().updateSignalLeds(1, c.level, 0, 0, 0);
    EXPECT_EQ(look(1).a.signal.on, c.on) << c.level;
    EXPECT_EQ(look(1).a.signal.colour, c.colour) << c.level;
  }
}

// In mode 2 the post level is compared with a bound that depends on the gain class: class 26 turns
// green at 3 but not 2, 38 at 12 but not 11, 32 at 7 but not 5, and 0 at 8 but not 5.
TEST_F(SupervisionTest, SignalLightsByPostLevel) {
  core->registry().signalLedMode = 2;
  struct Case {
    int gain;
    int post;
    Rgb colour;
  };
  const Case cases[] = {
      {26, 3, colour::Green}, {26, 2, colour::Black}, {38, 12, colour::Green}, {38, 11, colour::Black},
      {32, 5, colour::Black}, {32, 7, colour::Green}, {0, 5, colour::Black},   {0, 8, colour::Green},
  };
  for (const auto& c : cases) {
    mon(1).gainClass = c.gain;
    monitor().updateSignalLeds(1, 0, 0, c.post, c.post);
    EXPECT_EQ(look(1).a.signal.colour, c.colour) << c.gain << " " << c.post;
    EXPECT_FALSE(look(1).a.signal.on);  // the on state is left as it was
  }
}

// Level 8 lights channel A green; level 7 leaves B off and black.
TEST_F(SupervisionTest, ReducedViewSignalLights) {
  monitor().updateReducedSignalLeds(1, 8, 7);
  EXPECT_EQ(look(1).a.reducedSignal, (LightLook{true, 0x008000, true, {}, 0x000000}));
  EXPECT_EQ(look(1).b.reducedSignal.colour, 0x000000U);
  EXPECT_FALSE(look(1).b.reducedSignal.on);
}

// showSwitchedOff clears all five lights on both channels, sets the meters to -100, paints the
// loads grey with black text and also stores -100 in meterValueA.
TEST_F(SupervisionTest, SwitchedOffLook) {
  core->looks().updateAmp(1, [](AmpBlockLook& l) {
    l.a.temperature.on = l.b.protection.on = l.a.clip.on = l.b.signal.on = l.a.reducedSignal.on = true;
    l.a.load.background = colour::Red;
  });
  monitor().showSwitchedOff(1);
  const AmpBlockLook& l = look(1);
  for (const ChannelLook* ch : {&l.a, &l.b}) {
    EXPECT_FALSE(ch->temperature.on || ch->protection.on || ch->clip.on || ch->signal.on ||
                 ch->reducedSignal.on);
    EXPECT_EQ(ch->meter.value, -100);
    EXPECT_EQ(ch->load.background, 0xA3A3A3U);
    EXPECT_EQ(ch->load.colour, 0x000000U);
  }
  EXPECT_EQ(mon(1).meterValueA, -100);
}

}  // namespace
}  // namespace corvane

// "Direct On" is for amplifiers switched on at their panel; one switched on from this program,
// by whatever path, is "Remote On" and its button switches it off again.
#include "control_fixture.h"
#include "monitor/botones.h"

#include <functional>

namespace corvane::test {
namespace {

using frames::Command;

class DirectOn : public ControlTest {
 public:
  DirectOn() { core().report().options.on = true; }
  // Each path of the table runs on a fresh core of its own.
  using ControlTest::control;
  using ControlTest::ctl;
  using ControlTest::f;
  using ControlTest::placeInZones;

  // A full reply as the amplifier sends it: running (channel A active, no stand-by, reports on)
  // or switched off (stand-by bit, reports off).
  void replies(int p, bool running, int count = 3) {
    QByteArray d(12, '\0');
    d += running ? hex("01 80 00 00 01") : hex("02 00 00 00 00");
    for (int i = 0; i < count; ++i) core().monitor().decodeTelemetry(p, frames::kKindTelemetry5A, d);
    core().monitor().superviseTick();
  }
  int switchOffs(int p) {
    int n = 0;
    for (const QByteArray& s : framesTo(p, Command::SetPower)) n += s.size() > 2 && s.at(2) == '\0';
    return n;
  }
  int count(const QString& event) { return int(events().count(event)); }
  QStringList powerEvents() {
    QStringList out;
    for (const QString& e : events()) {
      if (e == "Remote On" || e == "Remote Off" || e == "Direct On") out << e;
    }
    return out;
  }
  void expectRemoteOnAndAButtonThatSwitchesOff(int p) {
    EXPECT_EQ(count("Direct On"), 0);
    EXPECT_EQ(count("Remote On"), 1);
    EXPECT_FALSE(mon(p).directOn);
    EXPECT_EQ(look(p).powerAction, AmpBlockLook::PowerAction::Toggle);
    EXPECT_EQ(look(p).power.hint, botones::PowerHint);
    EXPECT_TRUE(look(p).power.down);
    f.link.clearRecords();
    control().power().togglePower(p);  // the double-click
    EXPECT_EQ(switchOffs(p), 3);
    EXPECT_FALSE(ctl(p).powerOn);
  }
};

// A core of its own for one row of a table.
struct FreshCore final : DirectOn {
  void TestBody() override {}
};

TEST_F(DirectOn, SwitchedOnFromThisProgramIsRemoteOnWhateverThePath) {
  struct Case {
    const char* path;
    void (*act)(DirectOn& t);
  };
  const Case cases[] = {
      {"block", [](DirectOn& t) { t.control().power().togglePower(1); }},
      {"zone On",
       [](DirectOn& t) {
         t.control().power().startZoneSequence(1);
         t.f.clock.advance(1000);
       }},
      {"master On",
       [](DirectOn& t) {
         t.control().power().masterOn();
         t.f.clock.advance(1000);
       }},
      {"scene recall", [](DirectOn& t) { t.control().power().switchOn(1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FreshCore t;
    t.placeInZones({1});
    c.act(t);
    ASSERT_TRUE(t.ctl(1).powerOn);
    t.replies(1, true);
    t.f.clock.advance(2500);  // settled
    t.replies(1, true);
    t.control().faders().reconcileAttenuation();
    t.expectRemoteOnAndAButtonThatSwitchesOff(1);
  }
}

TEST_F(DirectOn, SwitchedOnAtThePanelStaysDirectOnAlsoAfterItsAdoption) {
  placeInZones({1});
  replies(1, true);
  EXPECT_TRUE(mon(1).directOn);
  control().faders().reconcileAttenuation();  // adopted as on
  EXPECT_TRUE(ctl(1).powerOn);
  replies(1, true);
  EXPECT_TRUE(mon(1).directOn);
  EXPECT_EQ(count("Direct On"), 1);
  EXPECT_EQ(look(1).powerAction, AmpBlockLook::PowerAction::None);
  EXPECT_EQ(look(1).power.hint, botones::DirectOnHint);
  EXPECT_EQ(look(1).power.colour, 0x0000FFU);
  f.link.clearRecords();
  control().power().togglePower(1);
  EXPECT_TRUE(framesTo(1, Command::SetPower).empty());
}

TEST_F(DirectOn, PanelOnThenPanelOffThenOnFromThisProgramIsRemoteOn) {
  placeInZones({1});
  replies(1, true);
  control().faders().reconcileAttenuation();
  replies(1, false, 8);
  control().faders().reconcileAttenuation();  // adopted as off
  EXPECT_FALSE(ctl(1).powerOn);
  EXPECT_EQ(look(1).powerAction, AmpBlockLook::PowerAction::Toggle);
  const QStringList before = powerEvents();
  control().power().togglePower(1);
  replies(1, true);
  f.clock.advance(2500);
  replies(1, true);
  control().faders().reconcileAttenuation();
  const QStringList after = powerEvents().mid(before.size());
  EXPECT_EQ(after, QStringList{"Remote On"});
  EXPECT_FALSE(mon(1).directOn);
  EXPECT_EQ(look(1).powerAction, AmpBlockLook::PowerAction::Toggle);
  f.link.clearRecords();
  control().power().togglePower(1);
  EXPECT_EQ(switchOffs(1), 3);
}

// A lost connection forgets who switched the amplifier on: found running again, it counts as
// switched on at its panel.
TEST_F(DirectOn, ALostConnectionClearsTheCommandedOnState) {
  placeInZones({1});
  control().power().togglePower(1);
  EXPECT_TRUE(ctl(1).commandedOn);
  core().monitor().markConnectionLost(1);
  EXPECT_FALSE(ctl(1).commandedOn);
}

}  // namespace
}  // namespace corvane::test

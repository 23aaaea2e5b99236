// The shared command table against a fake port: what each command needs of the mode, the
// desk's open question, missing amplifiers and zones, the values' ranges, and switches that
// act only when the state differs.
#include "remote/remote_commands.h"

#include "support/fake_remote_port.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace corvane::test {
namespace {

using remote::Command;
using remote::CommandKind;
using K = remote::CommandKind;

Command cmd(K kind, int number = 0, int channel = 0, std::optional<int> value = {},
            std::optional<double> db = {}) {
  return {kind, number, channel, value, db};
}
Command att(K kind, int number, int channel, double db) { return cmd(kind, number, channel, {}, db); }

// What a click on the same control needs: switching power needs Operate, the rest Adjust.
TEST(RemoteCommands, NeedWhatTheClickNeeds) {
  using remote::Needs;
  const std::vector<std::pair<K, Needs>> table{
      {K::AmpPower, Needs::Operate},   {K::ChannelAtt, Needs::Adjust}, {K::ChannelMute, Needs::Adjust},
      {K::ChannelSolo, Needs::Adjust}, {K::ZoneOn, Needs::Adjust},     {K::ZoneOff, Needs::Operate},
      {K::ZoneAtt, Needs::Adjust},     {K::ZoneMute, Needs::Adjust},   {K::ZoneSolo, Needs::Adjust},
      {K::MasterOn, Needs::Adjust},    {K::MasterOff, Needs::Operate}, {K::MasterMute, Needs::Adjust},
      {K::PresetLoad, Needs::Adjust},
  };
  for (const auto& [kind, needs] : table) EXPECT_EQ(remote::needsOf(kind), needs) << int(kind);
}

struct CommandCase {
  CommandCase(const char* n, Command c, QString r, QStringList cs = {}, QString w = {},
              OperatingMode m = OperatingMode::Manager, std::function<void(FakeRemotePort&)> s = {})
      : name(n),
        command(c),
        refused(std::move(r)),
        calls(std::move(cs)),
        what(std::move(w)),
        mode(m),
        setUp(std::move(s)) {}
  const char* name;
  Command command;
  QString refused;    // empty: done
  QStringList calls;  // the port's actions
  QString what;       // the report line's end, when done
  OperatingMode mode;
  std::function<void(FakeRemotePort&)> setUp;
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class RemoteCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(RemoteCommand, ChecksThenRunsTheClick) {
  const CommandCase& c = GetParam();
  FakeRemotePort port;  // amplifiers 1..3 in zone 1
  port.amp(2).deleted = true;
  port.amp(3).identity.bridged = true;
  port.presets = {0, 1};
  if (c.setUp) c.setUp(port);
  const remote::Outcome out = remote::runCommand(port, c.command, c.mode);
  EXPECT_EQ(out.refused, c.refused);
  EXPECT_EQ(port.calls, c.calls);
  if (out.done()) {
    EXPECT_EQ(out.what, c.what);
  }
}

const auto kNotANumber = std::numeric_limits<double>::quiet_NaN();
const auto kInfinite = std::numeric_limits<double>::infinity();
const auto deskQuestion = [](FakeRemotePort& p) { p.modal = true; };

const std::vector<CommandCase> kCases{
    // The mode, as the window's enabling.
    {"LockedMayNotSwitch",
     cmd(K::AmpPower, 1, 0, 1),
     "Locked Mode: not allowed",
     {},
     {},
     OperatingMode::Locked},
    {"UserMayNotMute", cmd(K::ChannelMute, 1, 1, 1), "User Mode: not allowed", {}, {}, OperatingMode::User},
    {"UserMayNotLoadPresets",
     cmd(K::PresetLoad, 0, 0, 1),
     "User Mode: not allowed",
     {},
     {},
     OperatingMode::User},
    {"UserMayNotStartAZone", cmd(K::ZoneOn, 1), "User Mode: not allowed", {}, {}, OperatingMode::User},
    {"UserMaySwitchAZoneOff", cmd(K::ZoneOff, 1), "", {"zoneOff 1"}, "", OperatingMode::User},
    {"UserMaySwitchPower", cmd(K::AmpPower, 1, 0, 1), "", {"togglePower 1"}, " 1", OperatingMode::User},
    {"BeforeAnyMode", cmd(K::MasterOff), "No operating mode: not allowed", {}, {}, OperatingMode::None},
    // An open question at the desk refuses everything, whatever the mode.
    {"BusyInManagerMode",
     cmd(K::MasterMute, 0, 0, 1),
     "busy: a question is open on the desk",
     {},
     {},
     OperatingMode::Manager,
     deskQuestion},
    {"BusyComesBeforeTheMode",
     cmd(K::MasterOff),
     "busy: a question is open on the desk",
     {},
     {},
     OperatingMode::Locked,
     deskQuestion},
    // What the command acts on.
    {"NoAmplifierBeyondTheCount", cmd(K::AmpPower, 4, 0, 1), "no amplifier at position 4"},
    {"NoAmplifierAtZero", cmd(K::ChannelMute, 0, 1, 1), "no amplifier at position 0"},
    {"ADeletedAmplifierIsNone", att(K::ChannelAtt, 2, 1, 3.0), "no amplifier at position 2"},
    {"NoZone", cmd(K::ZoneOn, 5), "no zone 5"},
    {"NoZoneZero", cmd(K::ZoneMute, 0, 0, 1), "no zone 0"},
    {"NoChannelC", cmd(K::ChannelSolo, 1, 3, 1), "out of range: 3"},
    // Values.
    {"SwitchBeyondOne", cmd(K::AmpPower, 1, 0, 2), "out of range: 2"},
    {"SwitchBelowZero", cmd(K::ZoneSolo, 1, 0, -1), "out of range: -1"},
    {"SwitchWithoutValue", cmd(K::MasterMute), "missing value"},
    {"DecibelsWithoutValue", cmd(K::ZoneAtt, 1), "missing value"},
    {"NegativeDecibels", att(K::ChannelAtt, 1, 1, -1.0), "out of range: -1"},
    {"NotANumber", att(K::ChannelAtt, 1, 2, kNotANumber), "out of range: nan"},
    {"Infinite", att(K::ZoneAtt, 1, 0, kInfinite), "out of range: inf"},
    {"BelowTheBottomRow", att(K::ChannelAtt, 1, 1, 80.5), "out of range: 80.5"},
    {"TheBottomRow", att(K::ChannelAtt, 1, 1, 80.0), "", {"setChannelAttenuation 1 1 80"}, " 80.0 dB"},
    {"BridgedChannelAReachesTwiceAsFar",
     att(K::ChannelAtt, 3, 1, 160.0),
     "",
     {"setChannelAttenuation 3 1 160"},
     " 160.0 dB"},
    {"BridgedChannelBDoesNot", att(K::ChannelAtt, 3, 2, 80.5), "out of range: 80.5"},
    {"ZoneBeyondTheBottom", att(K::ZoneAtt, 1, 0, 90.0), "out of range: 90"},
    {"ZoneAttenuation", att(K::ZoneAtt, 1, 0, 6.0), "", {"setZoneAttenuation 1 6"}, " 6.0 dB"},
    {"PresetSix", cmd(K::PresetLoad, 0, 0, 6), "out of range: 6"},
    {"PresetBelowZero", cmd(K::PresetLoad, 0, 0, -1), "out of range: -1"},
    {"PresetFileMissing", cmd(K::PresetLoad, 0, 0, 2), "no preset S2"},
    {"PresetLoads", cmd(K::PresetLoad, 0, 0, 1), "", {"loadPreset 1"}, " 1"},
    {"RunsDirectly",
     cmd(K::AmpPower, 1, 0, 0),
     "amplifier 1 runs directly",
     {},
     {},
     OperatingMode::Manager,
     [](FakeRemotePort& p) { p.amp(1).identity.powerSwitchable = false; }},
    // Commands without a value.
    {"ZoneOn", cmd(K::ZoneOn, 1), "", {"startZoneOn 1"}, ""},
    {"MasterOn", cmd(K::MasterOn), "", {"masterOn"}, ""},
};

INSTANTIATE_TEST_SUITE_P(Table, RemoteCommand, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A switch says the state it wants: it acts only when the state differs, as one click would
// change it; a repeated message changes nothing.
TEST(RemoteCommands, SwitchesActOnlyWhenTheStateDiffers) {
  struct Switch {
    Command command;
    QString click;
  };
  const std::vector<Switch> switches{
      {cmd(K::AmpPower, 1), "togglePower 1"},
      {cmd(K::ChannelMute, 1, 2), "toggleChannelMute 1 2"},
      {cmd(K::ChannelSolo, 1, 1), "toggleChannelSolo 1 1"},
      {cmd(K::ZoneMute, 1), "toggleZoneMute 1"},
      {cmd(K::ZoneSolo, 1), "toggleZoneSolo 1"},
      {cmd(K::MasterMute), "toggleMasterMute"},
  };
  for (const Switch& s : switches) {
    FakeRemotePort port;
    Command c = s.command;
    for (const int value : {0, 1, 1, 0, 0}) {
      c.value = value;
      const remote::Outcome out = remote::runCommand(port, c, OperatingMode::Manager);
      EXPECT_TRUE(out.done()) << out.refused.toStdString();
      EXPECT_EQ(out.what, QStringLiteral(" %1").arg(value));
    }
    EXPECT_EQ(port.calls, (QStringList{s.click, s.click})) << s.click.toStdString();
  }
}

// The mute a solo induces is not the channel's own: switching the own mute on still acts.
TEST(RemoteCommands, AnInducedMuteIsNotTheChannelsOwn) {
  FakeRemotePort port;
  port.amp(1).state.channels[0].mute = 1;  // shown muted through another channel's solo
  EXPECT_TRUE(remote::runCommand(port, cmd(K::ChannelMute, 1, 1, 1), OperatingMode::Manager).done());
  EXPECT_EQ(port.calls, QStringList{"toggleChannelMute 1 1"});
}

// The power switch compares with what the desk commanded, not what the amplifier reports.
TEST(RemoteCommands, PowerComparesWithTheCommandedState) {
  FakeRemotePort port;
  port.amp(1).state.power = 1;  // reports itself on, while the desk switched it off
  EXPECT_TRUE(remote::runCommand(port, cmd(K::AmpPower, 1, 0, 1), OperatingMode::Manager).done());
  EXPECT_EQ(port.calls, QStringList{"togglePower 1"});
}

TEST(RemoteCommands, ReportLinesGoToTheAmplifierAndChannel) {
  EXPECT_EQ(remote::reportPosition(cmd(K::AmpPower, 7, 0, 1)), 7);
  EXPECT_EQ(remote::reportChannel(cmd(K::AmpPower, 7, 0, 1)), 0);
  EXPECT_EQ(remote::reportPosition(cmd(K::ChannelMute, 7, 2, 1)), 7);
  EXPECT_EQ(remote::reportChannel(cmd(K::ChannelMute, 7, 2, 1)), 2);
  EXPECT_EQ(remote::reportPosition(cmd(K::ZoneMute, 7, 0, 1)), 0);
  EXPECT_EQ(remote::reportPosition(cmd(K::PresetLoad, 0, 0, 3)), 0);
}

}  // namespace
}  // namespace corvane::test

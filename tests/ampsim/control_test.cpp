// Start options, fleet files, line commands and the JSON state of the simulator.
#include "ampsim/sim_test_util.h"
#include "lib/sim_control.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QSet>

#include <gtest/gtest.h>

namespace ampsim::test {
namespace {

namespace frames = corvane::frames;

// Parses arguments for tests that expect success: a failure is reported as a non-fatal expectation
// carrying the parser's error text, and default StartOptions come back so the test runs on instead
// of crashing on an empty optional.
StartOptions parse(const QStringList& args) {
  QString error;
  auto o = parseArguments(args, &error);
  EXPECT_TRUE(o.has_value()) << error.toStdString();
  return o.value_or(StartOptions{});
}

TEST(StartOptions, BuildAFleetWithAddressesModelsNamesAndZones) {
  const StartOptions o = parse({"--count", "16", "--zones", "2", "--models", "1,4,7", "--names", "FOH,,DELAY",
                                "--seed", "9", "--power", "on", "--table", "--control", "/tmp/x.sock"});
  const auto& amps = o.fleet.amps;
  // ASSERT rather than EXPECT, because the checks below index up to amps[15].
  ASSERT_EQ(amps.size(), 16U);
  EXPECT_EQ(amps[0].address, QStringLiteral("10.77.1.1"));
  EXPECT_EQ(amps[15].address, QStringLiteral("10.77.1.16"));
  EXPECT_EQ(amps[0].model, 1);
  EXPECT_EQ(amps[1].model, 4);
  EXPECT_EQ(amps[3].model, 1);
  EXPECT_EQ(amps[0].id, QStringLiteral("FOH"));
  EXPECT_EQ(amps[1].id, QStringLiteral("AMP02"));
  EXPECT_EQ(amps[2].id, QStringLiteral("DELAY"));
  EXPECT_EQ(amps[7].zone, 1);
  EXPECT_EQ(amps[8].zone, 2);
  EXPECT_TRUE(amps[5].power);
  EXPECT_EQ(o.fleet.seed, 9U);
  EXPECT_TRUE(o.host.table);
  EXPECT_EQ(o.host.controlPath, QStringLiteral("/tmp/x.sock"));
  // Sixteen entries in the set means no two amplifiers were given the same MAC.
  QSet<QString> macs;
  for (const auto& a : amps) macs.insert(a.mac);
  EXPECT_EQ(macs.size(), 16);
}

// With no disconnect option, the reading is StopsAnswers. The fleet file has its own disconnect
// key with the same two words, and an unknown word fails there too. The single empty amplifier
// object is there because a file with no amplifiers is rejected.
TEST(StartOptions, DisconnectReadingFromTheOptionOrTheFleetFile) {
  EXPECT_EQ(parse({"--count", "2"}).fleet.disconnect, DisconnectReading::StopsAnswers);
  EXPECT_EQ(parse({"--disconnect", "answers"}).fleet.disconnect, DisconnectReading::StopsAnswers);
  EXPECT_EQ(parse({"--disconnect", "reports"}).fleet.disconnect, DisconnectReading::StopsReports);
  QString error;
  EXPECT_FALSE(parseArguments({"--disconnect", "maybe"}, &error).has_value());
  const auto f = parseFleetJson(R"({"disconnect": "reports", "amplifiers": [{}]})", &error);
  ASSERT_TRUE(f.has_value()) << error.toStdString();
  EXPECT_EQ(f->disconnect, DisconnectReading::StopsReports);
  EXPECT_FALSE(parseFleetJson(R"({"disconnect": "both", "amplifiers": [{}]})", &error).has_value());
}

TEST(StartOptions, AddressesSkipNetworkAndBroadcastAndForeignOnesFollow) {
  const StartOptions o = parse({"--count", "3", "--first", "10.77.1.253", "--foreign", "2"});
  QStringList got;
  for (const auto& a : o.fleet.amps) got << a.address;
  EXPECT_EQ(got, (QStringList{"10.77.1.253", "10.77.1.254", "10.77.2.1", "10.78.0.1", "10.78.0.2"}));
  EXPECT_EQ(o.fleet.amps[3].zone, 0);
}

// Each entry breaks one rule: a value out of range, an unparsable address or number, a network
// device name with shell characters, an unknown option, an option missing its value, an unknown
// word or a fleet file that cannot be read. Every one must yield no options and a non-empty
// message.
TEST(StartOptions, BadValuesAreRejectedWithAMessage) {
  const QList<QStringList> bad{{"--count", "0"},
                               {"--count", "151"},
                               {"--count", "100", "--foreign", "51"},
                               {"--first", "10.77.1.255"},
                               {"--first", "hello"},
                               {"--models", "11"},
                               {"--gain", "30"},
                               {"--region", "3"},
                               {"--zones", "19"},
                               {"--netdev", "v1; rm -rf"},
                               {"--bogus"},
                               {"--count"},
                               {"--power", "maybe"},
                               {"--fleet", "/nonexistent/fleet.json"}};
  for (const QStringList& args : bad) {
    QString error;
    EXPECT_FALSE(parseArguments(args, &error).has_value()) << args.join(' ').toStdString();
    EXPECT_FALSE(error.isEmpty());
  }
  // --help also returns no options, but it sets the help flag and puts the usage text into the
  // error out-parameter. That is how a caller tells a help request from a mistake.
  QString usage;
  bool help = false;
  EXPECT_FALSE(parseArguments({"--help"}, &usage, &help).has_value());
  EXPECT_TRUE(help);
  EXPECT_TRUE(usage.contains(QStringLiteral("--count")));
}

// Defaults fill the fields an amplifier leaves out, so the first one gets model 7 and gain 38 on
// both channels. An amplifier with no address takes the file's first address, while the second
// sets its own address outside that range.
TEST(FleetFile, ReadsAmplifiersWithDefaultsAndValidates) {
  const QByteArray json = R"({"seed": 3, "first": "10.77.1.10",
    "defaults": {"model": 7, "gain": 38},
    "amplifiers": [
      {"id": "FOH L", "zone": 2, "load": 4},
      {"address": "10.78.0.5", "model": 2, "region": 1, "serial": 42, "bridged": true, "power": true}
    ]})";
  QString error;
  const auto f = parseFleetJson(json, &error);
  ASSERT_TRUE(f.has_value()) << error.toStdString();
  ASSERT_EQ(f->amps.size(), 2U);
  EXPECT_EQ(f->amps[0].address, QStringLiteral("10.77.1.10"));
  EXPECT_EQ(f->amps[0].model, 7);
  EXPECT_EQ(f->amps[0].channel[1].gainClass, 38);
  EXPECT_EQ(f->amps[0].channel[0].loadOhms, 4);
  EXPECT_EQ(f->amps[1].address, QStringLiteral("10.78.0.5"));
  EXPECT_EQ(f->amps[1].region, 1);
  EXPECT_TRUE(f->amps[1].bridged);
  // A Fleet numbers amplifiers from 1, so amp(2) is the second entry. Its id and serial are
  // fixed-width blank-padded fields; serial 42 is written as four digits, 0042.
  Fleet fleet(*f);
  EXPECT_EQ(fleet.amp(2).id, QByteArray("AMP02   1 "));
  EXPECT_EQ(fleet.amp(2).serialField(), QByteArray("0042    21 0    "));

  // Each rejected file breaks one rule: not JSON, a top-level array, no amplifiers, a repeated
  // address, a model out of range, the broadcast address, or a MAC with a slash. The same error
  // string is reused across calls.
  for (const QByteArray& badJson : QList<QByteArray>{
           "not json", "[]", R"({"amplifiers": []})",
           R"({"amplifiers": [{"address": "10.77.1.1"}, {"address": "10.77.1.1"}]})",
           R"({"amplifiers": [{"model": 12}]})", R"({"amplifiers": [{"address": "255.255.255.255"}]})",
           R"({"amplifiers": [{"mac": "a/b"}]})"}) {
    EXPECT_FALSE(parseFleetJson(badJson, &error).has_value()) << badJson.constData();
  }
}

// Fixture with a four-amplifier fleet and an interpreter bound to it; fleet is declared before
// control, so it is built first and the reference handed to the interpreter is already valid. run
// passes 1000 as the current time.
class Control : public ::testing::Test {
 protected:
  Control() : fleet(fleetOf(4)), control(fleet) {}
  QString run(const QString& line) { return control.execute(line, 1000); }

  Fleet fleet;
  ControlInterpreter control;
};

// Selectors are 1-based and ranges include both ends. A repeated number is listed once, so
// "1,3-4,3" gives 1, 3, 4. An address picks the amplifier holding it. Numbers outside 1 to 4,
// reversed or three-part ranges, unknown addresses and the empty string all give an empty list.
TEST_F(Control, SelectorsNameAmplifiersByNumberRangeListOrAddress) {
  EXPECT_EQ(parseSelector(fleet, QStringLiteral("all")), (QList<int>{1, 2, 3, 4}));
  EXPECT_EQ(parseSelector(fleet, QStringLiteral("2-3")), (QList<int>{2, 3}));
  EXPECT_EQ(parseSelector(fleet, QStringLiteral("1,3-4,3")), (QList<int>{1, 3, 4}));
  EXPECT_EQ(parseSelector(fleet, QStringLiteral("10.77.1.2")), (QList<int>{2}));
  for (const char* bad : {"0", "5", "3-2", "x", "10.77.1.9", "1-2-3", ""}) {
    EXPECT_TRUE(parseSelector(fleet, QString::fromLatin1(bad)).isEmpty()) << bad;
  }
}

// The cases run in order on one fleet, so later checks see the earlier changes. Each line must
// answer exactly "ok" before its check runs. "loss 2 10" with no direction sets both in and out,
// "split 1 random" is stored as -1, and "temp 4 b 90" raises the alarm without protection.
TEST_F(Control, CommandsChangeTheFleet) {
  const struct {
    const char* line;
    std::function<bool(Fleet&)> check;
  } cases[] = {
      {"silent 2 on", [](Fleet& f) { return f.amp(2).faults.silent && !f.amp(1).faults.silent; }},
      {"panel-power all on", [](Fleet& f) { return f.amp(4).power && f.amp(4).poweredFromPanel; }},
      {"panel-att 3 140 12", [](Fleet& f) { return f.amp(3).attA == 140 && f.amp(3).attB == 12; }},
      {"load 1 b 4",
       [](Fleet& f) { return f.amp(1).channel[1].loadOhms == 4 && f.amp(1).channel[0].loadOhms == 8; }},
      {"load 1 a open", [](Fleet& f) { return f.amp(1).channel[0].load == LoadKind::Open; }},
      {"load 1 ab short", [](Fleet& f) { return f.amp(1).channel[1].load == LoadKind::Short; }},
      {"level 2 ab off", [](Fleet& f) { return !f.amp(2).channel[0].signal; }},
      {"level 2 a -3.5",
       [](Fleet& f) { return f.amp(2).channel[0].signal && f.amp(2).channel[0].levelDbu == -3.5; }},
      {"variation all 0", [](Fleet& f) { return f.amp(3).channel[1].variationDb == 0; }},
      {"gain 1-2 ab 38", [](Fleet& f) { return f.amp(2).channel[1].gainClass == 38; }},
      {"knob 4 a 9", [](Fleet& f) { return f.amp(4).channel[0].knob == 9; }},
      {"temp 4 b 90", [](Fleet& f) { return f.amp(4).thermal[1].tempAlarm && !f.amp(4).thermal[1].protect; }},
      {"mains 1 215", [](Fleet& f) { return f.amp(1).mainsVolts == 215; }},
      {"force 3 a clip on", [](Fleet& f) { return f.amp(3).channel[0].forceClip; }},
      {"force 3 b fault on", [](Fleet& f) { return f.amp(3).channel[1].forceFault; }},
      {"loss 2 25 out",
       [](Fleet& f) { return f.amp(2).faults.lossOutPercent == 25 && f.amp(2).faults.lossInPercent == 0; }},
      {"loss 2 10",
       [](Fleet& f) { return f.amp(2).faults.lossInPercent == 10 && f.amp(2).faults.lossOutPercent == 10; }},
      {"duplicate 1 on", [](Fleet& f) { return f.amp(1).faults.duplicate; }},
      {"split 1 5", [](Fleet& f) { return f.amp(1).faults.splitAt == 5; }},
      {"split 1 random", [](Fleet& f) { return f.amp(1).faults.splitAt == -1; }},
      {"garbage 1 3 raw",
       [](Fleet& f) { return f.amp(1).faults.garbageBytes == 3 && f.amp(1).faults.garbageRaw; }},
      {"garbage 1 4",
       [](Fleet& f) { return f.amp(1).faults.garbageBytes == 4 && !f.amp(1).faults.garbageRaw; }},
      {"serial 2 x", [](Fleet& f) { return f.amp(2).faults.serial == SerialFault::LetterX; }},
      {"serial 2 letter", [](Fleet& f) { return f.amp(2).faults.serial == SerialFault::Letter; }},
      {"noid 10.77.1.3 on", [](Fleet& f) { return f.amp(3).faults.noId; }},
      {"noserial 10.77.1.3 on", [](Fleet& f) { return f.amp(3).faults.noSerial; }},
      {"move 4 10.78.0.9", [](Fleet& f) { return f.amp(4).address == QStringLiteral("10.78.0.9"); }},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(QString::fromLatin1(c.line)), QStringLiteral("ok")) << c.line;
    EXPECT_TRUE(c.check(fleet)) << c.line;
  }
}

// Every line must answer with the "error: " prefix, whether it is an unknown verb, is missing
// arguments, names an amplifier that does not exist, uses a word or value out of range, moves
// several amplifiers or moves onto a taken address. "log on" fails here because no onLog handler
// is set yet. The checks after the loop confirm that amplifier 1 kept its state.
TEST_F(Control, BadCommandsAnswerWithAnErrorAndChangeNothing) {
  for (const char* line : {"",
                           "frobnicate 1",
                           "silent",
                           "silent 9 on",
                           "silent 1 maybe",
                           "load 1 c 8",
                           "load 1 a 0",
                           "load 1 a -4",
                           "gain 1 a 30",
                           "knob 1 a 17",
                           "loss 1 101",
                           "loss 1 5 sideways",
                           "split 1 0",
                           "garbage 1 -1",
                           "move 1-2 10.77.1.9",
                           "move 1 10.77.1.2",
                           "move 1 300.1.1.1",
                           "panel-att 1 256 0",
                           "serial 1 y",
                           "temp 1 a hot",
                           "force 1 a smoke on",
                           "log on",
                           "state 7"}) {
    // startsWith, because the text after the prefix varies with the fault.
    EXPECT_TRUE(run(QString::fromLatin1(line)).startsWith(QStringLiteral("error: "))) << line;
  }
  EXPECT_FALSE(fleet.amp(1).faults.silent);
  EXPECT_EQ(fleet.amp(1).address, QStringLiteral("10.77.1.1"));
  EXPECT_EQ(fleet.amp(1).channel[0].loadOhms, 8);
}

// Only amplifier 2 is given a master, so the state shows its master and port while amplifier 1
// reports master as null. The SetAttenuation sent through the command port is counted by name, and
// A at 0x84 reads back as muted while B at 6 does not.
TEST_F(Control, StateIsJsonOfEveryAmplifier) {
  claim(fleet, QStringLiteral("10.77.1.2"));
  fleet.receive(toCommandPort(QStringLiteral("10.77.1.2"), frames::buildSetAttenuation(0x84, 6)), 0);
  const QString reply = run(QStringLiteral("state"));
  ASSERT_TRUE(reply.startsWith(QStringLiteral("ok {")));
  // mid(3) strips the leading "ok " so that the rest parses as one JSON object.
  const QJsonObject root = QJsonDocument::fromJson(reply.mid(3).toUtf8()).object();
  EXPECT_EQ(root.value(QStringLiteral("count")).toInt(), 4);
  const QJsonArray amps = root.value(QStringLiteral("amplifiers")).toArray();
  ASSERT_EQ(amps.size(), 4);
  const QJsonObject a2 = amps.at(1).toObject();
  EXPECT_EQ(a2.value(QStringLiteral("address")).toString(), QStringLiteral("10.77.1.2"));
  EXPECT_EQ(a2.value(QStringLiteral("master")).toString(), QStringLiteral("10.77.0.1"));
  EXPECT_EQ(a2.value(QStringLiteral("masterPort")).toInt(), 25000);
  EXPECT_EQ(a2.value(QStringLiteral("attA")).toInt(), 0x84);
  EXPECT_TRUE(a2.value(QStringLiteral("muteA")).toBool());
  EXPECT_FALSE(a2.value(QStringLiteral("muteB")).toBool());
  EXPECT_EQ(a2.value(QStringLiteral("commands")).toObject().value(QStringLiteral("SetAttenuation")).toInt(),
            1);
  EXPECT_EQ(a2.value(QStringLiteral("channels")).toArray().size(), 2);
  EXPECT_TRUE(amps.at(0).toObject().value(QStringLiteral("master")).isNull());

  // A selector after "state" limits the array to the chosen amplifiers, each tagged with its
  // number n.
  const QJsonObject one = QJsonDocument::fromJson(run(QStringLiteral("state 3")).mid(3).toUtf8()).object();
  ASSERT_EQ(one.value(QStringLiteral("amplifiers")).toArray().size(), 1);
  EXPECT_EQ(
      one.value(QStringLiteral("amplifiers")).toArray().at(0).toObject().value(QStringLiteral("n")).toInt(),
      3);
}

// The table is a header, one row per amplifier in order and a closing "ok" line, so the row for
// amplifier 2 sits at index 2. quit and log reach the host only through the onQuit and onLog
// callbacks set here.
TEST_F(Control, TableShowsEachAmplifierAndQuitAndLogReachTheHost) {
  run(QStringLiteral("panel-att 2 140 3"));
  const QStringList lines = run(QStringLiteral("table")).split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 6);  // header, four rows, "ok"
  EXPECT_TRUE(lines.at(2).contains(QStringLiteral("10.77.1.2")));
  EXPECT_TRUE(lines.at(2).contains(QStringLiteral("12 M")));
  EXPECT_EQ(lines.last(), QStringLiteral("ok"));
  bool quit = false;
  bool logged = false;
  control.onQuit = [&] { quit = true; };
  // The comma expression stores the flag and then returns true, which is the success value onLog
  // must give back for "log on" to answer ok.
  control.onLog = [&](bool on) { return logged = on, true; };
  EXPECT_EQ(run(QStringLiteral("quit")), QStringLiteral("ok"));
  EXPECT_EQ(run(QStringLiteral("log on")), QStringLiteral("ok"));
  EXPECT_TRUE(quit);
  EXPECT_TRUE(logged);
  EXPECT_EQ(run(QStringLiteral("ping")), QStringLiteral("ok pong"));
}

}  // namespace
}  // namespace ampsim::test

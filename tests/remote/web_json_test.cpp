// The web remote's JSON: the page's commands read into remote commands or refused with their
// text, and the server's messages as the page reads them.
#include "remote/web_json.h"
#include "support/fake_remote_port.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace corvane::remote {
namespace {

// The defaults let short cases leave out number, channel, value and db. number holds the position
// or zone, and channel is 0 when the command has none.
struct GoodCase {
  GoodCase(const char* t, CommandKind k, int n = 0, int c = 0, std::optional<int> v = {},
           std::optional<double> d = {})
      : text(t), kind(k), number(n), channel(c), value(v), db(d) {}
  const char* text;
  CommandKind kind;
  int number;
  int channel;
  std::optional<int> value;
  std::optional<double> db;
};

TEST(WebJson, ReadsEveryCommandWithItsFields) {
  // Channel "a" reads as 1 and "b" as 2. Zone commands put the zone in number. preset.load puts
  // its slot in value and leaves number at 0. att commands carry db and no value.
  const GoodCase cases[] = {
      {R"({"id":2,"cmd":"amp.power","position":3,"value":1})", CommandKind::AmpPower, 3, 0, 1},
      {R"({"id":3,"cmd":"channel.att","position":2,"channel":"b","db":12.5})", CommandKind::ChannelAtt, 2, 2,
       std::nullopt, 12.5},
      {R"({"id":4,"cmd":"channel.mute","position":1,"channel":"a","value":0})", CommandKind::ChannelMute, 1,
       1, 0},
      {R"({"id":5,"cmd":"channel.solo","position":7,"channel":"b","value":1})", CommandKind::ChannelSolo, 7,
       2, 1},
      {R"({"id":6,"cmd":"zone.on","zone":4})", CommandKind::ZoneOn, 4},
      {R"({"id":7,"cmd":"zone.off","zone":18})", CommandKind::ZoneOff, 18},
      {R"({"id":8,"cmd":"zone.att","zone":2,"db":0})", CommandKind::ZoneAtt, 2, 0, std::nullopt, 0.0},
      {R"({"id":9,"cmd":"zone.mute","zone":1,"value":1})", CommandKind::ZoneMute, 1, 0, 1},
      {R"({"id":10,"cmd":"zone.solo","zone":1,"value":0})", CommandKind::ZoneSolo, 1, 0, 0},
      {R"({"id":11,"cmd":"master.on"})", CommandKind::MasterOn},
      {R"({"id":12,"cmd":"master.off"})", CommandKind::MasterOff},
      {R"({"id":13,"cmd":"master.mute","value":1})", CommandKind::MasterMute, 0, 0, 1},
      {R"({"id":14,"cmd":"preset.load","slot":5})", CommandKind::PresetLoad, 0, 0, 5},
      // Fields it does not need are ignored; an integer may be written as 3.0.
      {R"({"id":15.0,"cmd":"amp.power","position":3.0,"value":0,"extra":[1,2]})", CommandKind::AmpPower, 3, 0,
       0},
  };
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(c.text);
    // ASSERT stops the case before command is dereferenced, and the parser's error text is printed
    // if the command is absent.
    const WebRequest r = parseWebMessage(QByteArray(c.text));
    ASSERT_TRUE(r.command.has_value()) << r.error.toStdString();
    EXPECT_EQ(r.command->kind, c.kind);
    EXPECT_EQ(r.command->number, c.number);
    EXPECT_EQ(r.command->channel, c.channel);
    EXPECT_EQ(r.command->value, c.value);
    // db is compared as an optional, so commands that take no db must leave it empty, not at 0.
    EXPECT_EQ(r.command->db, c.db);
    EXPECT_FALSE(r.wholeState);
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_TRUE(r.id.has_value());
  }
  // state is not a command: it sets wholeState, leaves command empty and keeps the id.
  const WebRequest state = parseWebMessage(R"({"id":1,"cmd":"state"})");
  EXPECT_TRUE(state.wholeState);
  EXPECT_FALSE(state.command.has_value());
  EXPECT_EQ(state.id, 1);
}

struct BadCase {
  QByteArray text;
  std::optional<qint64> id;
  QString error;
};

TEST(WebJson, RefusesWhatIsNotACommandWithItsText) {
  // id is kept only when it could be read as an integer. A string, 1.5 or 1e300 leave it empty, as
  // does text that is not a JSON object. Errors quote the failing value: position 1e9 is reported
  // as 1000000000, and channel "c" as c. cmd is matched case by case, so "STATE" is unknown, and
  // null is a wrong type, not a missing field.
  const BadCase cases[] = {
      {"", std::nullopt, QStringLiteral("not JSON")},
      {"{\"id\":1,", std::nullopt, QStringLiteral("not JSON")},
      {"power on", std::nullopt, QStringLiteral("not JSON")},
      {"[1,2]", std::nullopt, QStringLiteral("not an object")},
      {R"({"cmd":"state"})", std::nullopt, QStringLiteral("missing id")},
      {R"({"id":"1","cmd":"state"})", std::nullopt, QStringLiteral("missing id")},
      {R"({"id":1.5,"cmd":"state"})", std::nullopt, QStringLiteral("missing id")},
      {R"({"id":1e300,"cmd":"state"})", std::nullopt, QStringLiteral("missing id")},
      {R"({"id":1})", 1, QStringLiteral("missing cmd")},
      {R"({"id":2,"cmd":7})", 2, QStringLiteral("wrong type: cmd expected string")},
      {R"({"id":3,"cmd":"amp.reboot"})", 3, QStringLiteral("unknown command")},
      {R"({"id":4,"cmd":"STATE"})", 4, QStringLiteral("unknown command")},
      {R"({"id":5,"cmd":"amp.power","value":1})", 5, QStringLiteral("missing position")},
      {R"({"id":6,"cmd":"amp.power","position":"3","value":1})", 6,
       QStringLiteral("wrong type: position expected integer")},
      {R"({"id":7,"cmd":"amp.power","position":2.5,"value":1})", 7,
       QStringLiteral("wrong type: position expected integer")},
      {R"({"id":8,"cmd":"amp.power","position":3,"value":2})", 8, QStringLiteral("out of range: 2")},
      {R"({"id":9,"cmd":"amp.power","position":3,"value":true})", 9,
       QStringLiteral("wrong type: value expected integer")},
      {R"({"id":10,"cmd":"amp.power","position":1e9,"value":1})", 10,
       QStringLiteral("out of range: 1000000000")},
      {R"({"id":11,"cmd":"channel.att","position":3,"channel":"c","db":1})", 11,
       QStringLiteral("out of range: c")},
      {R"({"id":12,"cmd":"channel.att","position":3,"channel":1,"db":1})", 12,
       QStringLiteral(R"(wrong type: channel expected "a" or "b")")},
      {R"({"id":13,"cmd":"channel.att","position":3,"channel":"a","db":-1})", 13,
       QStringLiteral("out of range: -1")},
      {R"({"id":14,"cmd":"channel.att","position":3,"channel":"a","db":"6"})", 14,
       QStringLiteral("wrong type: db expected number")},
      {R"({"id":15,"cmd":"channel.att","position":3,"channel":"a"})", 15, QStringLiteral("missing db")},
      {R"({"id":16,"cmd":"preset.load","slot":6})", 16, QStringLiteral("out of range: 6")},
      {R"({"id":17,"cmd":"preset.load","slot":-1})", 17, QStringLiteral("out of range: -1")},
      {R"({"id":18,"cmd":"zone.on","zone":null})", 18, QStringLiteral("wrong type: zone expected integer")},
      {R"({"id":19,"cmd":"master.mute"})", 19, QStringLiteral("missing value")},
      // Larger than 4 KiB: refused unread, even when it is a good command.
      {R"({"id":20,"cmd":"state","pad":")" + QByteArray(4100, 'x') + R"("})", std::nullopt,
       QStringLiteral("message larger than 4096 bytes")},
  };
  for (const BadCase& c : cases) {
    // The trace is cut to 80 bytes, so the case with the 4100-byte pad stays readable.
    SCOPED_TRACE(c.text.left(80).toStdString());
    const WebRequest r = parseWebMessage(c.text);
    EXPECT_FALSE(r.good());
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.id, c.id);
  }
}

TEST(WebJson, AMessageOfExactly4KiBIsRead) {
  QByteArray text = R"({"id":1,"cmd":"state","pad":")";
  // The pad is 4096 minus the prefix minus the two closing bytes, so the whole message is exactly
  // 4096 bytes. The limit is inclusive, while the 4100-byte pad above is refused.
  text += QByteArray(4096 - text.size() - 2, 'x') + "\"}";
  ASSERT_EQ(text.size(), 4096);
  EXPECT_TRUE(parseWebMessage(text).good());
}

QJsonObject object(const QByteArray& message) { return QJsonDocument::fromJson(message).object(); }

TEST(WebJson, WritesTheStateAsThePageReadsIt) {
  // A fake with two amplifiers. Both fall into one zone, whose members come out as [1, 2].
  test::FakeRemotePort port(2);
  for (int p = 1; p <= 2; ++p) {
    port.amp(p).identity.name = QStringLiteral("AMP %1").arg(p);
    port.amp(p).identity.address = QStringLiteral("10.77.1.%1").arg(p);
  }
  port.amp(2).identity.bridged = true;
  port.amp(2).state.connected = 0;
  port.amp(1).state.power = 1;
  // Set here are att 12, mute 1, temp 1, load 7.96, loadAlarm 1 and meter 17. The load of 7.96 is
  // written rounded to one decimal, which reads back as 8.0.
  port.amp(1).state.channels[0] = {12.0F, 1, 0, 0, 1, 0, 7.96F, 1, 17};
  port.master.mute = 1;
  // mode is written as "User". Amp 1 reads back as connected and switchable, though this test sets
  // only its name, address, power and channel.
  const QJsonObject s = object(encodeState(OperatingMode::User, port));
  EXPECT_EQ(s.value("type").toString(), "state");
  EXPECT_EQ(s.value("mode").toString(), "User");
  const QJsonArray amps = s.value("amps").toArray();
  ASSERT_EQ(amps.size(), 2);
  const QJsonObject a1 = amps[0].toObject();
  EXPECT_EQ(a1.value("position").toInt(), 1);
  EXPECT_EQ(a1.value("name").toString(), "AMP 1");
  EXPECT_EQ(a1.value("address").toString(), "10.77.1.1");
  EXPECT_EQ(a1.value("zone").toInt(), 1);
  EXPECT_EQ(a1.value("power").toInt(), 1);
  EXPECT_EQ(a1.value("connected").toInt(), 1);
  EXPECT_TRUE(a1.value("switchable").toBool());
  const QJsonObject ch = a1.value("channels").toArray()[0].toObject();
  EXPECT_EQ(ch.value("att").toDouble(), 12.0);
  EXPECT_EQ(ch.value("mute").toInt(), 1);
  EXPECT_EQ(ch.value("temp").toInt(), 1);
  EXPECT_EQ(ch.value("load").toDouble(), 8.0);  // one decimal on the wire
  EXPECT_EQ(ch.value("loadAlarm").toInt(), 1);
  EXPECT_EQ(ch.value("meter").toInt(), 17);
  EXPECT_TRUE(amps[1].toObject().value("bridged").toBool());
  EXPECT_EQ(amps[1].toObject().value("connected").toInt(), 0);
  const QJsonArray zones = s.value("zones").toArray();
  ASSERT_EQ(zones.size(), 1);
  EXPECT_EQ(zones[0].toObject().value("members").toArray(), QJsonArray({1, 2}));
  EXPECT_EQ(s.value("master").toObject().value("mute").toInt(), 1);
}

TEST(WebJson, TheDirectAmplifierMessageIsTheJsonOne) {
  // A name with quotes, a backslash, a tab and non-ASCII letters checks the escaping of the
  // directly written message.
  const AmpIdentity who{
      12, QStringLiteral("Stage \"L\" \\ ñ\t\u00e9"), QStringLiteral("10.77.1.12"), 3, true, false};
  AmpState s;
  s.power = 1;
  s.connected = 0;
  s.channels[0] = {0.1F, 1, 0, 1, 0, 1, 3.96F, 1, 40};
  s.channels[1] = {63.5F, 0, 1, 0, 1, 0, 0.0F, 0, 0};
  // encodeAmp with an identity, a state and a lost time writes bytes directly. They must parse
  // cleanly, equal what ampJson gives through the other encodeAmp, and carry lostMs 4321.
  const QByteArray direct = encodeAmp(who, s, 4321);
  QJsonParseError e{};
  const QJsonDocument doc = QJsonDocument::fromJson(direct, &e);
  ASSERT_EQ(e.error, QJsonParseError::NoError) << direct.toStdString();
  EXPECT_EQ(doc.object(), object(encodeAmp(ampJson(who, s, 4321))));
  EXPECT_EQ(doc.object().value("amp").toObject().value("lostMs").toInteger(), 4321);
  // The comparison is repeated with the amplifier connected, so both states of connected are
  // checked.
  s.connected = 1;
  EXPECT_EQ(QJsonDocument::fromJson(encodeAmp(who, s, 4321)).object(),
            object(encodeAmp(ampJson(who, s, 4321))));
}

TEST(WebJson, WritesTheSmallMessages) {
  // Compared as exact bytes: the output is compact, with keys in alphabetical order, as compact
  // QJsonDocument output writes them.
  EXPECT_EQ(encodeHello(OperatingMode::Locked, OperatingMode::Manager),
            R"({"mode":"Locked","session":"Manager","type":"hello"})");
  EXPECT_EQ(encodeResult(42), R"({"id":42,"type":"result"})");
  EXPECT_EQ(encodeError(7, QStringLiteral("no zone 3")), R"({"error":"no zone 3","id":7,"type":"error"})");
  // An error without an id leaves the id key out entirely.
  EXPECT_EQ(encodeError(std::nullopt, QStringLiteral("not JSON")), R"({"error":"not JSON","type":"error"})");
  EXPECT_EQ(encodeMode(OperatingMode::User), R"({"mode":"User","type":"mode"})");
  EXPECT_EQ(object(encodeReport(QStringLiteral("a \"quoted\" line"))).value("line").toString(),
            "a \"quoted\" line");
}

}  // namespace
}  // namespace corvane::remote

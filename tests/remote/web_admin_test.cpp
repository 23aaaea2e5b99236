// The web page's administration messages: Manager sessions only, strict fields, confirmations,
// and each command reaching the administration port with what the page sent.
#include "remote/web_admin.h"
#include "fake_admin_port.h"
#include "remote/remote_commands.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace corvane::remote {
namespace {

using ::corvane::test::FakeAdminPort;

// The fixed date every call passes as today; the export case without from and to expects both ends
// of its range to be this date, 2026-12-14.
const QDate kToday(2026, 12, 14);

// Runs one message through runAdminMessage, by default as a Manager session with no question open,
// and parses the answer's message bytes as a JSON object. An answer that is not a JSON object
// comes back as an empty object, so the checks on type and id then fail instead of reading
// garbage.
QJsonObject answer(FakeAdminPort& port, const QByteArray& message,
                   OperatingMode mode = OperatingMode::Manager, bool busy = false) {
  return QJsonDocument::fromJson(runAdminMessage(port, mode, busy, message, kToday).message).object();
}

// Each case pairs a message with the one call FakeAdminPort should record, as the fake formats it.
// An absent confirmed arrives as 0, as in "scan 0" beside "scan 1", and scene.save treats it the
// same way.
TEST(WebAdmin, EachCommandReachesThePortAsSent) {
  struct Case {
    const char* message;
    const char* call;
  };
  // apply without ok passes ok=1, while ok:false passes ok=0. A preset saved without a name passes
  // an empty name, giving "preset 0 " with its trailing space. Slot 0 is accepted here, though
  // slot 6 is refused in the next test.
  const Case cases[] = {
      {R"({"id":1,"cmd":"admin.scan"})", "scan 0"},
      {R"({"id":1,"cmd":"admin.scan","confirmed":true})", "scan 1"},
      {R"({"id":1,"cmd":"admin.config.cancel"})", "cancel"},
      {R"({"id":1,"cmd":"admin.config.apply","rows":[]})", "apply 0 ok=1"},
      {R"({"id":1,"cmd":"admin.config.apply","rows":[],"ok":false})", "apply 0 ok=0"},
      {R"({"id":1,"cmd":"admin.scene.save","name":"Show A"})", "save Show A 0"},
      {R"({"id":1,"cmd":"admin.scene.save","name":"Show A","confirmed":true})", "save Show A 1"},
      {R"({"id":1,"cmd":"admin.scene.load","name":"Show A","confirmed":true})", "load Show A"},
      {R"({"id":1,"cmd":"admin.preset.save","slot":3,"name":"Matinee"})", "preset 3 Matinee"},
      {R"({"id":1,"cmd":"admin.preset.save","slot":0})", "preset 0 "},
      {R"({"id":1,"cmd":"admin.startup","value":7})", "startup 7"},
      {R"({"id":1,"cmd":"admin.report.export"})", "export 2026-12-14 2026-12-14"},
      {R"({"id":1,"cmd":"admin.report.export","from":"2026-12-01","to":"2026-12-02"})",
       "export 2026-12-01 2026-12-02"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // A fresh port for each case keeps one case's calls out of the next, so the list must hold
    // exactly the one expected call.
    FakeAdminPort port;
    const QJsonObject a = answer(port, c.message);
    EXPECT_EQ(a.value("type").toString(), "result");
    EXPECT_EQ(a.value("id").toInt(), 1);
    EXPECT_EQ(port.calls, QStringList{c.call});
  }
}

// Each refused message must name its fault and echo its id, and the port must record nothing, so
// every check runs before any call to the port.
TEST(WebAdmin, BadMessagesAreRefusedBeforeThePort) {
  struct Case {
    const char* message;
    const char* error;
  };
  // scene.load needs confirmed to be true: both its absence and false are refused. Ranges seen
  // here: slot 6, startup value 0 and report count 5000 are out of range. A from that is not a
  // date is also reported as out of range, and each row of apply must have a zone and a position
  // above 0.
  const Case cases[] = {
      {R"({"id":2,"cmd":"admin.nothing"})", "unknown command"},
      {R"({"id":2,"cmd":"admin.scan","confirmed":"yes"})", "wrong type: confirmed expected a boolean"},
      {R"({"id":2,"cmd":"admin.scene.load","name":"Show A"})", "confirmation needed"},
      {R"({"id":2,"cmd":"admin.scene.load","name":"Show A","confirmed":false})", "confirmation needed"},
      {R"({"id":2,"cmd":"admin.scene.save"})", "missing name"},
      {R"({"id":2,"cmd":"admin.scene.save","name":5})", "wrong type: name expected a string"},
      {R"({"id":2,"cmd":"admin.preset.save","slot":6})", "out of range: slot"},
      {R"({"id":2,"cmd":"admin.preset.save","slot":1.5})", "wrong type: slot expected an integer"},
      {R"({"id":2,"cmd":"admin.startup","value":0})", "out of range: value"},
      {R"({"id":2,"cmd":"admin.startup"})", "missing value"},
      {R"({"id":2,"cmd":"admin.report","count":5000})", "out of range: count"},
      {R"({"id":2,"cmd":"admin.report.export","from":"yesterday"})", "out of range: from"},
      {R"({"id":2,"cmd":"admin.config.apply","rows":{}})", "wrong type: rows expected an array"},
      {R"({"id":2,"cmd":"admin.config.apply","rows":[1]})", "wrong type: rows expected objects"},
      {R"({"id":2,"cmd":"admin.config.apply","rows":[{"position":1,"name":"A","nameA":"","nameB":""}]})",
       "missing zone"},
      {R"({"id":2,"cmd":"admin.config.apply","rows":[{"position":0,"name":"A","nameA":"","nameB":"","zone":1}]})",
       "out of range: position"},
      {R"({"id":2,"cmd":"admin.config.apply","rows":[],"zoneNames":[1]})",
       "wrong type: zoneNames expected strings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    FakeAdminPort port;
    const QJsonObject a = answer(port, c.message);
    EXPECT_EQ(a.value("type").toString(), "error");
    EXPECT_EQ(a.value("id").toInt(), 2);
    EXPECT_EQ(a.value("error").toString(), c.error);
    EXPECT_TRUE(port.calls.isEmpty());
  }
  // One port is shared by the rest of the test, since no message that follows may reach it.
  FakeAdminPort port;
  // Without a readable integer id (not JSON, not an object, id absent, id a string), the error
  // answer carries no id field at all.
  for (const char* m : {"not json", "[1]", R"({"cmd":"admin.scan"})", R"({"id":"1","cmd":"admin.scan"})"}) {
    const QJsonObject a = answer(port, m);
    EXPECT_EQ(a.value("type").toString(), "error") << m;
    EXPECT_FALSE(a.contains("id")) << m;
  }
  // The pad alone is kMaxAdminMessageBytes long, so with the JSON around it the message is over
  // the limit and is refused, even though admin.scan is a good command.
  const QByteArray huge =
      R"({"id":3,"cmd":"admin.scan","pad":")" + QByteArray(kMaxAdminMessageBytes, 'x') + "\"}";
  EXPECT_EQ(answer(port, huge).value("type").toString(), "error");
  EXPECT_TRUE(port.calls.isEmpty());
}

// Only a Manager session administers, and not while the desk is locked or asks a question.
TEST(WebAdmin, ManagerSessionsOnly) {
  // The expected error text is built from remote_text, so the test follows that wording rather
  // than copying it.
  struct Case {
    OperatingMode mode;
    bool busy;
    QString error;
  };
  // The three modes other than Manager are refused with their own mode name; a Manager session
  // with a question open (busy) gets the Busy text instead.
  const Case cases[] = {
      {OperatingMode::User, false, remote_text::ModeRefused.arg(modeName(OperatingMode::User))},
      {OperatingMode::Locked, false, remote_text::ModeRefused.arg(modeName(OperatingMode::Locked))},
      {OperatingMode::None, false, remote_text::ModeRefused.arg(modeName(OperatingMode::None))},
      {OperatingMode::Manager, true, remote_text::Busy},
  };
  for (const Case& c : cases) {
    // A confirmed write and two reads are all refused, so the session check comes before the
    // command is looked at.
    for (const char* m : {R"({"id":4,"cmd":"admin.scan","confirmed":true})",
                          R"({"id":4,"cmd":"admin.scenes"})", R"({"id":4,"cmd":"admin.report"})"}) {
      FakeAdminPort port;
      const QJsonObject a = answer(port, m, c.mode, c.busy);
      EXPECT_EQ(a.value("error").toString(), c.error) << m;
      EXPECT_TRUE(port.calls.isEmpty());
    }
  }
  // Pins the text modeName gives, because the cases above only compare it with itself.
  EXPECT_EQ(modeName(OperatingMode::User), "User Mode");
}

TEST(WebAdmin, ReadsCarryTheirData) {
  FakeAdminPort port;
  // The scan state reads back as 3 found, 40 percent and running, and the pushed scan message
  // carries the "( 3 Amps)" text as its count.
  port.progress = {true, 3, 40, "( 3 Amps)", false};
  port.config.open = true;
  port.config.zoneNames = QStringList{"Front", "Stage"};
  // The answer must report this row as position 4, name "Sub", bridge true and zone 2.
  port.config.rows = {{4, "KRM 5.1", "51T1", "10.77.0.14", true, "Sub", "Both", "", 2}};

  const QJsonObject scan = answer(port, R"({"id":5,"cmd":"admin.scan.state"})").value("scan").toObject();
  EXPECT_EQ(scan.value("found").toInt(), 3);
  EXPECT_EQ(scan.value("percent").toInt(), 40);
  EXPECT_TRUE(scan.value("running").toBool());

  const QJsonObject config = answer(port, R"({"id":5,"cmd":"admin.config"})").value("config").toObject();
  EXPECT_TRUE(config.value("open").toBool());
  EXPECT_EQ(config.value("zoneNames").toArray().size(), 2);
  const QJsonObject row = config.value("rows").toArray().at(0).toObject();
  EXPECT_EQ(row.value("position").toInt(), 4);
  EXPECT_EQ(row.value("name").toString(), "Sub");
  EXPECT_TRUE(row.value("bridge").toBool());
  EXPECT_EQ(row.value("zone").toInt(), 2);

  // The two scenes, the alias "A" of the preset at index 1 and the startup value 7 all come from
  // FakeAdminPort's own data, not from anything set in this test.
  const QJsonObject scenes = answer(port, R"({"id":5,"cmd":"admin.scenes"})");
  EXPECT_EQ(scenes.value("scenes").toArray().size(), 2);
  EXPECT_EQ(scenes.value("presets").toArray().at(1).toObject().value("alias").toString(), "A");
  EXPECT_EQ(scenes.value("startup").toObject().value("value").toInt(), 7);

  // count limits the report's lines to 3. Without count, 100 lines come back, which is also the
  // most this fake gives for a read without count.
  EXPECT_EQ(answer(port, R"({"id":5,"cmd":"admin.report","count":3})").value("lines").toArray().size(), 3);
  EXPECT_EQ(answer(port, R"({"id":5,"cmd":"admin.report"})").value("lines").toArray().size(), 100);
  const QJsonObject exported =
      answer(port, R"({"id":5,"cmd":"admin.report.export"})").value("export").toObject();
  EXPECT_EQ(exported.value("file").toString(), "events.csv");
  EXPECT_EQ(exported.value("rows").toInt(), 42);

  // encodeScan builds the message pushed to pages, and its count field is the progress text
  // exactly as given.
  const QJsonObject pushed = QJsonDocument::fromJson(encodeScan(port.progress)).object();
  EXPECT_EQ(pushed.value("type").toString(), "scan");
  EXPECT_EQ(pushed.value("count").toString(), "( 3 Amps)");
}

TEST(WebAdmin, ConfigRowsAndRefusalsPassThrough) {
  FakeAdminPort port;
  // One full row with bridge and zone, a newZones list and a zoneNames list. The fake keeps the
  // whole edit in lastEdit, so each field can be checked as sent.
  const QJsonObject a = answer(
      port,
      R"({"id":6,"cmd":"admin.config.apply","rows":[{"position":2,"name":"Sub","nameA":"L","nameB":"R","bridge":true,"zone":3}],"newZones":["Delay"],"zoneNames":["Front"]})");
  EXPECT_EQ(a.value("type").toString(), "result");
  ASSERT_EQ(port.lastEdit.rows.size(), 1U);
  EXPECT_EQ(port.lastEdit.rows[0].position, 2);
  EXPECT_EQ(port.lastEdit.rows[0].name, "Sub");
  EXPECT_TRUE(port.lastEdit.rows[0].bridge);
  EXPECT_EQ(port.lastEdit.rows[0].zone, 3);
  EXPECT_EQ(port.lastEdit.newZones, QStringList{"Delay"});
  EXPECT_EQ(port.lastEdit.zoneNames, QStringList{"Front"});

  // While a refusal text is set, the fake refuses every command, and that text comes back as the
  // error.
  port.refusal = admin_text::ConfigBusy;
  const QJsonObject refused = answer(port, R"({"id":7,"cmd":"admin.config.cancel"})");
  EXPECT_EQ(refused.value("type").toString(), "error");
  EXPECT_EQ(refused.value("error").toString(), admin_text::ConfigBusy);

  // A refused command gives an empty reportText. Once the refusal is cleared, the same message
  // gives "admin.startup 2": the command name and its value.
  const AdminAnswer done = runAdminMessage(port, OperatingMode::Manager, false,
                                           R"({"id":8,"cmd":"admin.startup","value":2})", kToday);
  EXPECT_EQ(done.reportText, "");  // refused: nothing for the report
  port.refusal.clear();
  EXPECT_EQ(runAdminMessage(port, OperatingMode::Manager, false,
                            R"({"id":8,"cmd":"admin.startup","value":2})", kToday)
                .reportText,
            "admin.startup 2");
}

// Only a JSON object whose cmd starts with "admin." counts. That text inside another field, a bare
// JSON string, or bytes that are not JSON all leave the message to the other handler.
TEST(WebAdmin, TellsAdministrationFromOtherMessages) {
  EXPECT_TRUE(isAdminMessage(R"({"id":1,"cmd":"admin.scan"})"));
  EXPECT_FALSE(isAdminMessage(R"({"id":1,"cmd":"zone.on","zone":1})"));
  EXPECT_FALSE(isAdminMessage(R"({"id":1,"cmd":"zone.on","name":"admin.x"})"));
  EXPECT_FALSE(isAdminMessage("\"admin.scan\""));
  EXPECT_FALSE(isAdminMessage("not json \"admin."));
}

}  // namespace
}  // namespace corvane::remote

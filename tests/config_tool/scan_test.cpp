// The scan that fills the table: probes, collection, claim passes, serial and identifier
// bursts, the reply walk, the row states and the scanning dialog.
#include "config_tool/core/amp_identity.h"
#include "link/net/serial_field.h"
#include "tool_fakes.h"

#include <gtest/gtest.h>

namespace corvane::config::test {
namespace {

namespace fr = corvane::frames;

// The serial text is the model's prefix followed by the four digits, e.g. "34V" + "0042"; index 11
// names no model, so both name and prefix are empty.
TEST(AmpIdentity, ModelAndSerialTextFromTheSerialField) {
  struct Case {
    QByteArray field;
    int index;
    const char* model;
    const char* serial;
  };
  const std::vector<Case> cases{
      {serialField("0042", 10), 10, "V3604", "34V0042"},  // characters 12 and 9 are "1" and "0"
      {serialField("1234", 1), 1, "KRMT 2.2", "22T1234"},
      {serialField("0007", 9), 9, "V2704", "24V0007"},
      {serialField("5555", 11), 11, "", "5555"},  // no such model: no name, no prefix
      {"1234            ", 0, "", "1234"},        // characters 9 to 12 blank: no model index
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field.toStdString());
    EXPECT_EQ(modelIndexOf(c.field), c.index);
    EXPECT_EQ(modelName(c.index), QString::fromLatin1(c.model));
    EXPECT_EQ(serialText(c.field), QString::fromLatin1(c.serial));
  }
}

// The shared check on the fields the tool reads: model digits in characters 9 and 12 and the
// mains region in character 10.
TEST(AmpIdentity, SerialFieldCheck) {
  // Converts to QString so the byte arrays of the cases can be checked by isValidSerialField.
  const auto serialFieldValid = [](const QByteArray& f) {
    return isValidSerialField(QString::fromLatin1(f));
  };
  EXPECT_TRUE(serialFieldValid(serialField("1234", 3)));
  // An all-blank field passes, as the blank case above does for the model index.
  EXPECT_TRUE(serialFieldValid(QByteArray(16, ' ')));
  QByteArray letterInFiveToEight = serialField("1234", 3);
  letterInFiveToEight[5] = 'Q';
  EXPECT_FALSE(serialFieldValid(letterInFiveToEight));
  QByteArray digitInThirteen = serialField("1234", 3);
  // Index 12 is character 13, which must not be a digit.
  digitInThirteen[12] = '1';
  EXPECT_FALSE(serialFieldValid(digitInThirteen));
  QByteArray letterInOne = serialField("1234", 3);
  letterInOne[0] = 'x';
  EXPECT_FALSE(serialFieldValid(letterInOne));
}

TEST(AmpIdentity, MacTextEndsBeforeTheFirstSlash) {
  // The leading byte is dropped, a space is put in front, and the text runs to the first slash;
  // without a slash the result is empty, and a slash right away leaves only the space.
  EXPECT_EQ(macTextOf("D00:50:C2:01:02:03/NETMOD 1.4/x"), QStringLiteral(" 00:50:C2:01:02:03"));
  EXPECT_EQ(macTextOf("D00:50:C2:01:02:03"), QString());
  EXPECT_EQ(macTextOf("/rest"), QStringLiteral(" "));
}

TEST(ToolScan, ProbesClaimsAndAsksAsTheScheduleSays) {
  ToolBench b;
  b.add(QStringLiteral("192.168.0.20"), QStringLiteral("00:50:C2:00:00:20"));
  b.tool.startToolScan();
  // Eight probes, each from the probe port to the broadcast address.
  EXPECT_EQ(b.link.countSent(kBroadcast, "X"), 8);
  for (const auto& s : b.link.sent) EXPECT_EQ(s.localPort, fr::kScanPort);
  b.link.sent.clear();

  // The setup datagrams start with "L" and then "SDI" with the workstation's address; counting the
  // second one counts whole passes.
  const QList<QByteArray> setup = fr::masterSetupDatagrams(QStringLiteral("192.168.0.10"));
  const auto setups = [&] { return b.link.countSent(QStringLiteral("192.168.0.20"), setup.at(1)); };
  // Passes fall at 1050, 3050 and 5050 ms after the start; one millisecond earlier the count is
  // still lower.
  b.clock.advance(1049);  // collection ends 1 s after the answer; first pass 50 ms later
  EXPECT_EQ(setups(), 0);
  b.clock.advance(1);
  EXPECT_EQ(setups(), 1);
  b.clock.advance(1999);
  EXPECT_EQ(setups(), 1);
  b.clock.advance(1);
  EXPECT_EQ(setups(), 2);
  b.clock.advance(2000);
  EXPECT_EQ(setups(), 3);
  for (const auto& s : b.link.sent) {
    EXPECT_EQ(s.localPort, fr::kConfigToolPort);
    EXPECT_EQ(s.destPort, fr::kAmpConfigPort);
  }
  EXPECT_EQ(b.link.sent.front().data, "L");
  EXPECT_EQ(b.link.sent.at(1).data, "SDI192.168.0.10");

  // Two seconds after the third pass the serial requests begin, six at a time.
  const QByteArray serialRequest = fr::buildCommand(fr::Command::RequestSerial);
  // At 7049 ms no serial request has gone; by 7250 ms one burst of six has.
  b.clock.advance(1999);
  EXPECT_EQ(b.link.countSent(QStringLiteral("192.168.0.20"), serialRequest), 0);
  b.clock.advance(201);
  EXPECT_EQ(b.link.countSent(QStringLiteral("192.168.0.20"), serialRequest), 6);
  b.clock.advance(5000);
  ASSERT_TRUE(b.tool.tableDrawn());
  // A valid serial in the first burst ends the serial requests, and one identifier burst of six
  // follows.
  EXPECT_EQ(b.link.countSent(QStringLiteral("192.168.0.20"), serialRequest), 6);
  EXPECT_EQ(b.link.countSent(QStringLiteral("192.168.0.20"), fr::buildCommand(fr::Command::RequestId)), 6);
  const RowLook l = b.tool.rowLook(0);
  // The identifier shows as eight characters; model and serial match the index-1 case in the test
  // above.
  EXPECT_EQ(l.id, QStringLiteral("AMP     "));
  EXPECT_EQ(l.model, QStringLiteral("KRMT 2.2"));
  EXPECT_EQ(l.serial, QStringLiteral("22T1234"));
  EXPECT_EQ(l.mac, QStringLiteral(" 00:50:C2:00:00:20"));
  EXPECT_EQ(l.newAddress, QString());
  EXPECT_EQ(l.addressHint, QStringLiteral("Click to edit IP Address"));
}

// A row that answers again keeps its place, rows that no longer answer are dropped, and new
// answers are appended even when they arrive first.
TEST(ToolScan, SecondScanKeepsAnsweringRowsInOrderAndAppendsNewOnes) {
  ToolBench b;
  b.add(QStringLiteral("192.168.0.30"), QStringLiteral("A"));
  b.add(QStringLiteral("192.168.0.31"), QStringLiteral("B"));
  b.add(QStringLiteral("192.168.0.32"), QStringLiteral("C"));
  ASSERT_TRUE(b.scan());
  // Now D answers first, C before A, and B is gone.
  b.fleet.amps = {b.fleet.amps.at(2), b.fleet.amps.at(0)};
  b.fleet.amps.insert(b.fleet.amps.begin(),
                      FakeAmp{QStringLiteral("192.168.0.33"), QStringLiteral("D"), serialField("0001", 2)});
  ASSERT_TRUE(b.scan());
  ASSERT_EQ(b.tool.rowCount(), 3);
  EXPECT_EQ(b.tool.row(0).address, QStringLiteral("192.168.0.30"));
  EXPECT_EQ(b.tool.row(1).address, QStringLiteral("192.168.0.32"));
  EXPECT_EQ(b.tool.row(2).address, QStringLiteral("192.168.0.33"));
  // The MAC is shown with its leading space.
  EXPECT_EQ(b.tool.row(2).mac, QStringLiteral(" D"));
}

TEST(ToolScan, AnInvalidSerialGivesUpAfterFortyFiveBursts) {
  ToolBench b;
  b.add(QStringLiteral("192.168.0.40"), QStringLiteral("GOOD"));
  FakeAmp& bad = b.add(QStringLiteral("192.168.0.41"), QStringLiteral("BAD"));
  bad.serial[5] = 'Q';  // a letter in characters 5 to 8
  // This amp lies outside the workstation's subnet and never answers a serial request.
  FakeAmp& away = b.add(QStringLiteral("192.168.7.42"), QStringLiteral("AWAY"));
  away.answersSerial = false;
  ASSERT_TRUE(b.scan());
  const QByteArray request = fr::buildCommand(fr::Command::RequestSerial);
  // 270 = 45 bursts × 6 requests, the same for a serial that is invalid and one that never comes.
  EXPECT_EQ(b.link.countSent(QStringLiteral("192.168.0.41"), request), 45 * 6);
  EXPECT_EQ(b.link.countSent(QStringLiteral("192.168.7.42"), request), 45 * 6);
  // Gave-up rows get no identifier requests.
  EXPECT_EQ(b.link.countSent(QStringLiteral("192.168.0.41"), fr::buildCommand(fr::Command::RequestId)), 0);

  const RowLook good = b.tool.rowLook(0);
  EXPECT_EQ(good.newTone, CellTone::Plain);
  const RowLook red = b.tool.rowLook(1);
  // A row that gave up shows "Error!" in red with blank model and serial; an out-of-subnet row
  // shows "Out of Range" in yellow instead.
  EXPECT_TRUE(b.tool.row(1).gaveUp);
  EXPECT_EQ(red.newAddress, QStringLiteral("Error!"));
  EXPECT_EQ(red.newTone, CellTone::Red);
  EXPECT_EQ(red.macTone, CellTone::Red);
  EXPECT_EQ(red.model, QString());
  EXPECT_EQ(red.serial, QString());
  const RowLook yellow = b.tool.rowLook(2);
  EXPECT_EQ(yellow.newAddress, QStringLiteral("Out of Range"));
  EXPECT_EQ(yellow.newTone, CellTone::Yellow);
  EXPECT_EQ(yellow.macTone, CellTone::Yellow);
}

TEST(ToolScan, IdentifierGivesUpAfterFiveBursts) {
  ToolBench b;
  b.add(QStringLiteral("192.168.0.50"), QStringLiteral("M")).answersId = false;
  ASSERT_TRUE(b.scan());
  // 30 = 5 bursts × 6 requests before the identifier gives up.
  EXPECT_EQ(b.link.countSent(QStringLiteral("192.168.0.50"), fr::buildCommand(fr::Command::RequestId)),
            5 * 6);
  EXPECT_EQ(b.tool.rowLook(0).newAddress, QStringLiteral("Error!"));
}

TEST(ToolScan, ReplyWalk) {
  ToolBench b;
  FakeAmp& a = b.add(QStringLiteral("192.168.0.60"), QStringLiteral("M"));
  a.answersSerial = false;
  a.answersId = false;
  b.tool.startToolScan();
  // 7250 ms: 1000 ms collection, 50 ms to the first pass, 6000 ms over three passes, 200 ms into
  // the first burst.
  b.clock.advance(1000 + 50 + 6000 + 200);  // collection, three passes 2 s apart, first burst
  ASSERT_EQ(b.tool.rowCount(), 1);
  const QByteArray serial = fr::buildReply(fr::ReplyCode::SerialReply, serialField("9876", 4));
  // A frame cut by the datagram's end is not read, even with blanks standing for the rest.
  b.fleet.queue(Endpoint::Reply, a.address, serial.left(18));
  // A reply from an address not in the table is ignored.
  b.fleet.queue(Endpoint::Reply, QStringLiteral("192.168.0.99"), serial);
  // Both queued datagrams are taken by this one step, and neither stores a serial.
  b.clock.advance(1);
  EXPECT_FALSE(b.tool.row(0).serialValid);
  // A frame after unrelated bytes is found.
  b.fleet.queue(Endpoint::Reply, a.address, QByteArray("\x01\x02\x03", 3) + serial);
  b.clock.advance(1);
  EXPECT_TRUE(b.tool.row(0).serialValid);
  EXPECT_EQ(b.tool.row(0).serial, serialField("9876", 4));
  // An identifier frame whose end marker is missing stores nothing.
  QByteArray id = fr::buildReply(fr::ReplyCode::IdReply, "STAGE-L   ");
  QByteArray broken = id;
  broken[12] = 'x';
  // Two trailing blanks keep the datagram's length, so only the broken marker makes it fail.
  b.fleet.queue(Endpoint::Reply, a.address, broken + "  ");
  b.clock.advance(1);
  EXPECT_FALSE(b.tool.row(0).idReceived);
  b.fleet.queue(Endpoint::Reply, a.address, id);
  b.clock.advance(1);
  EXPECT_TRUE(b.tool.row(0).idReceived);
  // Only the first eight characters of the ten-character identifier are kept.
  EXPECT_EQ(b.tool.row(0).idText, QByteArray("STAGE-L "));
}

TEST(ToolScan, TableHoldsFiftyRows) {
  ToolBench b;
  // Sixty amps answer from .100 to .159; rows stop at fifty, so .149 is the last.
  for (int i = 0; i < 60; ++i) b.add(QStringLiteral("192.168.0.%1").arg(100 + i), QString::number(i));
  ASSERT_TRUE(b.scan());
  EXPECT_EQ(b.tool.rowCount(), 50);
  EXPECT_EQ(b.tool.row(49).address, QStringLiteral("192.168.0.149"));
}

TEST(ToolScan, ScanningDialogShowsProgressAndCloses) {
  ToolBench b;
  b.add(QStringLiteral("192.168.0.20"), QStringLiteral("M"));
  b.tool.startToolScan();
  // The dialog appears at 500 ms, not before.
  b.clock.advance(499);
  EXPECT_FALSE(b.tool.scanDialog().visible);
  b.clock.advance(1);
  EXPECT_TRUE(b.tool.scanDialog().visible);
  // At 1700 ms one amp is counted and one of six steps is done.
  b.clock.advance(1200);  // collection over, one master-setup pass done
  EXPECT_EQ(b.tool.scanDialog().count, QStringLiteral("(1 Amps)"));
  EXPECT_EQ(b.tool.scanDialog().maximum, 6);
  EXPECT_EQ(b.tool.scanDialog().value, 1);
  for (int i = 0; i < 200 && !b.tool.tableDrawn(); ++i) b.clock.advance(100);
  EXPECT_FALSE(b.tool.scanDialog().visible);
}

TEST(ToolScan, WithoutAnswersTheDialogClosesAfterThreeSecondsAndTheTableStaysEmpty) {
  ToolBench b;
  b.tool.startToolScan();
  // The dialog stays up until 3499 ms, three seconds after it appeared, and is gone by 3599 ms.
  b.clock.advance(500 + 2999);
  EXPECT_TRUE(b.tool.scanDialog().visible);
  b.clock.advance(100);
  EXPECT_FALSE(b.tool.scanDialog().visible);
  EXPECT_EQ(b.tool.rowCount(), 0);
  EXPECT_TRUE(b.prompts.messages.isEmpty());
}

TEST(ToolScan, EndpointFailuresShowOnceUntilTheNextSuccessfulOpen) {
  ToolBench b;
  b.link.failOpenPorts = {fr::kScanPort};
  b.tool.startToolScan();
  // A second failing open repeats no message; a successful open re-arms it, so the next failure
  // shows again.
  b.tool.startToolScan();
  EXPECT_EQ(b.prompts.messages, QStringList{QStringLiteral("Unable to open UDP port no. 24000")});
  b.link.failOpenPorts.clear();
  b.tool.startToolScan();  // opens again: the message may come back
  b.link.failOpenPorts = {fr::kScanPort};
  b.tool.startToolScan();
  EXPECT_EQ(b.prompts.messages.size(), 2);

  ToolBench c;
  c.add(QStringLiteral("192.168.0.20"), QStringLiteral("M"));
  // A send failure reads "use" and an open failure reads "open"; each is shown once, the send
  // failure's first.
  c.link.failSendPorts = {fr::kConfigToolPort};
  c.link.failOpenPorts = {fr::kReplyPort};
  c.scan();
  EXPECT_EQ(c.prompts.messages, (QStringList{QStringLiteral("Unable to use UDP port no. 2550"),
                                             QStringLiteral("Unable to open UDP port no. 25000")}));
}

}  // namespace
}  // namespace corvane::config::test

// The send procedure: local ports, endpoint order, expectations and failure messages.
#include "support/bytes.h"
#include "support/core_fixture.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace frames;
using test::CoreFixture;
using test::hex;

class LinkTest : public ::testing::Test, public CoreFixture {
 protected:
  LinkTest() { placeAmps({"10.77.1.1", "10.77.1.2"}); }
  Link& out() { return core->link(); }
};

// A single command to position 2 leaves once, from local port 26000 to that amplifier's address on
// port 1001, and its bytes are compared with a fixed expected frame.
TEST_F(LinkTest, CommandLeavesFromPort26000ToPort1001) {
  out().sendCommand(2, Command::RequestStatus, QByteArray(1, char(100)));
  ASSERT_EQ(link.sent.size(), 1U);
  const auto& s = link.sent[0];
  EXPECT_EQ(s.localPort, 26000);
  EXPECT_EQ(s.dest, "10.77.1.2");
  EXPECT_EQ(s.destPort, 1001);
  EXPECT_BYTES(hex("AD 7A 64 DA"), s.data);
}

// The same telemetry request goes to every amplifier on each tick and its frames are kept
// between sends: a change of command, payload or count must still send exactly what was asked,
// also when a send reaches back into the link with another request.
TEST_F(LinkTest, RepeatedRequestsSendWhatEachCallAsks) {
  // Consecutive cases change the position, the payload byte, the command or the count (3 or 1). A
  // frame wrongly reused from the previous call would therefore show up as wrong bytes, a wrong
  // address or a wrong datagram count.
  struct Case {
    int position;
    Command command;
    QByteArray payload;
    int times;
  };
  const Case cases[] = {
      {1, Command::RequestStatus, QByteArray(1, char(100)), 3},
      {2, Command::RequestStatus, QByteArray(1, char(100)), 3},
      {1, Command::RequestStatus, QByteArray(1, char(101)), 3},
      {2, Command::RequestStatus, QByteArray(1, char(101)), 1},
      {1, Command::RequestTelemetry5A, QByteArray(1, char(101)), 1},
      {2, Command::RequestStatus, QByteArray(1, char(100)), 3},
  };
  for (const Case& c : cases) {
    // The list is cleared for each case, so the size check counts only this call's datagrams.
    link.sent.clear();
    out().sendCommandRepeated(c.position, c.command, c.payload, c.times);
    ASSERT_EQ(link.sent.size(), std::size_t(c.times));
    for (const auto& s : link.sent) {
      EXPECT_EQ(s.dest, c.position == 1 ? "10.77.1.1" : "10.77.1.2");
      // buildCommand serves as the reference encoding, and each repeated datagram must equal it
      // byte for byte.
      EXPECT_BYTES(buildCommand(c.command, c.payload), s.data);
    }
  }

  // A send that triggers another repeated request in the middle of the first one's frames.
  link.sent.clear();
  // std::exchange returns the old value, so only the first send starts the nested request. Every
  // later send, including the nested ones, returns at once, which keeps the hook from recursing
  // without end.
  bool nested = false;
  link.onSend = [&](const test::SentDatagram&) {
    if (std::exchange(nested, true)) return;
    out().sendCommandRepeated(2, Command::RequestId, {}, 2);
  };
  out().sendCommandRepeated(1, Command::RequestStatus, QByteArray(1, char(100)), 3);
  // The hook is removed before the checks, so no other send made through this fixture re-enters
  // it.
  link.onSend = nullptr;
  // The 3 outer sends plus the 2 nested ones make 5 datagrams.
  ASSERT_EQ(link.sent.size(), 5U);
  int status = 0;
  int id = 0;
  // Datagrams are counted by address and content rather than by index, because the test does not
  // pin the order in which nested and outer frames interleave.
  for (const auto& s : link.sent) {
    if (s.dest == "10.77.1.1" && s.data == buildCommand(Command::RequestStatus, QByteArray(1, char(100))))
      ++status;
    if (s.dest == "10.77.1.2" && s.data == buildCommand(Command::RequestId, {})) ++id;
  }
  EXPECT_EQ(status, 3);
  EXPECT_EQ(id, 2);
}

TEST_F(LinkTest, ExpectedReplyKindPerCommand) {
  struct Case {
    Command c;
    int payload;
    int expected;
  };
  // Each row gives a command, the length of its zero-filled payload and the lastRequestKind the
  // registry must hold after the send.
  const Case cases[] = {
      {Command::RequestId1, 0, 5002},         {Command::RequestId2, 0, 5002},
      {Command::RequestSerial, 0, 5003},      {Command::SetAttenuation, 2, 5004},
      {Command::SetPower, 1, 5004},           {Command::RequestTelemetry5A, 1, 5008},
      {Command::RequestTelemetry6A, 1, 5009}, {Command::RequestStatus, 1, 5010},
      {Command::RequestTelemetry8A, 1, 5011}, {Command::RequestZone, 0, 5013},
  };
  for (const auto& c : cases) {
    // Setting the kind to 1 before each send ensures the checked value was written by this send
    // and not left over from the previous row.
    core->registry().lastRequestKind = 1;
    out().sendCommand(1, c.c, QByteArray(c.payload, '\0'));
    // Streaming int(c.c) names the failing command in the assertion message.
    EXPECT_EQ(core->registry().lastRequestKind, c.expected) << int(c.c);
  }
  // These leave the expectation as it was.
  for (Command c : {Command::RequestId, Command::Disconnect}) {
    // 4242 is a sentinel: any send that writes an expectation would overwrite it.
    core->registry().lastRequestKind = 4242;
    out().sendCommand(1, c);
    EXPECT_EQ(core->registry().lastRequestKind, 4242);
  }
  // WriteZone and WriteIdentifiers are also checked to keep the sentinel, each with a payload of
  // its own length.
  out().sendCommand(1, Command::WriteZone, QByteArray(4, '\0'));
  out().sendCommand(1, Command::WriteIdentifiers, QByteArray(30, ' '));
  EXPECT_EQ(core->registry().lastRequestKind, 4242);
}

TEST_F(LinkTest, MasterSetupClosesListenersSendsFourTextsAndReopensScan) {
  out().openReplyEndpoint();
  out().openScanEndpoint();
  // The open operations are cleared from the record, so ops holds only what sendMasterSetup does.
  link.clearRecords();

  out().sendMasterSetup(2);

  // Both listeners are closed before the texts leave port 24000, and the scan endpoint is then
  // reopened on the same port.
  EXPECT_EQ(link.ops,
            (QStringList{"close reply", "close scan", "send 24000 -> 10.77.1.2:65535", "open scan 24000"}));
  ASSERT_EQ(link.sent.size(), 4U);
  // The second text carries the registry's local address; the test below shows that an empty local
  // address stops the whole setup.
  const QList<QByteArray> texts{"L", "SDI10.77.0.1", "SDP25000", "E"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(link.sent[std::size_t(i)].data, texts[i]);
  // A master setup also records the kind to expect back and the position being addressed.
  EXPECT_EQ(core->registry().lastRequestKind, 5001);
  EXPECT_EQ(core->registry().addressedPosition, 2);
}

TEST_F(LinkTest, DiscoveryProbeIsBroadcastEvenWithNoAmplifierKnown) {
  // ampCount is set to 0 to show that the broadcast probe needs no known amplifier.
  core->registry().ampCount = 0;
  out().openLooseEndpoint();
  link.clearRecords();

  out().sendDiscoveryProbe();

  // The loose endpoint is closed before the probe goes to the broadcast address, and the scan
  // endpoint then listens on the sending port.
  EXPECT_EQ(link.ops, (QStringList{"close loose", "send 24000 -> 255.255.255.255:65535", "open scan 24000"}));
  EXPECT_EQ(link.sent.at(0).data, QByteArray("X"));
  EXPECT_EQ(core->registry().lastRequestKind, 5000);
}

TEST_F(LinkTest, ReplyAndLooseEndpointsAreNeverOpenTogether) {
  out().openLooseEndpoint();
  EXPECT_TRUE(out().isOpen(Endpoint::Loose));
  out().openReplyEndpoint();
  EXPECT_TRUE(out().isOpen(Endpoint::Reply));
  EXPECT_FALSE(out().isOpen(Endpoint::Loose));
  out().openLooseEndpoint();
  EXPECT_FALSE(out().isOpen(Endpoint::Reply));
  EXPECT_TRUE(out().isOpen(Endpoint::Loose));
  // A command send closes the loose endpoint first.
  out().sendCommand(1, Command::Disconnect);
  EXPECT_FALSE(out().isOpen(Endpoint::Loose));
  EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(LinkTest, EachFailureMessageIsShownOnceUntilReset) {
  // Opening port 26000 fails for both sends, yet only one message appears.
  link.failOpenPorts = {26000};
  out().sendCommand(1, Command::Disconnect);
  out().sendCommand(2, Command::Disconnect);
  EXPECT_EQ(prompts.messages, QStringList{"Unable to open UDP port no. 26000"});

  // Another port failing to open stays silent too: the flag is per kind, not per port.
  link.failOpenPorts = {24000};
  out().sendDiscoveryProbe();
  EXPECT_EQ(prompts.messages.size(), 1);

  link.failOpenPorts.clear();
  // Send failures have a flag of their own, separate from open failures: two failing sends add
  // exactly one more message.
  link.failSendPorts = {26000};
  out().sendCommand(1, Command::Disconnect);
  out().sendCommand(1, Command::Disconnect);
  EXPECT_EQ(prompts.messages.last(), "Unable to use UDP port no. 26000");
  EXPECT_EQ(prompts.messages.size(), 2);

  // failSendPorts still holds 26000 here, so after the reset the next send fails again and shows a
  // third message.
  out().resetFailureFlags();
  out().sendCommand(1, Command::Disconnect);
  EXPECT_EQ(prompts.messages.size(), 3);
}

TEST_F(LinkTest, AMasterSetupWithoutAddressesSendsNothingAndSaysSoOnce) {
  core->registry().localAddress.clear();  // no local network found at start-up
  // Both master setup calls refuse to send and share the one message.
  out().sendMasterSetup(1);
  out().sendMasterSetupTo(QStringLiteral("10.77.1.2"));
  EXPECT_TRUE(link.sent.empty());
  EXPECT_EQ(prompts.messages, QStringList({"Is not possible to open UDP port"}));

  // After resetForRebuild and with a local address set, an unparseable destination still sends
  // nothing but adds a second message. With a valid address stored, a master setup to position 1
  // then sends its four texts.
  core->registry().resetForRebuild();
  core->registry().localAddress = QStringLiteral("10.77.0.1");
  out().sendMasterSetupTo(QStringLiteral("not an address"));
  EXPECT_TRUE(link.sent.empty());
  EXPECT_EQ(prompts.messages.size(), 2);
  out().sendMasterSetup(1);
  EXPECT_EQ(link.sent.size(), 4U);
}

TEST_F(LinkTest, FailedSendDoesNotStopTheSequence) {
  // Every send from 26000 fails, and the loop shows that a failure does not stop the following
  // sends.
  link.failSendPorts = {26000};
  for (int i = 0; i < 5; ++i) out().sendCommand(1, Command::Disconnect);
  // All five were attempted.
  EXPECT_EQ(link.ops.filter("send 26000").size(), 5);
}

}  // namespace
}  // namespace corvane

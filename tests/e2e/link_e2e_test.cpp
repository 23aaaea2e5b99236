// Corvane's real UDP link against the simulated fleet inside the isolated network: discovery
// by broadcast, the master setup, telemetry on the report port, split replies, address
// assignment and an amplifier outside the workstation's subnet.
#include "core/registry.h"
#include "e2e/sim_fleet.h"
#include "link/frames/frames.h"
#include "link/link.h"
#include "link/net/qt_timer_service.h"
#include "link/net/qt_udp_link.h"
#include "link/reception.h"
#include "support/fake_prompts.h"

#include <QJsonArray>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane::e2e {
namespace {

using frames::Command;

// One datagram as the receiver callback handed it over, kept with the endpoint it came in on so
// that a test can filter by endpoint and sender after the fact.
struct Received {
  Endpoint endpoint;
  Datagram datagram;
};

// The link of Corvane on real sockets, with every received datagram recorded.
class RealLink : public ::testing::Test {
 protected:
  // A fatal assertion here stops the test before its body runs, so no test talks to sockets
  // outside the isolated network. The registry is initialised with the workstation address before
  // any test places scan addresses.
  void SetUp() override {
    QString why;
    ASSERT_TRUE(SimFleet::inIsolatedNetwork(&why)) << why.toStdString();
    reg.initialiseRegistry(SimFleet::workstationAddress());
    // Records every datagram in arrival order for the whole test; a test that installs its own
    // receiver replaces this one, and `received` then stays empty.
    udp.setReceiver([this](Endpoint e, const Datagram& d) { received.append({e, d}); });
  }

  // QTest::qWaitFor keeps processing events while it waits, which is what lets the sockets deliver
  // datagrams; the result is whether `done` held before `ms` ran out.
  bool waitFor(const std::function<bool()>& done, int ms = 5000) { return QTest::qWaitFor(done, ms); }
  // Copies, in arrival order, the records of endpoint `e`; an empty `source` matches any sender,
  // otherwise only that exact address text.
  QList<Received> from(Endpoint e, const QString& source = {}) const {
    QList<Received> out;
    for (const Received& r : received) {
      if (r.endpoint == e && (source.isEmpty() || r.datagram.source == source)) out.append(r);
    }
    return out;
  }
  // Puts addresses at positions 1..n as a finished scan would.
  void place(const QStringList& addresses) {
    for (const QString& a : addresses) {
      // The pre-increment puts each address at the position after the current ampCount, so a
      // second call continues the numbering rather than overwriting.
      reg.appendScanAddress(a);
      reg.amp(++reg.ampCount).ipAddress = a;
    }
  }

  AmpRegistry reg;
  // Used only by the Reception built in the split-reply test.
  DiagnosticTrace trace;
  QtUdpLink udp;
  test::FakePrompts prompts;
  // Declared after reg, udp and prompts, which it is built from, so those members already exist
  // when it is constructed.
  Link link{reg, udp, prompts};
  QList<Received> received;
};

TEST_F(RealLink, ProbeIsAnsweredByEveryAmplifierAndAClaimedOneReportsOnPort25000) {
  SimFleet fleet({"--count", "16", "--zones", "2", "--power", "on"});
  ASSERT_TRUE(fleet.start()) << fleet.error().toStdString();

  link.sendDiscoveryProbe();
  // Sixteen amplifiers, so at least sixteen scan answers; on failure the count seen is printed.
  ASSERT_TRUE(waitFor([&] { return from(Endpoint::Scan).size() >= 16; })) << from(Endpoint::Scan).size();
  QSet<QString> sources;
  for (const Received& r : from(Endpoint::Scan)) {
    sources.insert(r.datagram.source);
    EXPECT_EQ(r.datagram.sourcePort, 65535);
    EXPECT_TRUE(r.datagram.data.contains('/'));
  }
  QSet<QString> expected;
  // Comparing sets means repeated answers from one amplifier still pass, but any missing or
  // unexpected source address fails.
  for (int i = 1; i <= 16; ++i) expected.insert(QStringLiteral("10.77.1.%1").arg(i));
  EXPECT_EQ(sources, expected);
  EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(QLatin1Char('\n')).toStdString();

  // Claim amplifier 5 only: it answers "A..." to port 24000, then reports to port 25000.
  place({QStringLiteral("10.77.1.5")});
  // Cleared so that every later lookup sees only what followed the master setup.
  received.clear();
  // Position 1 is amplifier 5 of the fleet, because place() put only its address.
  link.sendMasterSetup(1);
  ASSERT_TRUE(waitFor([&] { return !from(Endpoint::Scan, QStringLiteral("10.77.1.5")).isEmpty(); }));
  EXPECT_TRUE(from(Endpoint::Scan).first().datagram.data.startsWith('A'));
  // Exactly one scan datagram after clearing: no other amplifier answered the master setup.
  EXPECT_EQ(from(Endpoint::Scan).size(), 1);

  // Opened only after the claim has been answered.
  link.openReplyEndpoint();
  link.sendCommand(1, Command::RequestTelemetry5A, QByteArray(1, char(frames::kTelemetryConstant)));
  ASSERT_TRUE(waitFor([&] { return !from(Endpoint::Reply).isEmpty(); }));
  const Datagram t = from(Endpoint::Reply).first().datagram;
  EXPECT_EQ(t.source, QStringLiteral("10.77.1.5"));
  EXPECT_EQ(t.data.size(), 20);
  EXPECT_EQ(frames::findFrame(t.data, 0x5A), 0);
  EXPECT_EQ(quint8(t.data[2 + 16]) & 1, 1);  // reports itself on

  const QJsonObject a5 = fleet.amp(5);
  EXPECT_EQ(a5.value(QStringLiteral("master")).toString(), SimFleet::workstationAddress());
  EXPECT_EQ(a5.value(QStringLiteral("masterPort")).toInt(), 25000);
  EXPECT_EQ(
      a5.value(QStringLiteral("commands")).toObject().value(QStringLiteral("RequestTelemetry5A")).toInt(), 1);
  // Amplifier 4 must report JSON null as its master; QJsonValue::isNull is false for a missing
  // key, so the key has to be present.
  EXPECT_TRUE(fleet.amp(4).value(QStringLiteral("master")).isNull());
  EXPECT_TRUE(prompts.messages.isEmpty());
}

// A recording sink for the routed replies of the real reception.
class Sink : public ReplySink {
 public:
  // Turns each routed reply into one line of text so the order and content of all replies compare
  // in a single equality; the code is written as two zero-padded hex digits, e.g. 15 as "0f".
  void onIdentifierReply(int p, quint8 code, QByteArrayView payload) override {
    log << QStringLiteral("id %1 %2 %3")
               .arg(p)
               .arg(code, 2, 16, QLatin1Char('0'))
               .arg(QString::fromLatin1(payload.toByteArray()));
  }
  void onSerialReply(int p, QByteArrayView payload) override {
    log << QStringLiteral("serial %1 %2").arg(p).arg(QString::fromLatin1(payload.toByteArray()));
  }
  void onZoneReply(int p, QByteArrayView payload) override {
    // Hex text, so a payload of four zero bytes is logged as "00000000".
    log << QStringLiteral("zone %1 %2").arg(p).arg(QString::fromLatin1(payload.toByteArray().toHex()));
  }
  void onTelemetry(int p, frames::MessageKind kind, QByteArrayView payload) override {
    // Only the kind and payload length are kept, not the values.
    log << QStringLiteral("telemetry %1 %2 %3").arg(p).arg(int(kind)).arg(payload.size());
  }
  void onDiscoveryAnswer(const Datagram&) override {}
  // Counts only master answers whose data starts with 'A'; the test below waits for one per
  // amplifier.
  void onMasterAnswer(const Datagram& d) override {
    if (d.data.startsWith('A')) ++masterAnswers;
  }
  QStringList log;
  int masterAnswers = 0;
};

TEST_F(RealLink, ReceptionJoinsSplitRepliesAndSkipsUnrelatedBytes) {
  SimFleet fleet({"--count", "2", "--names", "STAGE,DELAY"});
  ASSERT_TRUE(fleet.start()) << fleet.error().toStdString();
  QtTimerService timers;
  addCorvaneTimers(timers);
  Sink sink;
  Reception reception(reg, link, timers, trace, sink);
  // Replaces the recorder from SetUp, so every datagram here goes to the Reception and `received`
  // stays empty.
  udp.setReceiver([&](Endpoint e, const Datagram& d) { reception.onDatagram(e, d); });
  place({QStringLiteral("10.77.1.1"), QStringLiteral("10.77.1.2")});
  // Both simulation commands must be accepted before the claim; the expected log at the end holds
  // one whole reply per request.
  ASSERT_EQ(fleet.command(QStringLiteral("split 1 5")), QStringLiteral("ok"));
  ASSERT_EQ(fleet.command(QStringLiteral("garbage 2 3")), QStringLiteral("ok"));
  for (int p = 1; p <= 2; ++p) link.sendMasterSetup(p);
  // The claim must have landed before the commands, which reach another socket of the amplifier.
  ASSERT_TRUE(waitFor([&] { return sink.masterAnswers == 2; }));
  link.openReplyEndpoint();

  reg.addressedPosition = 1;
  link.sendCommand(1, Command::RequestId);
  // Each request waits for its own log line before the next is sent, so the log order matches the
  // request order.
  ASSERT_TRUE(waitFor([&] { return sink.log.size() == 1; })) << sink.log.join(QLatin1Char('|')).toStdString();
  link.sendCommand(1, Command::RequestTelemetry8A, QByteArray(1, char(frames::kTelemetryConstant)));
  ASSERT_TRUE(waitFor([&] { return sink.log.size() == 2; }));
  link.sendCommand(2, Command::RequestStatus, QByteArray(1, char(frames::kTelemetryConstant)));
  ASSERT_TRUE(waitFor([&] { return sink.log.size() == 3; }));
  link.sendCommand(2, Command::RequestZone);
  ASSERT_TRUE(waitFor([&] { return sink.log.size() == 4; }));
  // Four lines for four requests: identifier and telemetry from amplifier 1, status and zone from
  // amplifier 2.
  EXPECT_EQ(sink.log,
            (QStringList{QStringLiteral("id 1 0f STAGE   0 "), QStringLiteral("telemetry 1 5011 15"),
                         QStringLiteral("telemetry 2 5010 9"), QStringLiteral("zone 2 00000000")}));
}

TEST_F(RealLink, AssignedAmplifierAnswersTheNextProbeFromItsNewAddress) {
  SimFleet fleet({"--count", "3"});
  ASSERT_TRUE(fleet.start()) << fleet.error().toStdString();
  // The MAC text read from the simulation's state is what addresses the assignment below.
  const QString mac = fleet.amp(2).value(QStringLiteral("mac")).toString();
  ASSERT_FALSE(mac.isEmpty());
  // As the address tool does: four times, from port 2550, broadcast, MAC text with its blank.
  for (int i = 0; i < 4; ++i) {
    // Each of the four sends goes from the configuration tool port to the broadcast address; each
    // must report SendStatus::Ok.
    ASSERT_EQ(udp.send(frames::kConfigToolPort, QString::fromLatin1(frames::kBroadcastAddress),
                       frames::kAmpConfigPort,
                       frames::assignAddressDatagrams(QLatin1Char(' ') + mac, QStringLiteral("10.77.1.42"))),
              SendStatus::Ok);
  }
  // Reads the simulation's state until amplifier 2 holds the new address.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return fleet.amp(2).value(QStringLiteral("address")).toString() == QStringLiteral("10.77.1.42");
      },
      5000));
  link.sendDiscoveryProbe();
  ASSERT_TRUE(waitFor([&] { return from(Endpoint::Scan).size() >= 3; }));
  QSet<QString> sources;
  for (const Received& r : from(Endpoint::Scan)) sources.insert(r.datagram.source);
  EXPECT_EQ(sources, (QSet<QString>{QStringLiteral("10.77.1.1"), QStringLiteral("10.77.1.42"),
                                    QStringLiteral("10.77.1.3")}));
}

TEST_F(RealLink, AmplifierOutsideTheSubnetAnswersFromItsOwnAddress) {
  SimFleet fleet({"--count", "1", "--foreign", "1"});
  ASSERT_TRUE(fleet.start()) << fleet.error().toStdString();
  link.sendDiscoveryProbe();
  // One amplifier in the subnet plus one foreign one, hence at least two scan answers.
  ASSERT_TRUE(waitFor([&] { return from(Endpoint::Scan).size() >= 2; }));
  EXPECT_EQ(from(Endpoint::Scan, QStringLiteral("10.78.0.1")).size(), 1);
  // Told never to answer RequestId, it stays silent there while answering the rest.
  ASSERT_EQ(fleet.command(QStringLiteral("noid 2 on")), QStringLiteral("ok"));
  place({QStringLiteral("10.78.0.1")});
  link.sendMasterSetup(1);
  // Only the last scan answer from the foreign address counts, and it must start with 'A', as the
  // claim answer does.
  ASSERT_TRUE(waitFor([&] {
    return !from(Endpoint::Scan, QStringLiteral("10.78.0.1")).isEmpty() &&
           from(Endpoint::Scan, QStringLiteral("10.78.0.1")).last().datagram.data.startsWith('A');
  }));
  link.openReplyEndpoint();
  link.sendCommand(1, Command::RequestId);
  link.sendCommand(1, Command::RequestSerial);
  ASSERT_TRUE(waitFor([&] { return !from(Endpoint::Reply).isEmpty(); }));
  // Two requests were sent, but only one reply is on the reply endpoint: RequestId went
  // unanswered.
  EXPECT_EQ(from(Endpoint::Reply).size(), 1);
  EXPECT_EQ(quint8(from(Endpoint::Reply).first().datagram.data[1]), 0xAA);
  EXPECT_EQ(from(Endpoint::Reply).first().datagram.source, QStringLiteral("10.78.0.1"));
}

}  // namespace
}  // namespace corvane::e2e

// Reception: framing at any offset, reassembly of split replies, routing, loose release.
#include "support/bytes.h"
#include "support/core_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace frames;
using test::hex;
using ::testing::_;

// Records what reaches the handlers.
struct RecordingSink : ReplySink {
  // One record per handler call: the handler's name, the position, the reply code (0 where the
  // handler has none) and a copy of the payload, since a QByteArrayView does not own its bytes.
  struct Call {
    QString what;
    int position;
    quint8 code;
    QByteArray payload;
  };
  void onIdentifierReply(int p, quint8 code, QByteArrayView payload) override {
    calls.push_back({"id", p, code, payload.toByteArray()});
  }
  void onSerialReply(int p, QByteArrayView payload) override {
    calls.push_back({"serial", p, 0, payload.toByteArray()});
  }
  void onZoneReply(int p, QByteArrayView payload) override {
    calls.push_back({"zone", p, 0, payload.toByteArray()});
  }
  // A telemetry call is recorded under its MessageKind number as a string, so tests compare `what`
  // with values such as "5010".
  void onTelemetry(int p, MessageKind kind, QByteArrayView payload) override {
    calls.push_back({QString::number(int(kind)), p, 0, payload.toByteArray()});
  }
  // Scan-endpoint answers carry no position, so the sender's address goes into `what` and the
  // position is 0.
  void onDiscoveryAnswer(const Datagram& d) override {
    calls.push_back({"discovery " + d.source, 0, 0, d.data});
  }
  void onMasterAnswer(const Datagram& d) override { calls.push_back({"master " + d.source, 0, 0, d.data}); }
  std::vector<Call> calls;
};

class ReceptionTest : public ::testing::Test, public test::CoreFixture {
 protected:
  // The sink is declared before the reception member and is therefore constructed before the
  // reference to it is taken here.
  ReceptionTest() : reception(core->registry(), core->link(), clock, core->trace(), sink) {
    placeAmps({"10.77.1.1", "10.77.1.2", "10.77.1.3"});
    // Datagrams injected into the fake link are passed to the reception together with the endpoint
    // they arrived on.
    link.setReceiver([this](Endpoint e, const Datagram& d) { reception.onDatagram(e, d); });
    // reply() asserts that the injection succeeds, which requires the reply endpoint to be open.
    core->link().openReplyEndpoint();
  }
  AmpRegistry& reg() { return core->registry(); }
  void reply(const QString& from, const QByteArray& bytes) {
    ASSERT_TRUE(link.inject(Endpoint::Reply, from, bytes));
  }

  RecordingSink sink;
  Reception reception;
};

// Builds n bytes counting up from start; for example, payloadOf(3, 1) gives 01 02 03.
QByteArray payloadOf(int n, char start) {
  QByteArray p;
  for (int i = 0; i < n; ++i) p.append(char(start + i));
  return p;
}

// Position 2 starts with 17 silent ticks; a valid status report from its address must clear them
// and deliver exactly one telemetry call of kind 5010.
TEST_F(ReceptionTest, StatusReportFromKnownAddressResetsSilenceAndReachesDecoder) {
  reg().amp(2).silentTicks = 17;
  reply("10.77.1.2", buildReply(ReplyCode::StatusReport, payloadOf(9, 1)));
  ASSERT_EQ(sink.calls.size(), 1U);
  EXPECT_EQ(sink.calls[0].what, "5010");
  EXPECT_EQ(sink.calls[0].position, 2);
  EXPECT_BYTES(payloadOf(9, 1), sink.calls[0].payload);
  EXPECT_EQ(reg().amp(2).silentTicks, 0);
  // A telemetry frame starts the attenuation and supervision timers.
  EXPECT_TRUE(clock.isActive(TimerId::Timer_Atenuadores));
  EXPECT_TRUE(clock.isActive(TimerId::Timer2));
}

TEST_F(ReceptionTest, FrameAfterUnrelatedBytesIsFoundAtItsOffset) {
  const QByteArray frame = buildReply(ReplyCode::Telemetry5A, payloadOf(17, 0x20));
  // The classification reads the first two bytes, so the garbage itself starts like a frame.
  reply("10.77.1.1", hex("AD 5A 00") + frame);
  // Exactly one call arrives: the leading bytes are skipped and not delivered as a frame of their
  // own.
  ASSERT_EQ(sink.calls.size(), 1U);
  EXPECT_BYTES(payloadOf(17, 0x20), sink.calls[0].payload);
}

TEST_F(ReceptionTest, IgnoredDatagrams) {
  struct Case {
    const char* name;
    QString from;
    QByteArray bytes;
  };
  // Each case must produce no handler call: too-short frames, an acknowledgement, a missing start
  // byte, an unknown code, a wrong final byte, a sender not in the registry and an empty datagram.
  // The end-marker case keeps the first 11 bytes of the status frame and puts a zero byte where
  // its last byte was.
  const Case cases[] = {
      {"short Telemetry9A", "10.77.1.1", hex("AD 9A 01 02 03")},
      {"short StatusNotice", "10.77.1.1", hex("AD 4A 01")},
      {"attenuation ack", "10.77.1.1", hex("AD 0A 14 14 DA")},
      {"no start marker", "10.77.1.1", hex("00 5A") + QByteArray(18, '\0')},
      {"unknown code", "10.77.1.1", hex("AD 33 00 00 DA")},
      {"end marker missing", "10.77.1.1",
       buildReply(ReplyCode::StatusReport, payloadOf(9, 1)).left(11) + hex("00")},
      {"unknown address", "10.77.9.9", buildReply(ReplyCode::StatusReport, payloadOf(9, 1))},
      {"empty", "10.77.1.1", QByteArray()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reply(c.from, c.bytes);
    // The call list is never cleared between cases, so staying empty after each one shows that no
    // case delivered anything.
    EXPECT_TRUE(sink.calls.empty());
    // Whatever the datagram, the reply endpoint stays open.
    EXPECT_TRUE(link.isOpen(Endpoint::Reply));
  }
}

// With position 2 addressed, an identifier reply from position 3 is dropped, while one from
// position 2 reaches the handler with its code and its 10-byte text.
TEST_F(ReceptionTest, IdentifierWholeFrameOnlyFromTheAddressedAmplifier) {
  reg().addressedPosition = 2;
  reply("10.77.1.3", buildReply(ReplyCode::IdReply, "Wrong     "));
  EXPECT_TRUE(sink.calls.empty());
  reply("10.77.1.2", buildReply(ReplyCode::Id1Reply, "Left      "));
  ASSERT_EQ(sink.calls.size(), 1U);
  EXPECT_EQ(sink.calls[0].what, "id");
  EXPECT_EQ(sink.calls[0].position, 2);
  EXPECT_EQ(sink.calls[0].code, 0x1F);
  EXPECT_EQ(sink.calls[0].payload, QByteArray("Left      "));
}

TEST_F(ReceptionTest, SplitReplyWithRepeatedHeaderIsJoinedAndCheckedForItsEndMarker) {
  // Both halves start with the marker and code: joined into 13 bytes, handled only when byte
  // 12 is the end marker.
  reply("10.77.1.2", hex("AD 0F 41 42 43 44 45"));
  reply("10.77.1.2", hex("AD 0F 46 47 48 49 4A"));
  EXPECT_TRUE(sink.calls.empty());
  // The bad join leaves nothing half-filled, so the next pair is joined from scratch.
  EXPECT_EQ(reg().amp(2).reassemblyFill, 0);

  reply("10.77.1.2", hex("AD 0F 41 42 43 44 45"));
  reply("10.77.1.2", hex("AD 0F 46 47 48 DA"));
  ASSERT_EQ(sink.calls.size(), 1U);
  EXPECT_EQ(sink.calls[0].position, 2);
  // The repeated header of the second half stays inside the payload. The halves join to 13 bytes;
  // bytes 2 to 11 give 41 42 43 44 45 AD 0F 46 47 48, which is 10 bytes.
  EXPECT_EQ(sink.calls[0].payload, hex("41 42 43 44 45 AD 0F 46 47 48"));
}

TEST_F(ReceptionTest, ReplySplitAtAnyByteIsJoinedFromItsSender) {
  const QByteArray frame = buildReply(ReplyCode::Id2Reply, "Right     ");
  // Cuts run from 2 up to size minus 1, so both parts are always non-empty. Every split must give
  // one complete call and leave position 3's reassembly fill at 0.
  for (int cut = 2; cut < frame.size(); ++cut) {
    SCOPED_TRACE(cut);
    sink.calls.clear();
    reply("10.77.1.3", frame.left(cut));
    reply("10.77.1.3", frame.mid(cut));
    ASSERT_EQ(sink.calls.size(), 1U);
    EXPECT_EQ(sink.calls[0].code, 0x2F);
    EXPECT_EQ(sink.calls[0].position, 3);
    EXPECT_EQ(sink.calls[0].payload, QByteArray("Right     "));
    EXPECT_EQ(reg().amp(3).reassemblyFill, 0);
  }
}

TEST_F(ReceptionTest, SplitTelemetryAndZoneRepliesComplete) {
  const QByteArray t = buildReply(ReplyCode::Telemetry8A, payloadOf(15, 1));
  // A telemetry frame is split after 8 bytes and a zone frame after 4; each is completed from its
  // own sender.
  reply("10.77.1.1", t.left(8));
  reply("10.77.1.1", t.mid(8));
  const QByteArray z = buildReply(ReplyCode::ZoneReply, hex("03 14 00 00"));
  reply("10.77.1.2", z.left(4));
  reply("10.77.1.2", z.mid(4));
  ASSERT_EQ(sink.calls.size(), 2U);
  EXPECT_EQ(sink.calls[0].what, "5011");
  EXPECT_EQ(sink.calls[1].what, "zone");
  EXPECT_EQ(sink.calls[1].payload, hex("03 14 00 00"));
}

TEST_F(ReceptionTest, SplitFailureCases) {
  // A continuation with no partial frame waiting is dropped.
  reply("10.77.1.1", hex("41 42 43"));
  // A partial frame from an unknown address is not kept.
  reply("10.77.9.9", hex("AD 0F 41"));
  // Extra bytes beyond the frame are dropped.
  const QByteArray frame = buildReply(ReplyCode::IdReply, "Amp 1     ");
  reply("10.77.1.1", frame.left(5));
  reply("10.77.1.1", frame.mid(5) + hex("99 99 99"));
  // Only the identifier reply arrives; the three trailing bytes produce no call.
  ASSERT_EQ(sink.calls.size(), 1U);
  EXPECT_EQ(sink.calls[0].payload, QByteArray("Amp 1     "));
  // A new reply of another kind replaces a partial one.
  reply("10.77.1.1", frame.left(5));
  const QByteArray status = buildReply(ReplyCode::StatusReport, payloadOf(9, 1));
  reply("10.77.1.1", status.left(6));
  reply("10.77.1.1", status.mid(6));
  ASSERT_EQ(sink.calls.size(), 2U);
  // The second delivered call is the status report; the partial identifier frame it replaced never
  // completes.
  EXPECT_EQ(sink.calls[1].what, "5010");
}

TEST_F(ReceptionTest, ShortDatagramSetsAddressedPosition) {
  reg().addressedPosition = 1;
  // A three-byte datagram sets addressedPosition to the sender's position, and to 0 when the
  // sender is not in the registry.
  reply("10.77.1.3", hex("AD AA 31"));
  EXPECT_EQ(reg().addressedPosition, 3);
  reply("10.77.8.8", hex("AD AA 31"));
  EXPECT_EQ(reg().addressedPosition, 0);
}

TEST_F(ReceptionTest, ZoneReplyDoesNotResetSilenceAndUnknownSenderChangesNothing) {
  reg().amp(1).silentTicks = 5;
  reply("10.77.1.1", buildReply(ReplyCode::ZoneReply, hex("02 10 00 00")));
  // A zone reply is delivered but leaves the silence counter at 5.
  EXPECT_EQ(reg().amp(1).silentTicks, 5);
  reply("10.77.7.7", buildReply(ReplyCode::ZoneReply, hex("02 10 00 00")));
  // The same reply from an unknown address adds no call.
  ASSERT_EQ(sink.calls.size(), 1U);
  EXPECT_EQ(sink.calls[0].position, 1);
}

TEST_F(ReceptionTest, ScanDatagramsRouteByLastRequestKind) {
  core->link().openScanEndpoint();
  // On the scan endpoint, kind 5000 routes to the discovery handler and kind 5001 to the master
  // handler.
  reg().lastRequestKind = 5000;
  link.inject(Endpoint::Scan, "10.77.1.5", "x00-11/");
  reg().lastRequestKind = 5001;
  link.inject(Endpoint::Scan, "10.77.1.5", "A");
  ASSERT_EQ(sink.calls.size(), 2U);
  EXPECT_EQ(sink.calls[0].what, "discovery 10.77.1.5");
  EXPECT_EQ(sink.calls[1].what, "master 10.77.1.5");

  // Any other kind delivers nothing, closes the scan endpoint and writes the trace line checked
  // below.
  reg().lastRequestKind = 5010;
  link.inject(Endpoint::Scan, "10.77.1.5", "A");
  EXPECT_EQ(sink.calls.size(), 2U);
  EXPECT_FALSE(link.isOpen(Endpoint::Scan));
  EXPECT_EQ(core->trace().lines().last(), "Cierro el puerto pq comando no 5000 ni 5001");
}

TEST_F(ReceptionTest, LooseAmplifiersAreClaimedThreeTimesThenReleased) {
  // Releasing opens only the loose endpoint, closing the reply and scan endpoints.
  reception.releaseLooseAmplifiers();
  EXPECT_TRUE(link.isOpen(Endpoint::Loose));
  EXPECT_FALSE(link.isOpen(Endpoint::Reply));
  EXPECT_FALSE(link.isOpen(Endpoint::Scan));

  link.inject(Endpoint::Loose, "10.77.5.1", hex("AD 5A"));
  link.inject(Endpoint::Loose, "10.77.5.1", hex("AD 5A"));  // listed once
  link.inject(Endpoint::Loose, "10.77.5.2", hex("AD 7A"));
  link.inject(Endpoint::Loose, "10.77.5.3", QByteArray());  // empty: not listed
  // A repeated sender is listed once and an empty datagram is not listed. Each newly listed
  // address adds a numbered trace line.
  EXPECT_EQ(reception.looseList(), (QStringList{"10.77.5.1", "10.77.5.2"}));
  EXPECT_EQ(core->trace().lines(), (QStringList{"<1>", "<2>"}));

  link.clearRecords();
  const qint64 start = clock.nowMs();
  // The claims run when one second passes; afterwards the release timer is no longer active.
  clock.advance(1000);
  EXPECT_FALSE(clock.isActive(TimerId::TimerSueltas));

  // Per address: three master setups, one second apart; the addresses share the waits. Then
  // ten Disconnects each.
  for (const QString address : {"10.77.5.1", "10.77.5.2"}) {
    std::vector<qint64> setupTimes;
    for (const auto& s : link.sentTo(address)) {
      // Times are taken relative to the moment before the clock advanced.
      if (s.data == "L") setupTimes.push_back(s.atMs - start);
    }
    EXPECT_EQ(setupTimes, (std::vector<qint64>{1000, 2000, 3000})) << address.toStdString();
    EXPECT_EQ(link.countSent(address, hex("AD 0C DA")), 10);
  }
  // Claims go to port 65535.
  EXPECT_EQ(link.sentTo("10.77.5.1").at(0).destPort, 65535);
  // The Disconnects come after every master setup.
  EXPECT_EQ(link.sent.back().data, hex("AD 0C DA"));
  // Two addresses times three setups times four texts give 24 datagrams, so index 23 is the last
  // "E" and index 24 is the first Disconnect.
  EXPECT_EQ(link.sent.at(24 - 1).data, QByteArray("E"));
  EXPECT_EQ(link.sent.at(24).data, hex("AD 0C DA"));
  // Released amplifiers leave the list.
  EXPECT_TRUE(reception.looseList().isEmpty());
}

// A hundred loose senders: one release round holds the thread three seconds, not 300, and the
// next release (a scan, a preset load) claims nobody again unless they still report.
TEST_F(ReceptionTest, ALooseReleaseHoldsThreeSecondsAndEmptiesTheList) {
  reception.releaseLooseAmplifiers();
  for (int i = 0; i < 100; ++i) link.inject(Endpoint::Loose, QStringLiteral("10.77.9.%1").arg(i), "x");
  const qint64 start = clock.nowMs();
  clock.advance(1000);
  // The one second before the round plus three one-second waits gives 4000 ms. All 100 addresses
  // share the three waits instead of 3 seconds each.
  EXPECT_EQ(clock.nowMs() - start, 1000 + 3 * 1000);
  EXPECT_EQ(link.countSent("10.77.9.99", QByteArray("L")), 3);
  EXPECT_EQ(link.countSent("10.77.9.0", hex("AD 0C DA")), 10);

  link.clearRecords();
  // A second release with no new senders sends nothing and takes only the one second.
  reception.releaseLooseAmplifiers();
  const qint64 again = clock.nowMs();
  clock.advance(1000);
  EXPECT_EQ(clock.nowMs() - again, 1000);
  EXPECT_TRUE(link.sent.empty());

  reception.releaseLooseAmplifiers();
  // A sender that reports after this release is claimed again with three setups.
  link.inject(Endpoint::Loose, "10.77.9.7", "x");  // still reporting here
  clock.advance(1000);
  EXPECT_EQ(link.countSent("10.77.9.7", QByteArray("L")), 3);
}

TEST_F(ReceptionTest, LooseListHoldsAtMostOneHundred) {
  reception.releaseLooseAmplifiers();
  // Of 150 senders, only the first 100 are kept in the list.
  for (int i = 0; i < 150; ++i) link.inject(Endpoint::Loose, QStringLiteral("10.77.9.%1").arg(i), "x");
  EXPECT_EQ(reception.looseList().size(), 100);
}

}  // namespace
}  // namespace corvane

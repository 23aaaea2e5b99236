// The simulated amplifier's side of every exchange: byte-exact replies, the state each command
// changes, the master setup, Disconnect and the address assignment.
#include "ampsim/sim_test_util.h"
#include "support/bytes.h"

#include <gtest/gtest.h>

namespace ampsim::test {
namespace {

using corvane::test::hex;
namespace frames = corvane::frames;

const QString kAmp2 = QStringLiteral("10.77.1.2");

class FleetProtocol : public ::testing::Test {
 protected:
  FleetProtocol() : fleet(fleetOf(2)) {}

  QList<Packet> send(const QByteArray& frame, const QString& amp = kAmp1) {
    return fleet.receive(toCommandPort(amp, frame), 0);
  }
  QByteArray onlyReply(const QByteArray& frame, const QString& amp = kAmp1) {
    const QList<Packet> out = send(frame, amp);
    EXPECT_EQ(out.size(), 1);
    return out.isEmpty() ? QByteArray() : out.first().data;
  }

  Fleet fleet;
};

// Model 1 at 230 V mains, channels at 0 dBu, gain class 26, knob up, 8 ohms, switched on with
// channel B attenuated by code 12 (6 dB). By hand: rail 230 / 2.0852 = 110.3 V, supply byte
// 110.3 / 0.95 = 116 (0x74); input 15.61 -> 16; A: reference and post 16, output 0.7746 V x
// 19.95 = 15.46 V -> 21 steps (0x15), 15.48 V / 8 ohms / 0.19696 -> 10; B: reference and post
// 7.8 -> 8, output 7.75 V -> 11 steps, 8.11 V / 8 / 0.19696 -> 5; temperature 28 C raw 0x1C.
// StatusBlock: A active; B active, both loads measurable (0x8A); attenuations 00 0C; on.
struct GoldenCase {
  const char* name;
  QByteArray request;
  const char* reply;
};

TEST_F(FleetProtocol, EveryRequestGetsItsByteExactReply) {
  claim(fleet, kAmp1);
  send(frames::buildSetPower(true));
  send(frames::buildSetAttenuation(0, 12));
  const GoldenCase cases[] = {
      {"RequestId", frames::buildCommand(frames::Command::RequestId),
       "AD 0F 46 4F 48 20 20 20 20 20 30 20 DA"},
      {"RequestId1", frames::buildCommand(frames::Command::RequestId1),
       "AD 1F 4C 4F 57 20 20 20 20 20 20 20 DA"},
      {"RequestId2", frames::buildCommand(frames::Command::RequestId2),
       "AD 2F 48 49 47 48 20 20 20 20 20 20 DA"},
      {"RequestSerial", frames::buildCommand(frames::Command::RequestSerial),
       "AD AA 31 32 33 34 20 20 20 20 31 32 20 30 20 20 20 20 DA"},
      {"RequestZone", frames::buildCommand(frames::Command::RequestZone), "AD 4E 03 0A 00 00 DA"},
      {"RequestTelemetry5A", frames::buildTelemetryRequest(frames::Command::RequestTelemetry5A),
       "AD 5A 74 0B 05 10 08 08 74 15 0A 10 10 10 01 8A 00 0C 01 DA"},
      {"RequestTelemetry6A", frames::buildTelemetryRequest(frames::Command::RequestTelemetry6A),
       "AD 6A 0B 05 10 08 08 1C 15 0A 10 10 10 1C 01 8A 00 0C 01 DA"},
      {"RequestStatus", frames::buildTelemetryRequest(frames::Command::RequestStatus),
       "AD 7A 0B 05 15 0A 01 8A 00 0C 01 DA"},
      {"RequestTelemetry8A", frames::buildTelemetryRequest(frames::Command::RequestTelemetry8A),
       "AD 8A 0B 05 10 08 08 15 0A 10 10 10 01 8A 00 0C 01 DA"},
  };
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QList<Packet> out = send(c.request);
    ASSERT_EQ(out.size(), 1);
    EXPECT_BYTES(hex(c.reply), out.first().data);
    // Replies go from the amplifier's command port to the master's report port.
    EXPECT_EQ(out.first().localAddress, kAmp1);
    EXPECT_EQ(out.first().localPort, 1001);
    EXPECT_EQ(out.first().peerAddress, QString::fromLatin1(kMaster));
    EXPECT_EQ(out.first().peerPort, 25000);
  }
}

TEST_F(FleetProtocol, RepliesAreSizedAsTheReplyTableSays) {
  claim(fleet, kAmp1);
  for (quint8 code : {0x0F, 0x1F, 0x2F, 0x4E, 0x5A, 0x6A, 0x7A, 0x8A, 0xAA}) {
    SCOPED_TRACE(code);
    const QByteArray r = fleet.replyFrame(fleet.amp(1), code, 0);
    EXPECT_EQ(r.size(), frames::replyLength(code));
    EXPECT_EQ(frames::findFrame(r, code), 0);
  }
}

TEST_F(FleetProtocol, StandByTelemetryReportsNoOutputAndTheStandByBit) {
  claim(fleet, kAmp1);
  // Off: no channel active, stand-by bit, nothing measurable, power bit clear; the input is
  // still measured.
  EXPECT_BYTES(hex("AD 8A 00 00 10 00 00 00 00 10 00 00 02 00 00 00 00 DA"),
               onlyReply(frames::buildTelemetryRequest(frames::Command::RequestTelemetry8A)));
}

TEST_F(FleetProtocol, SetAttenuationStoresBothBytesWithMuteAndIsAcknowledged) {
  claim(fleet, kAmp1);
  send(frames::buildSetPower(true));
  const QList<Packet> ack = send(frames::buildSetAttenuation(0x8C, 0x20));
  ASSERT_EQ(ack.size(), 1);
  EXPECT_BYTES(hex("AD 0A DA"), ack.first().data);
  EXPECT_EQ(fleet.amp(1).attA, 0x8C);
  EXPECT_EQ(fleet.amp(1).attB, 0x20);
  const QByteArray status = onlyReply(frames::buildTelemetryRequest(frames::Command::RequestStatus));
  // Muted A: no output, not measurable; the StatusBlock carries both bytes as stored.
  EXPECT_EQ(quint8(status[2 + 2]), 0);
  EXPECT_EQ(quint8(status[2 + 6]), 0x8C);
  EXPECT_EQ(quint8(status[2 + 7]), 0x20);
  EXPECT_EQ(quint8(status[2 + 5]) & 0x02, 0);
}

TEST_F(FleetProtocol, SetPowerSwitchesChannelsStandByAndPowerBit) {
  claim(fleet, kAmp1);
  const auto statusBlock = [&] {
    return onlyReply(frames::buildTelemetryRequest(frames::Command::RequestStatus)).mid(6, 5);
  };
  EXPECT_BYTES(hex("02 00 00 00 00"), statusBlock());
  EXPECT_TRUE(send(frames::buildSetPower(true)).isEmpty());  // no reply
  EXPECT_TRUE(fleet.amp(1).power);
  EXPECT_FALSE(fleet.amp(1).poweredFromPanel);
  EXPECT_BYTES(hex("01 8A 00 00 01"), statusBlock());
  send(frames::buildSetPower(false));
  EXPECT_BYTES(hex("02 00 00 00 00"), statusBlock());
  // Values other than 0 and 1 are not a power command.
  send(frames::buildCommand(frames::Command::SetPower, hex("07")));
  EXPECT_FALSE(fleet.amp(1).power);
}

TEST_F(FleetProtocol, WriteIdentifiersIsStoredAndReadBackWithTheBridgeFlag) {
  claim(fleet, kAmp1);
  EXPECT_TRUE(send(frames::buildWriteIdentifiers("STAGE L", "SUB", "TOP", true)).isEmpty());
  EXPECT_BYTES(hex("AD 0F 53 54 41 47 45 20 4C 20 31 20 DA"),
               onlyReply(frames::buildCommand(frames::Command::RequestId)));
  EXPECT_BYTES(hex("AD 1F 53 55 42 20 20 20 20 20 20 20 DA"),
               onlyReply(frames::buildCommand(frames::Command::RequestId1)));
  EXPECT_BYTES(hex("AD 2F 54 4F 50 20 20 20 20 20 20 20 DA"),
               onlyReply(frames::buildCommand(frames::Command::RequestId2)));
}

TEST_F(FleetProtocol, WriteZoneIsStoredAndReadBack) {
  claim(fleet, kAmp1);
  EXPECT_TRUE(send(frames::buildWriteZone(7, 24)).isEmpty());
  EXPECT_EQ(fleet.amp(1).zone, 7);
  EXPECT_EQ(fleet.amp(1).zoneAttenuation, 24);
  EXPECT_BYTES(hex("AD 4E 07 18 00 00 DA"), onlyReply(frames::buildCommand(frames::Command::RequestZone)));
}

TEST_F(FleetProtocol, CommandsAreCountedAndOnlyTheAddressedAmplifierActs) {
  claim(fleet, kAmp1);
  claim(fleet, kAmp2);
  send(frames::buildSetAttenuation(4, 4), kAmp2);
  send(frames::buildTelemetryRequest(frames::Command::RequestStatus), kAmp2);
  send(frames::buildTelemetryRequest(frames::Command::RequestStatus), kAmp2);
  EXPECT_EQ(fleet.amp(1).attA, 0);
  EXPECT_EQ(fleet.amp(2).attA, 4);
  EXPECT_EQ(fleet.amp(2).commandsReceived.value(QStringLiteral("RequestStatus")), 2);
  EXPECT_EQ(fleet.amp(2).commandsReceived.value(QStringLiteral("SetAttenuation")), 1);
  EXPECT_TRUE(fleet.amp(1).commandsReceived.isEmpty());
  // A datagram to an address no amplifier has is not answered.
  EXPECT_TRUE(fleet
                  .receive(toCommandPort(QStringLiteral("10.77.1.99"),
                                         frames::buildCommand(frames::Command::RequestSerial)),
                           0)
                  .isEmpty());
}

TEST_F(FleetProtocol, FramesAreFoundInsideDatagramsAndMalformedOnesIgnored) {
  claim(fleet, kAmp1);
  // Leading noise, then a frame; a truncated frame and a wrong end marker are ignored.
  EXPECT_EQ(send(hex("00 17 AD 7A 64 DA")).size(), 1);
  EXPECT_TRUE(send(hex("AD 7A 64")).isEmpty());
  EXPECT_TRUE(send(hex("AD 7A 64 DB")).isEmpty());
  EXPECT_TRUE(send(hex("AD 99 DA")).isEmpty());
  EXPECT_TRUE(send(QByteArray()).isEmpty());
  // Two frames in one datagram are both served.
  EXPECT_EQ(send(hex("AD 7A 64 DA AD 4E DA")).size(), 2);
}

TEST_F(FleetProtocol, NothingIsSentBeforeAMasterIsSetNorAfterDisconnect) {
  const QByteArray status = frames::buildTelemetryRequest(frames::Command::RequestStatus);
  EXPECT_TRUE(send(status).isEmpty());
  claim(fleet, kAmp1, 25000);
  EXPECT_EQ(send(status).size(), 1);
  EXPECT_TRUE(send(frames::buildCommand(frames::Command::Disconnect)).isEmpty());
  EXPECT_TRUE(fleet.amp(1).master.isEmpty());
  EXPECT_TRUE(send(status).isEmpty());
  // Commands still act while nobody listens.
  send(frames::buildSetAttenuation(9, 9));
  EXPECT_EQ(fleet.amp(1).attB, 9);
}

// The two readings of Disconnect: the module falls silent to its master, or it keeps
// answering requests and stops only its unsolicited notices; a master setup ends either.
TEST(FleetDisconnect, EachReadingStopsWhatItSaysUntilTheNextMasterSetup) {
  const struct {
    DisconnectReading reading;
    bool answersAfter;
  } cases[] = {{DisconnectReading::StopsAnswers, false}, {DisconnectReading::StopsReports, true}};
  const QByteArray status = frames::buildTelemetryRequest(frames::Command::RequestStatus);
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.reading));
    FleetConfig config = fleetOf(1);
    config.disconnect = c.reading;
    Fleet fleet(config);
    SimAmp& a = fleet.amp(1);
    const auto request = [&] { return fleet.receive(toCommandPort(kAmp1, status), 0); };
    // An alarm change reaches the master as a notice while it reports.
    const auto noticeAt = [&](qint64 t) {
      a.channel[0].forceClip = !a.channel[0].forceClip;
      return fleet.advance(t);
    };
    claim(fleet, kAmp1);
    fleet.advance(0);
    EXPECT_EQ(noticeAt(100).size(), 1);

    fleet.receive(toCommandPort(kAmp1, frames::buildCommand(frames::Command::Disconnect)), 0);
    EXPECT_EQ(request().size(), c.answersAfter ? 1 : 0);
    EXPECT_TRUE(noticeAt(200).isEmpty());
    EXPECT_EQ(a.master.isEmpty(), !c.answersAfter);
    EXPECT_FALSE(a.reporting);

    claim(fleet, kAmp1);
    ASSERT_EQ(request().size(), 1);
    EXPECT_EQ(request().first().peerAddress, QString::fromLatin1(kMaster));
    const QList<Packet> notice = noticeAt(300);
    ASSERT_EQ(notice.size(), 1);
    EXPECT_EQ(quint8(notice.first().data[1]), 0x4A);
  }
}

TEST_F(FleetProtocol, MasterSetupSetsMasterAndPortAndAnswersWithA) {
  const QList<Packet> answer = claim(fleet, kAmp1, 25123);
  ASSERT_EQ(answer.size(), 1);
  EXPECT_TRUE(answer.first().data.startsWith('A'));
  // Answered from the configuration port to the setup's source port.
  EXPECT_EQ(answer.first().localAddress, kAmp1);
  EXPECT_EQ(answer.first().localPort, 65535);
  EXPECT_EQ(answer.first().peerPort, 24000);
  EXPECT_EQ(fleet.amp(1).master, QString::fromLatin1(kMaster));
  EXPECT_EQ(fleet.amp(1).masterPort, 25123);
  EXPECT_TRUE(fleet.amp(2).master.isEmpty());
  const QList<Packet> r = send(frames::buildCommand(frames::Command::RequestZone));
  ASSERT_EQ(r.size(), 1);
  EXPECT_EQ(r.first().peerPort, 25123);
}

TEST_F(FleetProtocol, MasterSetupNeedsTheWholeExchange) {
  // Without "L" the lines are ignored; a bad SDI address sets nothing and gets no answer.
  EXPECT_TRUE(fleet.receive(toConfigPort(kAmp1, "SDI10.77.0.1"), 0).isEmpty());
  EXPECT_TRUE(fleet.receive(toConfigPort(kAmp1, "E"), 0).isEmpty());
  EXPECT_TRUE(fleet.amp(1).master.isEmpty());
  for (const char* d : {"L", "SDI999.1.1.1", "SDP25000", "E"}) fleet.receive(toConfigPort(kAmp1, d), 0);
  EXPECT_TRUE(fleet.amp(1).master.isEmpty());
}

TEST_F(FleetProtocol, DiscoveryProbeIsAnsweredByEveryAmplifierToItsSourcePort) {
  const QList<Packet> out = fleet.receive(toConfigPort(QStringLiteral("255.255.255.255"), "X", 24000), 0);
  ASSERT_EQ(out.size(), 2);
  for (int i = 0; i < 2; ++i) {
    const Packet& p = out.at(i);
    EXPECT_EQ(p.localAddress, fleet.amp(i + 1).address);
    EXPECT_EQ(p.localPort, 65535);
    EXPECT_EQ(p.peerAddress, QString::fromLatin1(kMaster));
    EXPECT_EQ(p.peerPort, 24000);
    // One character, the MAC text, "/" and more: the address tool takes the MAC text from it.
    const QByteArray text = p.data;
    const qsizetype slash = text.indexOf('/');
    ASSERT_GT(slash, 1);
    EXPECT_EQ(QString::fromLatin1(text.mid(1, slash - 1)), fleet.amp(i + 1).mac);
  }
  // A probe sent to one amplifier is answered by that one only.
  EXPECT_EQ(fleet.receive(toConfigPort(kAmp2, "X", 2550), 0).size(), 1);
}

TEST_F(FleetProtocol, AssignAddressMovesTheAmplifierWhoseMacMatches) {
  QStringList moves;
  fleet.onAddressChanged = [&](int n, const QString& from, const QString& to) {
    moves << QStringLiteral("%1 %2 %3").arg(n).arg(from, to);
  };
  const QString bcast = QStringLiteral("255.255.255.255");
  // The address tool keeps the MAC text with a leading blank.
  for (const QByteArray& d :
       frames::assignAddressDatagrams(QLatin1Char(' ') + fleet.amp(2).mac, QStringLiteral("10.78.0.5"))) {
    EXPECT_TRUE(fleet.receive(toConfigPort(bcast, d, 2550), 0).isEmpty());
  }
  EXPECT_EQ(moves, QStringList{QStringLiteral("2 10.77.1.2 10.78.0.5")});
  EXPECT_EQ(fleet.amp(2).address, QStringLiteral("10.78.0.5"));
  EXPECT_EQ(fleet.amp(1).address, kAmp1);
  // It answers from its new address from now on; the old one is gone.
  const QList<Packet> probe = fleet.receive(toConfigPort(bcast, "X"), 0);
  ASSERT_EQ(probe.size(), 2);
  EXPECT_EQ(probe.at(1).localAddress, QStringLiteral("10.78.0.5"));
  EXPECT_TRUE(fleet.receive(toConfigPort(kAmp2, "X"), 0).isEmpty());
}

TEST_F(FleetProtocol, AssignAddressIgnoresOtherMacsAndUnusableOrTakenAddresses) {
  const QString bcast = QStringLiteral("255.255.255.255");
  const auto assign = [&](const QString& mac, const QString& to) {
    for (const QByteArray& d : frames::assignAddressDatagrams(mac, to))
      fleet.receive(toConfigPort(bcast, d, 2550), 0);
  };
  assign(QStringLiteral(" 00-00-00-00-00-00"), QStringLiteral("10.77.1.60"));
  assign(fleet.amp(1).mac, QStringLiteral("10.77.1.2"));  // taken
  assign(fleet.amp(1).mac, QStringLiteral("10.77.1.255"));
  assign(fleet.amp(1).mac, QStringLiteral("not an address"));
  EXPECT_EQ(fleet.amp(1).address, kAmp1);
  EXPECT_EQ(fleet.amp(2).address, kAmp2);
}

}  // namespace
}  // namespace ampsim::test

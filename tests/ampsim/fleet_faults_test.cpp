// Faults the simulator shows on demand: split, duplicated and prefixed replies, loss, silence,
// a missing ID answer, bad serial fields, front-panel actions and unsolicited status notices.
#include "ampsim/sim_test_util.h"
#include "support/bytes.h"

#include <QSet>

#include <gtest/gtest.h>

namespace ampsim::test {
namespace {

using corvane::test::hex;
namespace frames = corvane::frames;

class FleetFaults : public ::testing::Test {
 protected:
  FleetFaults() : fleet(fleetOf(1)) { claim(fleet, kAmp1); }

  QList<Packet> request(frames::Command c, qint64 now = 0) {
    const QByteArray f =
        frames::commandPayloadLength(c) == 1 ? frames::buildTelemetryRequest(c) : frames::buildCommand(c);
    return fleet.receive(toCommandPort(kAmp1, f), now);
  }
  SimAmp& amp() { return fleet.amp(1); }

  Fleet fleet;
};

TEST_F(FleetFaults, SplitRepliesCarryTheFirstKBytesThenTheRest) {
  const QByteArray whole = fleet.replyFrame(amp(), 0x5A, 0);
  for (int k : {1, 2, 5, 19}) {
    SCOPED_TRACE(k);
    amp().faults.splitAt = k;
    const QList<Packet> out = request(frames::Command::RequestTelemetry5A);
    ASSERT_EQ(out.size(), 2);
    EXPECT_BYTES(whole.left(k), out.at(0).data);
    EXPECT_BYTES(whole.mid(k), out.at(1).data);
    EXPECT_EQ(out.at(1).localAddress, kAmp1);  // the rest comes from the same sender
  }
  // A split point at or past the end leaves the frame whole.
  amp().faults.splitAt = 40;
  EXPECT_EQ(request(frames::Command::RequestTelemetry5A).size(), 1);
}

TEST_F(FleetFaults, RandomSplitPointsFallInsideTheFrameAndRepeatWithTheSeed) {
  const auto splits = [](Fleet& f) {
    f.amp(1).faults.splitAt = -1;
    QList<int> ks;
    for (int i = 0; i < 50; ++i) {
      const QList<Packet> out =
          f.receive(toCommandPort(kAmp1, frames::buildCommand(frames::Command::RequestId2)), 0);
      EXPECT_EQ(out.size(), 2);
      if (out.size() != 2) return ks;
      EXPECT_EQ(out.at(0).data.size() + out.at(1).data.size(), 13);
      ks.append(int(out.at(0).data.size()));
    }
    return ks;
  };
  Fleet other(fleetOf(1));
  claim(other, kAmp1);
  const QList<int> a = splits(fleet);
  EXPECT_EQ(a, splits(other));
  EXPECT_GT(QSet<int>(a.begin(), a.end()).size(), 3);
}

TEST_F(FleetFaults, DuplicateSendsEveryDatagramTwiceAndGarbageGoesInFront) {
  amp().faults.duplicate = true;
  amp().faults.garbageBytes = 3;
  const QList<Packet> out = request(frames::Command::RequestStatus);
  ASSERT_EQ(out.size(), 2);
  EXPECT_EQ(out.at(0).data, out.at(1).data);
  EXPECT_EQ(out.at(0).data.size(), 15);
  // By default the bytes look like a stale start of the same reply, so the receiver still
  // classifies the datagram and finds the frame behind them.
  EXPECT_BYTES(hex("AD 7A 00"), out.at(0).data.left(3));
  EXPECT_EQ(frames::findFrame(out.at(0).data, 0x7A), 3);
  amp().faults.garbageRaw = true;
  const QByteArray raw = request(frames::Command::RequestStatus).first().data;
  EXPECT_EQ(frames::findFrame(raw, 0x7A), 3);
  EXPECT_FALSE(raw.left(3).contains(char(frames::kStartMarker)));
  amp().faults.garbageRaw = false;
  // Garbage and a split together: the unrelated bytes lead the first part.
  amp().faults.duplicate = false;
  amp().faults.splitAt = 4;
  const QList<Packet> split = request(frames::Command::RequestStatus);
  ASSERT_EQ(split.size(), 2);
  EXPECT_EQ(split.at(0).data.size(), 7);
  EXPECT_EQ(split.at(1).data.size(), 8);
}

TEST_F(FleetFaults, LossDropsTheGivenShareReproducibly) {
  amp().faults.lossOutPercent = 100;
  EXPECT_TRUE(request(frames::Command::RequestStatus).isEmpty());
  amp().faults.lossOutPercent = 0;
  amp().faults.lossInPercent = 100;
  EXPECT_TRUE(fleet.receive(toCommandPort(kAmp1, frames::buildSetAttenuation(5, 5)), 0).isEmpty());
  EXPECT_EQ(amp().attA, 0);  // the command never arrived
  amp().faults.lossInPercent = 0;
  amp().faults.lossOutPercent = 30;
  int answered = 0;
  for (int i = 0; i < 1000; ++i) answered += int(request(frames::Command::RequestStatus).size());
  EXPECT_GT(answered, 620);
  EXPECT_LT(answered, 780);
}

TEST_F(FleetFaults, SilentAmplifierAnswersNothingUntilItComesBack) {
  amp().faults.silent = true;
  EXPECT_TRUE(request(frames::Command::RequestStatus).isEmpty());
  EXPECT_TRUE(fleet.receive(toConfigPort(QStringLiteral("255.255.255.255"), "X"), 0).isEmpty());
  const quint64 in = amp().datagramsIn;
  amp().faults.silent = false;
  EXPECT_EQ(request(frames::Command::RequestStatus).size(), 1);
  EXPECT_EQ(amp().datagramsIn, in + 1);
}

TEST_F(FleetFaults, NoIdAmplifierNeverAnswersRequestIdButTheRest) {
  amp().faults.noId = true;
  EXPECT_TRUE(request(frames::Command::RequestId).isEmpty());
  EXPECT_EQ(request(frames::Command::RequestId1).size(), 1);
  EXPECT_EQ(request(frames::Command::RequestSerial).size(), 1);
}

TEST_F(FleetFaults, NoSerialAmplifierNeverAnswersRequestSerialButTheRest) {
  amp().faults.noSerial = true;
  EXPECT_TRUE(request(frames::Command::RequestSerial).isEmpty());
  EXPECT_EQ(request(frames::Command::RequestId).size(), 1);
}

TEST_F(FleetFaults, SerialFieldWithXOrALetter) {
  // "x" in a digit place passes the receiver's character check but not the field check;
  // a letter in the blank places fails the character check.
  amp().faults.serial = SerialFault::LetterX;
  EXPECT_BYTES(hex("AD AA 78 32 33 34 20 20 20 20 31 32 20 30 20 20 20 20 DA"),
               request(frames::Command::RequestSerial).first().data);
  amp().faults.serial = SerialFault::Letter;
  EXPECT_BYTES(hex("AD AA 31 32 33 34 20 51 20 20 31 32 20 30 20 20 20 20 DA"),
               request(frames::Command::RequestSerial).first().data);
}

TEST_F(FleetFaults, FrontPanelPowerAndAttenuationShowInTheStatusBlock) {
  fleet.panelPower(1, true);
  EXPECT_TRUE(amp().poweredFromPanel);
  fleet.panelAttenuation(1, 0x90, 7);
  const QByteArray status = request(frames::Command::RequestStatus).first().data;
  EXPECT_BYTES(hex("01 88 90 07 01"), status.mid(6, 5));  // A muted: only B measurable
  fleet.panelPower(1, false);
  EXPECT_EQ(quint8(request(frames::Command::RequestStatus).first().data[6]), 0x02);
}

TEST_F(FleetFaults, AlarmBitChangesSendOneStatusNoticeEach) {
  fleet.receive(toCommandPort(kAmp1, frames::buildSetPower(true)), 0);
  EXPECT_TRUE(fleet.advance(0).isEmpty());  // first look: nothing to compare with
  EXPECT_TRUE(fleet.advance(100).isEmpty());
  amp().channel[1].forceClip = true;
  amp().channel[0].forceTemp = true;
  QList<Packet> out = fleet.advance(200);
  ASSERT_EQ(out.size(), 1);
  EXPECT_BYTES(hex("AD 4A 84 00 00 DA"), out.first().data);  // clip B, temperature A
  EXPECT_EQ(out.first().peerPort, 25000);
  EXPECT_TRUE(fleet.advance(300).isEmpty());  // unchanged: no repeat
  amp().channel[1].forceClip = false;
  amp().channel[0].forceTemp = false;
  out = fleet.advance(400);
  ASSERT_EQ(out.size(), 1);
  EXPECT_BYTES(hex("AD 4A 00 00 00 DA"), out.first().data);
}

TEST_F(FleetFaults, OverheatingRaisesTheTemperatureAlarmThenProtects) {
  fleet.receive(toCommandPort(kAmp1, frames::buildSetPower(true)), 0);
  // Drive channel A hard into 2 ohms: it heats with output power, alarms at 85 C and shuts
  // the channel down at 95 C; the notices follow the bits.
  amp().channel[0].levelDbu = 12;
  amp().channel[0].loadOhms = 2;
  fleet.advance(0);
  QList<quint8> notices;
  qint64 t = 0;
  for (; t <= 600000 && !amp().thermal[0].protect; t += 100) {
    for (const Packet& p : fleet.advance(t)) notices.append(quint8(p.data[2]));
  }
  ASSERT_TRUE(amp().thermal[0].protect) << "temperature " << amp().thermal[0].temperatureC;
  ASSERT_GE(notices.size(), 2);
  EXPECT_EQ(notices.first() & 0x04, 0x04);  // temperature alarm A first
  EXPECT_EQ(notices.last() & 0x0C, 0x0C);   // then the fault (protection) bit as well
  const QByteArray status = request(frames::Command::RequestStatus, t).first().data;
  EXPECT_EQ(quint8(status[6]) & 0x01, 0);  // channel A no longer active
  // Without output it cools down and comes back.
  for (; t <= 1800000 && amp().thermal[0].protect; t += 1000) fleet.advance(t);
  EXPECT_FALSE(amp().thermal[0].protect);
}

TEST_F(FleetFaults, ShortedLoadSetsTheFaultBitAndOpenLoadDrawsNoCurrent) {
  fleet.receive(toCommandPort(kAmp1, frames::buildSetPower(true)), 0);
  amp().channel[0].load = LoadKind::Short;
  amp().channel[1].load = LoadKind::Open;
  const QByteArray r = request(frames::Command::RequestStatus).first().data;
  EXPECT_EQ(quint8(r[4]), 1);    // A output voltage held at one step
  EXPECT_EQ(quint8(r[5]), 255);  // A current at the limit
  EXPECT_EQ(quint8(r[6]) & 0x08, 0x08);
  EXPECT_GT(quint8(r[2]), 5);  // B voltage present
  EXPECT_EQ(quint8(r[3]), 0);  // B no current
}

}  // namespace
}  // namespace ampsim::test

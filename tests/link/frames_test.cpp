// Byte-exact command frames, reply lengths and the frame search.
#include "link/frames/frames.h"
#include "support/bytes.h"

#include <gtest/gtest.h>

namespace corvane::frames {
namespace {

using test::hex;

// One built frame and the hex text it must equal; the name goes into the trace so a failing case
// is named.
struct CommandCase {
  const char* name;
  QByteArray frame;
  const char* expected;
};

// Each expected frame begins with AD and the command byte and ends with DA, with any arguments
// between: buildWriteZone(3, 20) puts 03 and 14 (20 in hex) then two zero bytes, and each
// telemetry or status request carries the one byte 64.
TEST(Frames, EveryCommandIsByteExact) {
  const CommandCase cases[] = {
      {"SetAttenuation", buildSetAttenuation(0x14, 0xF4), "AD 0B 14 F4 DA"},
      {"Disconnect", buildCommand(Command::Disconnect), "AD 0C DA"},
      {"RequestId", buildCommand(Command::RequestId), "AD 0F DA"},
      {"RequestId1", buildCommand(Command::RequestId1), "AD 1F DA"},
      {"RequestId2", buildCommand(Command::RequestId2), "AD 2F DA"},
      {"SetPower on", buildSetPower(true), "AD 3B 01 DA"},
      {"SetPower off", buildSetPower(false), "AD 3B 00 DA"},
      {"WriteZone", buildWriteZone(3, 20), "AD 3E 03 14 00 00 DA"},
      {"RequestZone", buildCommand(Command::RequestZone), "AD 4E DA"},
      {"RequestTelemetry5A", buildTelemetryRequest(Command::RequestTelemetry5A), "AD 5A 64 DA"},
      {"RequestTelemetry6A", buildTelemetryRequest(Command::RequestTelemetry6A), "AD 6A 64 DA"},
      {"RequestStatus", buildTelemetryRequest(Command::RequestStatus), "AD 7A 64 DA"},
      {"RequestTelemetry8A", buildTelemetryRequest(Command::RequestTelemetry8A), "AD 8A 64 DA"},
      {"RequestSerial", buildCommand(Command::RequestSerial), "AD AA DA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_BYTES(hex(c.expected), c.frame);
  }
}

// 2 + 10 + 10 + 10 + 1 = 33: bytes 2..11 hold the first text with the flag, 12..21 and 22..31 the
// other two texts padded with blanks to ten, then DA.
TEST(Frames, WriteIdentifiersLayout) {
  // Eight letters on a bridged amplifier: letters in bytes 2..9, the flag in 10, blank in 11.
  const QByteArray f = buildWriteIdentifiers("STAGELFT", "Left", "Right", true);
  ASSERT_EQ(f.size(), 33);
  EXPECT_EQ(quint8(f[0]), 0xAD);
  EXPECT_EQ(quint8(f[1]), 0x0E);
  EXPECT_EQ(f.mid(2, 8), QByteArray("STAGELFT"));
  EXPECT_EQ(f[10], '1');
  EXPECT_EQ(f[11], ' ');
  EXPECT_EQ(f.mid(12, 10), QByteArray("Left      "));
  EXPECT_EQ(f.mid(22, 10), QByteArray("Right     "));
  EXPECT_EQ(quint8(f[32]), 0xDA);

  // Empty texts: 30 blanks but the bridge flag.
  const QByteArray empty = buildWriteIdentifiers("", "", "", false);
  // Start from 33 blanks and set only the fixed bytes: the two leading bytes, the flag as '0'
  // because bridged is false, and the closing DA.
  QByteArray expected = QByteArray(33, ' ');
  expected[0] = char(0xAD);
  expected[1] = char(0x0E);
  expected[10] = '0';
  expected[32] = char(0xDA);
  EXPECT_BYTES(expected, empty);

  // Texts longer than ten characters are cut, never spill into the next field.
  const QByteArray longText = buildWriteIdentifiers("ABCDEFGHIJKLMN", "0123456789XYZ", "", false);
  // "0123456789XYZ" keeps its first ten characters, and a size still of 33 shows that no field
  // grew.
  EXPECT_EQ(longText.mid(12, 10), QByteArray("0123456789"));
  EXPECT_EQ(longText.size(), 33);
}

TEST(Frames, TextExchanges) {
  EXPECT_EQ(discoveryProbe(), QByteArray("X"));
  // The workstation address follows SDI and the port follows SDP; the assignment joins the
  // hardware address and the new address with two slashes, between the same L and E.
  EXPECT_EQ(masterSetupDatagrams("10.77.0.1"), (QList<QByteArray>{"L", "SDI10.77.0.1", "SDP25000", "E"}));
  EXPECT_EQ(assignAddressDatagrams("00-50-C2-1A-2B-3C", "10.77.1.9"),
            (QList<QByteArray>{"L", "A00-50-C2-1A-2B-3C//10.77.1.9", "E"}));
}

TEST(Frames, ReplyTable) {
  struct Row {
    quint8 code;
    MessageKind kind;
    int length;
  };
  // The lengths fit two leading bytes, the payload and DA: ten identifier characters give 13, the
  // sixteen-character serial 19, and four zone bytes 7.
  const Row rows[] = {
      {0x0F, kKindIdentifier, 13},  {0x1F, kKindIdentifier, 13},  {0x2F, kKindIdentifier, 13},
      {0xAA, kKindSerial, 19},      {0x0A, kKindAttenuation, 0},  {0x4A, kKindStatusNotice, 6},
      {0x5A, kKindTelemetry5A, 20}, {0x6A, kKindTelemetry6A, 20}, {0x7A, kKindStatusReport, 12},
      {0x8A, kKindTelemetry8A, 18}, {0x9A, kKindTelemetry9A, 10}, {0x4E, kKindZone, 7},
      {0x00, kKindNone, 0},         {0xFF, kKindNone, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.code);
    EXPECT_EQ(messageKindOf(r.code), r.kind);
    EXPECT_EQ(replyLength(r.code), r.length);
  }
}

TEST(Frames, FindFrameAtAnyOffset) {
  // 17 payload bytes make the 20-byte frame that replyLength(0x5A) expects, so left(19) loses only
  // the closing byte and broken[19] overwrites that same byte.
  QByteArray payload(17, '\x01');
  const QByteArray frame = buildReply(ReplyCode::Telemetry5A, payload);
  EXPECT_EQ(findFrame(frame, 0x5A), 0);
  EXPECT_EQ(findFrame(hex("01 02 03") + frame, 0x5A), 3);
  // A frame cut short or with its end marker missing is not found.
  EXPECT_EQ(findFrame(frame.left(19), 0x5A), -1);
  QByteArray broken = frame;
  broken[19] = 0;
  EXPECT_EQ(findFrame(broken, 0x5A), -1);
  // An unknown code has no frame.
  EXPECT_EQ(findFrame(frame, 0x33), -1);
}

}  // namespace
}  // namespace corvane::frames

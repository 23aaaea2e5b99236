// Byte-exact frames and text exchanges spoken with the amplifiers' network modules.
#include "link/frames/frames.h"

#include <QtGlobal>

namespace corvane::frames {

// -1 covers a value outside the enumerators.
int commandPayloadLength(Command c) {
  switch (c) {
    case Command::SetAttenuation:
      return 2;
    case Command::WriteIdentifiers:
      return 30;
    case Command::SetPower:
    case Command::RequestTelemetry5A:
    case Command::RequestTelemetry6A:
    case Command::RequestStatus:
    case Command::RequestTelemetry8A:
      return 1;
    case Command::WriteZone:
      return 4;
    case Command::Disconnect:
    case Command::RequestId:
    case Command::RequestId1:
    case Command::RequestId2:
    case Command::RequestZone:
    case Command::RequestSerial:
      return 0;
  }
  return -1;
}

// A frame is the start marker, the command byte, the payload and the end marker, so its length is
// payload + 3. The length check is a Q_ASSERT and is active only in debug builds.
QByteArray buildCommand(Command c, QByteArrayView payload) {
  Q_ASSERT(payload.size() == commandPayloadLength(c));
  QByteArray f;
  f.reserve(payload.size() + 3);
  f.append(char(kStartMarker));
  f.append(char(c));
  f.append(payload.data(), payload.size());
  f.append(char(kEndMarker));
  return f;
}

// Attenuation A goes first, then B.
QByteArray buildSetAttenuation(quint8 a, quint8 b) {
  const char p[2] = {char(a), char(b)};
  return buildCommand(Command::SetAttenuation, QByteArrayView(p, 2));
}

// The single payload byte is 1 for on and 0 for off.
QByteArray buildSetPower(bool on) {
  const char p[1] = {char(on ? 1 : 0)};
  return buildCommand(Command::SetPower, QByteArrayView(p, 1));
}

// Two zero bytes fill out the 4-byte payload of WriteZone.
QByteArray buildWriteZone(quint8 zone, quint8 zoneAttenuation) {
  const char p[4] = {char(zone), char(zoneAttenuation), 0, 0};
  return buildCommand(Command::WriteZone, QByteArrayView(p, 4));
}

// Every telemetry or status request carries kTelemetryConstant as its one byte. c must be a
// command with a 1-byte payload for the assert in buildCommand to hold.
QByteArray buildTelemetryRequest(Command c) {
  const char p[1] = {char(kTelemetryConstant)};
  return buildCommand(c, QByteArrayView(p, 1));
}

QByteArray buildWriteIdentifiers(QByteArrayView id, QByteArrayView id1, QByteArrayView id2, bool bridged) {
  // This frame is built directly rather than through buildCommand. It starts as 33 blanks, so
  // untouched text bytes stay ' '.
  QByteArray f(33, ' ');
  f[0] = char(kStartMarker);
  f[1] = char(Command::WriteIdentifiers);
  // At most kIdentifierLength bytes are copied, and shorter texts keep the blank padding.
  const auto put = [&f](QByteArrayView text, int at) {
    const qsizetype n = qMin<qsizetype>(text.size(), kIdentifierLength);
    for (qsizetype i = 0; i < n; ++i) f[at + i] = text[i];
  };
  put(id, 2);
  put(id1, 12);
  put(id2, 22);
  // The flag is written after the texts, so byte 10 holds it whatever put wrote there.
  f[10] = bridged ? '1' : '0';
  f[32] = char(kEndMarker);
  return f;
}

// The three identifier reply codes share one kind. 0x0A has a kind even though replyLength gives
// it no frame length.
MessageKind messageKindOf(quint8 replyCode) {
  switch (replyCode) {
    case 0x0F:
    case 0x1F:
    case 0x2F:
      return kKindIdentifier;
    case 0xAA:
      return kKindSerial;
    case 0x0A:
      return kKindAttenuation;
    case 0x4A:
      return kKindStatusNotice;
    case 0x5A:
      return kKindTelemetry5A;
    case 0x6A:
      return kKindTelemetry6A;
    case 0x7A:
      return kKindStatusReport;
    case 0x8A:
      return kKindTelemetry8A;
    case 0x9A:
      return kKindTelemetry9A;
    case 0x4E:
      return kKindZone;
    default:
      return kKindNone;
  }
}

// The length counts the whole frame, including both markers. For example, 0x7A is 12 bytes: 2
// header bytes, 9 payload bytes and the end marker. A 0 result makes findFrame skip the code.
int replyLength(quint8 replyCode) {
  switch (replyCode) {
    case 0x0F:
    case 0x1F:
    case 0x2F:
      return 13;
    case 0xAA:
      return 19;
    case 0x4A:
      return 6;
    case 0x4E:
      return 7;
    case 0x5A:
    case 0x6A:
      return 20;
    case 0x7A:
      return 12;
    case 0x8A:
      return 18;
    case 0x9A:
      return 10;
    default:
      return 0;
  }
}

std::optional<MessageKind> expectedReplyKind(Command c) {
  switch (c) {
    case Command::RequestId1:
    case Command::RequestId2:
      return kKindIdentifier;
    case Command::RequestSerial:
      return kKindSerial;
    case Command::SetAttenuation:
    case Command::SetPower:
      // SetPower is answered with the same acknowledgement kind as SetAttenuation.
      return kKindAttenuation;
    case Command::RequestTelemetry5A:
      return kKindTelemetry5A;
    case Command::RequestTelemetry6A:
      return kKindTelemetry6A;
    case Command::RequestStatus:
      return kKindStatusReport;
    case Command::RequestTelemetry8A:
      return kKindTelemetry8A;
    case Command::RequestZone:
      return kKindZone;
    // The ID request, the writes and Disconnect leave the expectation as it was.
    case Command::RequestId:
    case Command::Disconnect:
    case Command::WriteIdentifiers:
    case Command::WriteZone:
      return std::nullopt;
  }
  return std::nullopt;
}

QByteArray buildReply(ReplyCode code, QByteArrayView payload) {
  QByteArray f;
  f.reserve(payload.size() + 3);
  f.append(char(kStartMarker));
  f.append(char(code));
  f.append(payload.data(), payload.size());
  f.append(char(kEndMarker));
  // The length check applies only to codes with a known length, and only in debug builds.
  Q_ASSERT(replyLength(quint8(code)) == 0 || f.size() == replyLength(quint8(code)));
  return f;
}

int findFrame(QByteArrayView data, quint8 code) {
  const int len = replyLength(code);
  if (len == 0) return -1;
  const auto* b = reinterpret_cast<const quint8*>(data.data());
  for (qsizetype i = 0; i + len <= data.size(); ++i) {
    // Only the start byte, the code and the end byte at offset len - 1 are checked; the payload is
    // not. The shortest known frame is 6 bytes, so b[i + 1] always stays within data.
    if (b[i] == kStartMarker && b[i + 1] == code && b[i + len - 1] == kEndMarker) return int(i);
  }
  return -1;
}

QByteArray discoveryProbe() { return QByteArrayLiteral("X"); }

QList<QByteArray> masterSetupDatagrams(const QString& localAddress, quint16 reportPort) {
  // The report port is sent as decimal text, so 25000 becomes "SDP25000". The address goes out as
  // Latin-1 bytes.
  return {QByteArrayLiteral("L"), "SDI" + localAddress.toLatin1(), "SDP" + QByteArray::number(reportPort),
          QByteArrayLiteral("E")};
}

QList<QByteArray> assignAddressDatagrams(const QString& macText, const QString& newAddress) {
  // The MAC text and the new address are joined by "//" after the leading "A", and the exchange is
  // wrapped in "L" … "E" like the master setup.
  return {QByteArrayLiteral("L"), "A" + macText.toLatin1() + "//" + newAddress.toLatin1(),
          QByteArrayLiteral("E")};
}

}  // namespace corvane::frames

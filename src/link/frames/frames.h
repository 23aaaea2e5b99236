// Byte-exact frames and text exchanges spoken with the amplifiers' network modules.
// Pure codec: no sockets, no state. Shared by Corvane, Corvane_Config and ampsim.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace corvane::frames {

// Ports of both sides.
inline constexpr quint16 kAmpCommandPort = 1001;
inline constexpr quint16 kAmpConfigPort = 65535;
inline constexpr quint16 kCommandSourcePort = 26000;
inline constexpr quint16 kScanPort = 24000;
inline constexpr quint16 kReplyPort = 25000;
inline constexpr quint16 kConfigToolPort = 2550;
inline constexpr const char* kBroadcastAddress = "255.255.255.255";

inline constexpr quint8 kStartMarker = 0xAD;
inline constexpr quint8 kEndMarker = 0xDA;
inline constexpr quint8 kTelemetryConstant = 100;
inline constexpr int kMaxDatagram = 1024;
inline constexpr int kIdentifierLength = 10;
inline constexpr int kSerialFieldLength = 16;

enum class Command : quint8 {
  SetAttenuation = 0x0B,
  Disconnect = 0x0C,
  WriteIdentifiers = 0x0E,
  RequestId = 0x0F,
  RequestId1 = 0x1F,
  RequestId2 = 0x2F,
  SetPower = 0x3B,
  WriteZone = 0x3E,
  RequestZone = 0x4E,
  RequestTelemetry5A = 0x5A,
  RequestTelemetry6A = 0x6A,
  RequestStatus = 0x7A,
  RequestTelemetry8A = 0x8A,
  RequestSerial = 0xAA,
};

enum class ReplyCode : quint8 {
  AttenuationAck = 0x0A,
  IdReply = 0x0F,
  Id1Reply = 0x1F,
  Id2Reply = 0x2F,
  StatusNotice = 0x4A,
  ZoneReply = 0x4E,
  Telemetry5A = 0x5A,
  Telemetry6A = 0x6A,
  StatusReport = 0x7A,
  Telemetry8A = 0x8A,
  Telemetry9A = 0x9A,
  SerialReply = 0xAA,
};

// What a reply is, or what the last request expects back.
enum MessageKind : int {
  kKindNone = 0,
  kKindDiscovery = 5000,
  kKindMasterSetup = 5001,
  kKindIdentifier = 5002,
  kKindSerial = 5003,
  kKindAttenuation = 5004,
  kKindStatusNotice = 5007,
  kKindTelemetry5A = 5008,
  kKindTelemetry6A = 5009,
  kKindStatusReport = 5010,
  kKindTelemetry8A = 5011,
  kKindTelemetry9A = 5012,
  kKindZone = 5013,
};

// Payload length of each command; -1 for an unknown code.
int commandPayloadLength(Command c);
// Frame for any command; the payload must have the command's length.
QByteArray buildCommand(Command c, QByteArrayView payload = {});
// Convenience builders for the commands with a payload.
QByteArray buildSetAttenuation(quint8 a, quint8 b);
QByteArray buildSetPower(bool on);
QByteArray buildWriteZone(quint8 zone, quint8 zoneAttenuation);
QByteArray buildTelemetryRequest(Command c);
// 33 bytes: texts blank-padded to 10 (longer texts cut), byte 10 the bridge flag.
QByteArray buildWriteIdentifiers(QByteArrayView id, QByteArrayView id1, QByteArrayView id2, bool bridged);

// The kind a reply code maps to (kKindNone for unknown codes).
MessageKind messageKindOf(quint8 replyCode);
// Whole-frame length of a reply code; 0 when it has none (unknown, AttenuationAck).
int replyLength(quint8 replyCode);
// Kind the answer to a command will have, if the command changes the expectation.
std::optional<MessageKind> expectedReplyKind(Command c);

// Reply frame of `code` around a payload of the right length (used by ampsim and tests).
QByteArray buildReply(ReplyCode code, QByteArrayView payload);

// First offset at which a whole frame of `code` stands in `data`, or -1.
int findFrame(QByteArrayView data, quint8 code);

// Text exchanges, one datagram per entry, in sending order.
QByteArray discoveryProbe();
QList<QByteArray> masterSetupDatagrams(const QString& localAddress, quint16 reportPort = kReplyPort);
QList<QByteArray> assignAddressDatagrams(const QString& macText, const QString& newAddress);

}  // namespace corvane::frames

// The simulated fleet: command dispatch, text exchanges, telemetry and faults.
#include "lib/sim_fleet.h"

#include "link/frames/frames.h"

#include <QHostAddress>

namespace ampsim {

using corvane::frames::Command;
using corvane::frames::ReplyCode;
namespace frames = corvane::frames;

namespace {

// Mixes the fleet seed with the amplifier number so each amplifier gets its own random stream that
// is the same on every run with the same seed; the constructor keeps only the low 32 bits.
quint64 splitSeed(quint64 seed, int number) { return seed * 0x9E3779B97F4A7C15ULL + quint64(number) * 7919U; }

constexpr quint16 kCommandPort = frames::kAmpCommandPort;
constexpr quint16 kConfigPort = frames::kAmpConfigPort;

// Cuts the text to width bytes and then pads it with spaces, so the result is always exactly width
// bytes long.
QByteArray padded(const QString& text, int width) {
  QByteArray b = text.toLatin1().left(width);
  return b.leftJustified(width, ' ');
}

// Builds the 10-byte stored identifier: eight name bytes, a '1' or '0' for bridged, and a trailing
// space. This matches the 10-byte slices that onWriteIdentifiers stores.
QByteArray storedId(const QString& name, bool bridged) {
  QByteArray id = padded(name, 8);
  id.append(bridged ? '1' : '0');
  id.append(' ');
  return id;
}

// Besides the true broadcast address, any IPv4 address whose last octet is 0xFF counts as a
// broadcast, whatever the netmask.
bool isBroadcast(const QString& address) {
  const QHostAddress h(address);
  return h.isBroadcast() ||
         (h.protocol() == QAbstractSocket::IPv4Protocol && (h.toIPv4Address() & 0xFF) == 0xFF);
}

// Accepts only a parsable IPv4 unicast address: broadcast, multicast and the all-zero address are
// refused.
bool isMasterAddress(const QString& address) {
  QHostAddress h;
  return h.setAddress(address) && h.protocol() == QAbstractSocket::IPv4Protocol && !h.isBroadcast() &&
         !h.isMulticast() && h.toIPv4Address() != 0;
}

// Bytes in front of a frame: either the frame's own marker and code followed by filler (the
// workstation classifies the datagram by its first two bytes and then searches for the frame)
// or bytes that cannot be taken for the start of any frame.
QByteArray garbage(int n, bool raw, quint8 code) {
  // With n of 0 the result is empty. With n of 1 it is only the start marker, because left(n) cuts
  // off the code byte.
  QByteArray g;
  if (!raw) {
    g.append(char(frames::kStartMarker)).append(char(code));
    g.append(QByteArray(qMax(0, n - 2), '\0'));
    return g.left(n);
  }
  for (int i = 0; i < n; ++i) {
    // The byte pattern wraps within eight bits. Any byte equal to a frame marker is replaced so
    // that the scanner can never lock onto it.
    quint8 b = quint8(0x11 * (i + 1));
    if (b == frames::kStartMarker || b == frames::kEndMarker) b = 0x3C;
    g.append(char(b));
  }
  return g;
}

}  // namespace

// Returns the name used as the key in commandsReceived. Unknown codes fall back to two hex digits,
// so 0x05 becomes "0x05".
QString commandName(quint8 code) {
  switch (code) {
    case 0x0B:
      return QStringLiteral("SetAttenuation");
    case 0x0C:
      return QStringLiteral("Disconnect");
    case 0x0E:
      return QStringLiteral("WriteIdentifiers");
    case 0x0F:
      return QStringLiteral("RequestId");
    case 0x1F:
      return QStringLiteral("RequestId1");
    case 0x2F:
      return QStringLiteral("RequestId2");
    case 0x3B:
      return QStringLiteral("SetPower");
    case 0x3E:
      return QStringLiteral("WriteZone");
    case 0x4E:
      return QStringLiteral("RequestZone");
    case 0x5A:
      return QStringLiteral("RequestTelemetry5A");
    case 0x6A:
      return QStringLiteral("RequestTelemetry6A");
    case 0x7A:
      return QStringLiteral("RequestStatus");
    case 0x8A:
      return QStringLiteral("RequestTelemetry8A");
    case 0xAA:
      return QStringLiteral("RequestSerial");
    default:
      return QStringLiteral("0x%1").arg(code, 2, 16, QLatin1Char('0'));
  }
}

QByteArray SimAmp::serialField() const {
  QByteArray f = composeSerialField(serialNumber, model, region);
  switch (faults.serial) {
    case SerialFault::None:
      break;
    case SerialFault::LetterX:
      f[0] = 'x';  // passes the receiver's character check but not the field check
      break;
    case SerialFault::Letter:
      f[5] = 'Q';  // fails the receiver's character check
      break;
  }
  return f;
}

// Amplifiers are numbered from 1 in configuration order. Number 0 is left free so that the find
// functions can return it for "not found".
Fleet::Fleet(const FleetConfig& config) : seed_(config.seed), disconnect_(config.disconnect) {
  amps_.reserve(config.amps.size());
  int number = 0;
  for (const AmpConfig& c : config.amps) {
    SimAmp a;
    a.number = ++number;
    a.address = c.address;
    a.mac = c.mac;
    a.model = c.model;
    a.region = c.region;
    a.serialNumber = c.serialNumber;
    a.id = storedId(c.id, c.bridged);
    a.id1 = padded(c.id1, frames::kIdentifierLength);
    a.id2 = padded(c.id2, frames::kIdentifierLength);
    a.zone = quint8(c.zone);
    a.zoneAttenuation = quint8(c.zoneAttenuation);
    a.power = c.power;
    // A mains voltage of zero or less in the configuration means the region's nominal value.
    a.mainsVolts = c.mainsVolts > 0 ? c.mainsVolts : nominalMains(c.region);
    a.channel = c.channel;
    a.rng.seed(std::uint32_t(splitSeed(seed_, a.number)));
    amps_.push_back(std::move(a));
  }

  handlers_[quint8(Command::SetAttenuation)] = &Fleet::onSetAttenuation;
  handlers_[quint8(Command::Disconnect)] = &Fleet::onDisconnect;
  handlers_[quint8(Command::WriteIdentifiers)] = &Fleet::onWriteIdentifiers;
  // All three identifier requests share one handler, which uses the code to pick the reply and to
  // apply the noId fault only to the plain RequestId.
  handlers_[quint8(Command::RequestId)] = &Fleet::onRequestIdentifier;
  handlers_[quint8(Command::RequestId1)] = &Fleet::onRequestIdentifier;
  handlers_[quint8(Command::RequestId2)] = &Fleet::onRequestIdentifier;
  handlers_[quint8(Command::SetPower)] = &Fleet::onSetPower;
  handlers_[quint8(Command::WriteZone)] = &Fleet::onWriteZone;
  // These requests share one handler, and replyFrame chooses the reply layout from the code.
  handlers_[quint8(Command::RequestZone)] = &Fleet::onRequestReply;
  handlers_[quint8(Command::RequestTelemetry5A)] = &Fleet::onRequestReply;
  handlers_[quint8(Command::RequestTelemetry6A)] = &Fleet::onRequestReply;
  handlers_[quint8(Command::RequestStatus)] = &Fleet::onRequestReply;
  handlers_[quint8(Command::RequestTelemetry8A)] = &Fleet::onRequestReply;
  handlers_[quint8(Command::RequestSerial)] = &Fleet::onRequestReply;
}

int Fleet::findByAddress(const QString& address) const {
  for (const SimAmp& a : amps_) {
    if (a.address == address) return a.number;
  }
  return 0;
}

int Fleet::findByMac(const QString& mac) const {
  for (const SimAmp& a : amps_) {
    if (a.mac == mac) return a.number;
  }
  return 0;
}

// Datagrams to any other local port are dropped. A datagram addressed to one amplifier's address
// reaches only that amplifier. A broadcast reaches every amplifier, but only on the config port,
// so a broadcast to the command port is ignored.
QList<Packet> Fleet::receive(const Packet& in, qint64 nowMs) {
  QList<Packet> out;
  if (in.localPort != kCommandPort && in.localPort != kConfigPort) return out;
  const auto take = [&](SimAmp& a) {
    // A silent amplifier, or one that loses the datagram to incoming loss, does not count it as
    // received.
    if (a.faults.silent || chance(a, a.faults.lossInPercent)) return;
    ++a.datagramsIn;
    if (in.localPort == kCommandPort) {
      handleCommandPort(a, in, nowMs, out);
    } else {
      handleConfigPort(a, in, out);
    }
  };
  if (const int n = findByAddress(in.localAddress)) {
    take(amp(n));
  } else if (in.localPort == kConfigPort && isBroadcast(in.localAddress)) {
    // Every module on the segment hears a broadcast; a move inside the loop must not
    // disturb the walk, so walk by index.
    for (std::size_t i = 0; i < amps_.size(); ++i) take(amps_[i]);
  }
  return out;
}

// Scans for frames of the form marker, code, payload, end marker, which take len plus 3 bytes. If
// the check fails at a position, the scan moves on one byte, so leading filler and broken frames
// are skipped. For example, a 2-byte payload at index 0 needs its end marker at index 4, and the
// scan then resumes at index 5.
void Fleet::handleCommandPort(SimAmp& a, const Packet& in, qint64 now, QList<Packet>& out) {
  const QByteArray& d = in.data;
  const auto* b = reinterpret_cast<const quint8*>(d.constData());
  qsizetype i = 0;
  while (i + 3 <= d.size()) {
    if (b[i] == frames::kStartMarker) {
      const quint8 code = b[i + 1];
      const int len = frames::commandPayloadLength(Command(code));
      const Handler h = handlers_.at(code);
      // A frame is taken only if the code has a handler, the payload length is known, the whole
      // frame fits in the datagram and the end marker sits exactly where that length puts it.
      if (h != nullptr && len >= 0 && i + len + 3 <= d.size() && b[i + len + 2] == frames::kEndMarker) {
        a.commandsReceived[commandName(code)] += 1;
        (this->*h)(a, code, QByteArrayView(d).sliced(i + 2, len), now, out);
        i += len + 3;
        continue;
      }
    }
    ++i;
  }
}

// "X" is always answered, without a session. "L" starts a fresh session. Every other command is
// ignored until "L" has been received, and "E" ends the session.
void Fleet::handleConfigPort(SimAmp& a, const Packet& in, QList<Packet>& out) {
  const QString text = QString::fromLatin1(in.data);
  TextSession& s = a.session;
  if (text == QLatin1String("X")) {
    const QByteArray answer = "D" + a.mac.toLatin1() + "/NETMOD 1.4 " + QByteArray::number(a.model);
    sendText(a, in.peerAddress, in.peerPort, answer, out);
  } else if (text == QLatin1String("L")) {
    s = TextSession{};
    s.open = true;
  } else if (!s.open) {
    return;
  } else if (text.startsWith(QLatin1String("SDI"))) {
    const QString addr = text.mid(3).trimmed();
    // An invalid master address is dropped silently, and any earlier valid value is kept.
    if (isMasterAddress(addr)) s.masterAddress = QHostAddress(addr).toString();
  } else if (text.startsWith(QLatin1String("SDP"))) {
    bool ok = false;
    const int port = text.mid(3).trimmed().toInt(&ok);
    if (ok && port > 0 && port <= 65535) s.masterPort = port;
  } else if (text.startsWith(QLatin1Char('A')) && text.contains(QLatin1String("//"))) {
    const int sep = int(text.indexOf(QLatin1String("//")));
    // Expects "A", then a MAC, "//" and the new address. The assignment is stored only when the
    // MAC is this amplifier's own.
    if (text.mid(1, sep - 1).trimmed() == a.mac) s.assignAddress = text.mid(sep + 2).trimmed();
  } else if (text == QLatin1String("E")) {
    // Takes a copy and clears the session first, so a later "E" without a new "L" does nothing.
    const TextSession done = s;
    s = TextSession{};
    if (!done.masterAddress.isEmpty()) {
      a.master = done.masterAddress;
      // A session with no SDP port falls back to the standard reply port.
      a.masterPort = quint16(done.masterPort > 0 ? done.masterPort : frames::kReplyPort);
      a.reporting = true;
      // ACK is sent only when a master address was set. It goes out before the address move below,
      // so it carries the old source address.
      sendText(a, in.peerAddress, in.peerPort, QByteArrayLiteral("ACK"), out);
    }
    // The move can fail, for example when the address is taken or unusable, and then the amplifier
    // keeps its old address.
    if (!done.assignAddress.isEmpty()) moveAmp(a.number, done.assignAddress);
  }
}

void Fleet::onSetAttenuation(SimAmp& a, quint8, QByteArrayView p, qint64, QList<Packet>& out) {
  a.attA = quint8(p[0]);
  a.attB = quint8(p[1]);
  sendFrame(a, frames::buildReply(ReplyCode::AttenuationAck, {}), out);
}

void Fleet::onDisconnect(SimAmp& a, quint8, QByteArrayView, qint64, QList<Packet>&) {
  a.reporting = false;
  // In StopsReports mode the master is kept, so direct requests are still answered and only alarm
  // notices stop. Otherwise clearing the master silences every reply until a new "E" session sets
  // one.
  if (disconnect_ == DisconnectReading::StopsReports) return;
  a.master.clear();
  a.masterPort = 0;
}

void Fleet::onWriteIdentifiers(SimAmp& a, quint8, QByteArrayView p, qint64, QList<Packet>&) {
  a.id = p.sliced(0, 10).toByteArray();
  a.id1 = p.sliced(10, 10).toByteArray();
  a.id2 = p.sliced(20, 10).toByteArray();
}

void Fleet::onRequestIdentifier(SimAmp& a, quint8 code, QByteArrayView, qint64 now, QList<Packet>& out) {
  if (code == quint8(Command::RequestId) && a.faults.noId) return;
  sendFrame(a, replyFrame(a, code, now), out);
}

void Fleet::onSetPower(SimAmp& a, quint8, QByteArrayView p, qint64, QList<Packet>&) {
  const quint8 v = quint8(p[0]);
  // Values above 1 are ignored. A remote power command also clears the front-panel power flag.
  if (v > 1) return;
  a.power = v == 1;
  a.poweredFromPanel = false;
}

void Fleet::onWriteZone(SimAmp& a, quint8, QByteArrayView p, qint64, QList<Packet>&) {
  a.zone = quint8(p[0]);
  a.zoneAttenuation = quint8(p[1]);
}

void Fleet::onRequestReply(SimAmp& a, quint8 code, QByteArrayView, qint64 now, QList<Packet>& out) {
  if (code == quint8(Command::RequestSerial) && a.faults.noSerial) return;
  sendFrame(a, replyFrame(a, code, now), out);
}

ChannelReading Fleet::reading(const SimAmp& a, int channel, qint64 nowMs) const {
  const ChannelSetup& s = a.channel.at(std::size_t(channel));
  ChannelInputs in;
  in.model = a.model;
  in.powered = a.power;
  // Channel 0 is the A side and uses attA; channel 1 uses attB.
  in.attenuation = channel == 0 ? a.attA : a.attB;
  in.railVolts = railVolts(a.model, a.region, a.mainsVolts);
  // The programme level is the configured level plus a variation derived from the seed, the
  // amplifier, the channel and the time, so replays with the same seed give the same readings.
  in.programmeDbu = s.levelDbu + programmeVariation(seed_, a.number, channel, nowMs, s.variationDb);
  return readChannel(s, a.thermal.at(std::size_t(channel)), in);
}

quint8 Fleet::supplyByte(const SimAmp& a) const {
  return clampByte(railVolts(a.model, a.region, a.mainsVolts) / modelRow(a.model).supplyFactor);
}

// Builds the 5-byte block that ends every telemetry reply: the status bits, the extended bits,
// both attenuations and the power flag.
QByteArray Fleet::statusBlock(const SimAmp& a, const ChannelReading& ra, const ChannelReading& rb) const {
  quint8 status = 0;
  if (ra.active) status |= 0x01;
  if (!a.power) status |= 0x02;
  if (ra.tempAlarm) status |= 0x04;
  if (ra.fault) status |= 0x08;
  if (ra.clip) status |= 0x10;
  if (rb.tempAlarm) status |= 0x20;
  if (rb.fault) status |= 0x40;
  if (rb.clip) status |= 0x80;
  quint8 ext = 0;
  if (ra.measurable) ext |= 0x02;
  if (rb.measurable) ext |= 0x08;
  if (rb.active) ext |= 0x80;
  QByteArray sb;
  sb.append(char(status));
  sb.append(char(ext));
  sb.append(char(a.attA));
  sb.append(char(a.attB));
  sb.append(char(a.power ? 1 : 0));
  return sb;
}

QByteArray Fleet::replyFrame(const SimAmp& a, quint8 code, qint64 nowMs) const {
  const auto bytes = [](std::initializer_list<quint8> l) {
    QByteArray b;
    for (quint8 v : l) b.append(char(v));
    return b;
  };
  // Identifier, serial and zone replies need no channel readings, so they return before the
  // readings are computed.
  switch (code) {
    case quint8(Command::RequestId):
      return frames::buildReply(ReplyCode::IdReply, a.id);
    case quint8(Command::RequestId1):
      return frames::buildReply(ReplyCode::Id1Reply, a.id1);
    case quint8(Command::RequestId2):
      return frames::buildReply(ReplyCode::Id2Reply, a.id2);
    case quint8(Command::RequestSerial):
      return frames::buildReply(ReplyCode::SerialReply, a.serialField());
    case quint8(Command::RequestZone):
      // The zone reply pads the two zone bytes with two zero bytes.
      return frames::buildReply(ReplyCode::ZoneReply, bytes({a.zone, a.zoneAttenuation, 0, 0}));
    default:
      break;
  }
  const ChannelReading ra = reading(a, 0, nowMs);
  const ChannelReading rb = reading(a, 1, nowMs);
  const QByteArray sb = statusBlock(a, ra, rb);
  const quint8 supply = supplyByte(a);
  // In every telemetry layout the B channel's values come before the A channel's, and the status
  // block is appended last.
  switch (code) {
    case quint8(Command::RequestTelemetry5A):
      return frames::buildReply(ReplyCode::Telemetry5A,
                                bytes({supply, rb.voltage, rb.current, ra.input, rb.reference, rb.post,
                                       supply, ra.voltage, ra.current, rb.input, ra.reference, ra.post}) +
                                    sb);
    case quint8(Command::RequestTelemetry6A):
      return frames::buildReply(
          ReplyCode::Telemetry6A,
          bytes({rb.voltage, rb.current, ra.input, rb.reference, rb.post, rb.temperature, ra.voltage,
                 ra.current, rb.input, ra.reference, ra.post, ra.temperature}) +
              sb);
    case quint8(Command::RequestStatus):
      return frames::buildReply(ReplyCode::StatusReport,
                                bytes({rb.voltage, rb.current, ra.voltage, ra.current}) + sb);
    case quint8(Command::RequestTelemetry8A):
      return frames::buildReply(ReplyCode::Telemetry8A,
                                bytes({rb.voltage, rb.current, ra.input, rb.reference, rb.post, ra.voltage,
                                       ra.current, rb.input, ra.reference, ra.post}) +
                                    sb);
    default:
      // An unknown code gives an empty frame, which sendFrame drops.
      return {};
  }
}

void Fleet::sendFrame(SimAmp& a, const QByteArray& frame, QList<Packet>& out) {
  // Nothing is sent without a master address.
  if (a.master.isEmpty() || frame.isEmpty()) return;
  // Uses the reply code at frame[1] so that the prefix can imitate the start of the same frame.
  // The prefix is attached only to the first part.
  const QByteArray prefix = garbage(a.faults.garbageBytes, a.faults.garbageRaw, quint8(frame[1]));
  QList<QByteArray> parts;
  const int length = frame.size();
  int k = a.faults.splitAt;
  // A negative splitAt picks a random split point from 1 to length minus 1. For example, a 10-byte
  // frame gives rng % 9 plus 1, which is 1 to 9. Drawing the random number uses up one value from
  // the amplifier's stream even when the frame is not split.
  if (k < 0) k = length > 1 ? 1 + int(a.rng() % quint32(length - 1)) : 0;
  // A split is made only when the split point falls inside the frame and the reply code has a
  // known length.
  if (k > 0 && k < length && frames::replyLength(quint8(frame[1])) > 0) {
    parts = {prefix + frame.left(k), frame.mid(k)};
  } else {
    parts = {prefix + frame};
  }
  const int copies = a.faults.duplicate ? 2 : 1;
  // With duplicate set, the whole sequence is sent twice in order: first part, second part, first
  // part, second part.
  for (int c = 0; c < copies; ++c) {
    for (const QByteArray& part : parts) {
      emitPacket(a, Packet{a.address, kCommandPort, a.master, a.masterPort, part}, out);
    }
  }
}

void Fleet::sendText(SimAmp& a, const QString& to, quint16 port, const QByteArray& text, QList<Packet>& out) {
  const int copies = a.faults.duplicate ? 2 : 1;
  for (int c = 0; c < copies; ++c) emitPacket(a, Packet{a.address, kConfigPort, to, port, text}, out);
}

// Outgoing loss is decided separately for each part and for each copy.
void Fleet::emitPacket(SimAmp& a, Packet p, QList<Packet>& out) {
  if (a.faults.silent || chance(a, a.faults.lossOutPercent)) return;
  ++a.datagramsOut;
  out.append(std::move(p));
}

// Draws from the amplifier's random stream only for percentages strictly between 0 and 100. At 0
// and at 100 the stream is left untouched, which keeps the random sequence unchanged.
bool Fleet::chance(SimAmp& a, int percent) {
  if (percent <= 0) return false;
  if (percent >= 100) return true;
  return int(a.rng() % 100U) < percent;
}

quint8 Fleet::alarmBits(const SimAmp& a, qint64 now) const {
  const QByteArray sb = statusBlock(a, reading(a, 0, now), reading(a, 1, now));
  // The mask drops the A-active bit and the power-off bit, so power changes and activity never
  // raise a notice.
  return quint8(sb[0]) & 0xFC;
}

void Fleet::noteAlarms(SimAmp& a, qint64 now, QList<Packet>& out) {
  const quint8 bits = alarmBits(a, now);
  // A negative lastAlarmBits means there is no baseline yet, so the first call only records one. A
  // notice is sent only while the amplifier is reporting.
  if (a.lastAlarmBits >= 0 && bits != a.lastAlarmBits && a.reporting) {
    QByteArray payload(3, '\0');
    payload[0] = char(bits);
    sendFrame(a, frames::buildReply(ReplyCode::StatusNotice, payload), out);
  }
  a.lastAlarmBits = bits;
}

QList<Packet> Fleet::advance(qint64 nowMs) {
  QList<Packet> out;
  // The first call advances the thermal model by zero time. After that, the step is the number of
  // milliseconds since the previous call.
  const double dt = lastAdvance_ < 0 ? 0.0 : double(nowMs - lastAdvance_);
  lastAdvance_ = nowMs;
  for (SimAmp& a : amps_) {
    for (int ch = 0; ch < 2; ++ch) {
      const ChannelReading r = reading(a, ch, nowMs);
      advanceThermal(a.thermal.at(std::size_t(ch)), a.model, r.outputWatts, dt);
    }
    noteAlarms(a, nowMs, out);
  }
  return out;
}

bool Fleet::moveAmp(int number, const QString& newAddress) {
  // Rejects an invalid number or an unusable address. Moving to the amplifier's own current
  // address succeeds without firing onAddressChanged. An address held by another amplifier fails.
  if (number < 1 || number > count() || !isUsableAddress(newAddress)) return false;
  SimAmp& a = amp(number);
  if (a.address == newAddress) return true;
  if (findByAddress(newAddress) != 0) return false;
  const QString old = a.address;
  a.address = newAddress;
  if (onAddressChanged) onAddressChanged(number, old, newAddress);
  return true;
}

void Fleet::panelPower(int number, bool on) {
  SimAmp& a = amp(number);
  // Turning power on at the panel sets poweredFromPanel; turning it off clears the flag.
  a.power = on;
  a.poweredFromPanel = on;
}

void Fleet::panelAttenuation(int number, quint8 a, quint8 b) {
  amp(number).attA = a;
  amp(number).attB = b;
}

}  // namespace ampsim

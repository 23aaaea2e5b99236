// Senders and listening endpoints of Corvane.
#include "link/link.h"

#include <QHostAddress>

namespace corvane {

using namespace frames;

namespace {

bool isIPv4(const QString& address) {
  return QHostAddress(address).protocol() == QAbstractSocket::IPv4Protocol;
}

}  // namespace

// The address a position's commands go to; empty for a position without one (a scene's refused
// address, reported when the file was read). Such a position is never contacted: its sends could
// only fail, show a false port message, and the once-only flag would then hide every real send
// failure for the rest of the run.
QString Link::commandAddress(int position) const {
  const QString address = AmpRegistry::validPosition(position) ? reg_.amp(position).ipAddress : QString();
  return address.trimmed().isEmpty() ? QString() : address;
}

void Link::sendCommand(int position, Command c, QByteArrayView payload) {
  const QString address = commandAddress(position);
  if (address.isEmpty()) return;
  sendFrame(address, c, payload);
}

void Link::sendCommandRepeated(int position, Command c, QByteArrayView payload, int times) {
  const QString address = commandAddress(position);
  if (times <= 0 || address.isEmpty()) return;
  if (const auto kind = expectedReplyKind(c)) reg_.lastRequestKind = *kind;
  udp_.close(Endpoint::Loose);
  if (repeated_.frames.isEmpty() || repeated_.command != c || repeated_.payload != payload ||
      repeated_.frames.size() != times) {
    repeated_ = {c, payload.toByteArray(), QList<QByteArray>(times, buildCommand(c, payload))};
  }
  // A shared copy: a send that reaches back here with another request leaves this one intact.
  const QList<QByteArray> frames = repeated_.frames;
  transmit(kCommandSourcePort, address, kAmpCommandPort, frames);
}

void Link::sendIdentifiers(int position, int times) {
  if (!AmpRegistry::validPosition(position)) return;
  const AmpRecord& a = reg_.amp(position);
  const QByteArray frame =
      buildWriteIdentifiers(a.id.toLatin1(), a.id1.toLatin1(), a.id2.toLatin1(), a.control.bridged);
  const QByteArray payload = frame.mid(2, frame.size() - 3);
  for (int i = 0; i < times; ++i) sendCommand(position, Command::WriteIdentifiers, payload);
}

void Link::sendZone(int position, int zone, int zoneAttCode, int times) {
  const QByteArray payload = buildWriteZone(quint8(zone), quint8(zoneAttCode)).mid(2, 4);
  for (int i = 0; i < times; ++i) sendCommand(position, Command::WriteZone, payload);
}

void Link::sendCommandTo(const QString& address, Command c, QByteArrayView payload) {
  sendFrame(address, c, payload);
}

void Link::sendFrame(const QString& address, Command c, QByteArrayView payload) {
  if (const auto kind = expectedReplyKind(c)) reg_.lastRequestKind = *kind;
  udp_.close(Endpoint::Loose);
  transmit(kCommandSourcePort, address, kAmpCommandPort, {buildCommand(c, payload)});
}

void Link::sendMasterSetup(int position) {
  reg_.addressedPosition = position;
  sendMasterSetupImpl(AmpRegistry::validPosition(position) ? reg_.amp(position).ipAddress : QString());
}

void Link::sendMasterSetupTo(const QString& address) { sendMasterSetupImpl(address); }

void Link::sendMasterSetupImpl(const QString& address) {
  // Without a workstation address the amplifier would be told to report to nowhere, and
  // without its own address the exchange has no destination: nothing leaves. An amplifier
  // with no address at all (a scene's refused one, reported when the file was read) is
  // skipped without a second message.
  if (isIPv4(reg_.localAddress) && address.trimmed().isEmpty()) return;
  if (!isIPv4(reg_.localAddress) || !isIPv4(address)) {
    if (!reg_.linkFailures.masterShown) {
      reg_.linkFailures.masterShown = true;
      prompts_.showMessage(QStringLiteral("Is not possible to open UDP port"));
    }
    return;
  }
  reg_.lastRequestKind = kKindMasterSetup;
  udp_.close(Endpoint::Loose);
  udp_.close(Endpoint::Reply);
  udp_.close(Endpoint::Scan);
  transmit(kScanPort, address, kAmpConfigPort, masterSetupDatagrams(reg_.localAddress, kReplyPort));
  openScanEndpoint();
}

void Link::sendDiscoveryProbe() {
  reg_.lastRequestKind = kKindDiscovery;
  closeAll();
  transmit(kScanPort, QString::fromLatin1(kBroadcastAddress), kAmpConfigPort, {discoveryProbe()});
  openScanEndpoint();
}

void Link::transmit(quint16 localPort, const QString& dest, quint16 destPort,
                    const QList<QByteArray>& datagrams) {
  // A failed send never stops the caller: the sequence goes on as if it had left.
  switch (udp_.send(localPort, dest, destPort, datagrams)) {
    case SendStatus::Ok:
      datagramsOut_ += quint64(datagrams.size());
      return;
    case SendStatus::OpenFailed:
      ++sendFailures_;
      // One message per failure: the open message says it all.
      reportOpenFailure(localPort);
      return;
    case SendStatus::SendFailed:
      ++sendFailures_;
      if (!reg_.linkFailures.sendShown) {
        reg_.linkFailures.sendShown = true;
        prompts_.showMessage(QStringLiteral("Unable to use UDP port no. %1").arg(localPort));
      }
      return;
  }
}

void Link::reportOpenFailure(quint16 port) {
  if (reg_.linkFailures.openShown) return;
  reg_.linkFailures.openShown = true;
  prompts_.showMessage(QStringLiteral("Unable to open UDP port no. %1").arg(port));
}

void Link::openListening(Endpoint e, quint16 port) {
  if (!udp_.open(e, port)) reportOpenFailure(port);
}

void Link::openReplyEndpoint() {
  if (udp_.isOpen(Endpoint::Reply)) return;
  udp_.close(Endpoint::Loose);
  openListening(Endpoint::Reply, kReplyPort);
}

void Link::openScanEndpoint() {
  if (udp_.isOpen(Endpoint::Scan)) return;
  openListening(Endpoint::Scan, kScanPort);
}

void Link::openLooseEndpoint() {
  udp_.close(Endpoint::Reply);
  udp_.close(Endpoint::Loose);
  openListening(Endpoint::Loose, kReplyPort);
}

void Link::closeAll() {
  udp_.close(Endpoint::Loose);
  udp_.close(Endpoint::Reply);
  udp_.close(Endpoint::Scan);
}

}  // namespace corvane

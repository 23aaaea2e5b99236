// UdpLink that records every datagram and endpoint change.
#include "support/fake_link.h"

namespace corvane::test {

// Gives the endpoint words used in the ops log. The return after the switch is only reached for a
// value that is none of the three enumerators.
QString endpointName(Endpoint e) {
  switch (e) {
    case Endpoint::Reply:
      return QStringLiteral("reply");
    case Endpoint::Scan:
      return QStringLiteral("scan");
    case Endpoint::Loose:
      return QStringLiteral("loose");
  }
  return {};
}

// The send is logged in ops before the failure checks, so a failed send still appears there but
// adds nothing to sent. A port that is in both fail sets reports OpenFailed. With neither
// recording nor onSend, no entries are built at all. Each datagram gets its own entry, stamped
// from clock, or 0 when no clock is set.
SendStatus FakeUdpLink::send(quint16 localPort, const QString& dest, quint16 destPort,
                             const QList<QByteArray>& datagrams) {
  if (recording) ops.append(QStringLiteral("send %1 -> %2:%3").arg(localPort).arg(dest).arg(destPort));
  if (failOpenPorts.contains(localPort)) return SendStatus::OpenFailed;
  if (failSendPorts.contains(localPort)) return SendStatus::SendFailed;
  if (!recording && !onSend) return SendStatus::Ok;
  for (const auto& d : datagrams) {
    SentDatagram s{localPort, dest, destPort, d, clock ? clock() : 0};
    if (recording) sent.push_back(s);
    if (onSend) onSend(s);
  }
  return SendStatus::Ok;
}

// An endpoint that is already open returns true without comparing ports. A port already held by
// another endpoint is refused.
bool FakeUdpLink::open(Endpoint e, quint16 port) {
  if (isOpen(e)) return true;
  // Reply and loose share port 25000: a second bind of a port fails, as with real sockets.
  for (quint16 p : ports_) {
    if (p == port) return false;
  }
  if (failOpenPorts.contains(port)) return false;
  // Only a successful open stores the port and is logged; a refused one leaves no trace in ops.
  ports_.at(std::size_t(e)) = port;
  if (recording) ops.append(QStringLiteral("open %1 %2").arg(endpointName(e)).arg(port));
  return true;
}

void FakeUdpLink::close(Endpoint e) {
  // Closing an endpoint that is not open does nothing and is not logged.
  if (!isOpen(e)) return;
  ports_.at(std::size_t(e)) = 0;
  if (recording) ops.append(QStringLiteral("close %1").arg(endpointName(e)));
}

bool FakeUdpLink::inject(Endpoint e, const QString& source, const QByteArray& data, quint16 sourcePort) {
  if (!isOpen(e)) return false;
  // Only the first 1024 bytes of data are passed on.
  deliver(e, Datagram{source, sourcePort, data.left(1024)});
  return true;
}

std::vector<SentDatagram> FakeUdpLink::sentTo(const QString& dest) const {
  std::vector<SentDatagram> out;
  for (const auto& s : sent) {
    if (dest.isEmpty() || s.dest == dest) out.push_back(s);
  }
  return out;
}

int FakeUdpLink::countSent(const QString& dest, const QByteArray& data) const {
  int n = 0;
  // Counts only exact matches of both destination and payload. Port and time are ignored.
  for (const auto& s : sent) n += (s.dest == dest && s.data == data) ? 1 : 0;
  return n;
}

// Each sent datagram takes the first unmatched expected entry equal to it. For example, with
// expected {A} and A sent twice, the second A is extra. Expected entries that were never sent are
// not reported.
QStringList FakeUdpLink::sentBesides(const std::vector<std::pair<QString, QByteArray>>& expected) const {
  std::vector<bool> matched(expected.size(), false);
  QStringList extra;
  for (const auto& s : sent) {
    bool found = false;
    for (std::size_t i = 0; i < expected.size() && !found; ++i) {
      if (!matched[i] && expected[i].first == s.dest && expected[i].second == s.data)
        matched[i] = found = true;
    }
    if (!found) extra << s.dest + QLatin1Char(' ') + QString::fromLatin1(s.data.toHex(' ').toUpper());
  }
  return extra;
}

}  // namespace corvane::test

// UdpLink on QUdpSocket.
#include "link/qt_udp_link.h"

#include "link/frames/frames.h"

#include <QNetworkDatagram>
#include <QNetworkProxy>

namespace corvane {

QtUdpLink::QtUdpLink(const QHostAddress& bindAddress) : bindAddress_(bindAddress) {}

QtUdpLink::~QtUdpLink() {
  for (auto& l : listeners_) delete l.data();
}

SendStatus QtUdpLink::send(quint16 localPort, const QString& dest, quint16 destPort,
                           const QList<QByteArray>& datagrams) {
  QUdpSocket s;
  // The amplifiers sit on the local segment: no proxy, and no proxy lookup for every send
  // (the system lookup costs far more than the send itself).
  s.setProxy(QNetworkProxy::NoProxy);
  // No address sharing: a port held by another program is a visible failure, not a
  // silent split of its traffic.
  if (!s.bind(bindAddress_, localPort, QAbstractSocket::DontShareAddress)) {
    return SendStatus::OpenFailed;
  }
  const QHostAddress to(dest);
  SendStatus status = SendStatus::Ok;
  for (const auto& d : datagrams) {
    if (to.isNull() || s.writeDatagram(d, to, destPort) != d.size()) status = SendStatus::SendFailed;
  }
  s.close();
  return status;
}

bool QtUdpLink::open(Endpoint e, quint16 port) {
  auto& slot = listeners_.at(std::size_t(e));
  if (slot) return true;
  auto* s = new QUdpSocket();
  s->setProxy(QNetworkProxy::NoProxy);
  if (!s->bind(bindAddress_, port, QAbstractSocket::DontShareAddress)) {
    delete s;
    return false;
  }
  QObject::connect(s, &QUdpSocket::readyRead, s, [this, e, s] { readPending(e, s); });
  slot = s;
  return true;
}

void QtUdpLink::close(Endpoint e) {
  auto& slot = listeners_.at(std::size_t(e));
  if (!slot) return;
  QUdpSocket* s = slot.data();
  slot = nullptr;
  s->disconnect();
  s->close();
  // A handler may close the endpoint whose datagram it is handling.
  s->deleteLater();
}

bool QtUdpLink::isOpen(Endpoint e) const { return !listeners_.at(std::size_t(e)).isNull(); }

void QtUdpLink::readPending(Endpoint e, QUdpSocket* s) {
  // Stop as soon as a handler has closed or replaced this endpoint.
  while (listeners_.at(std::size_t(e)) == s && s->hasPendingDatagrams()) {
    const QNetworkDatagram nd = s->receiveDatagram(frames::kMaxDatagram);
    if (!nd.isValid()) continue;
    Datagram d;
    d.source = QHostAddress(nd.senderAddress().toIPv4Address()).toString();
    d.sourcePort = quint16(nd.senderPort());
    d.data = nd.data();
    deliver(e, d);
  }
}

}  // namespace corvane

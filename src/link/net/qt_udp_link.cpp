// UdpLink on QUdpSocket.
#include "link/net/qt_udp_link.h"

#include "link/frames/frames.h"
#include "link/frames/ipv4.h"

#include <QNetworkDatagram>
#include <QNetworkProxy>

namespace corvane {

QtUdpLink::QtUdpLink(const QHostAddress& bindAddress) : bindAddress_(bindAddress) {}

QtUdpLink::~QtUdpLink() {
  for (auto& l : listeners_) delete l.data();
}

namespace {

std::unique_ptr<QUdpSocket> boundSocket(const QHostAddress& address, quint16 port) {
  auto s = std::make_unique<QUdpSocket>();
  // The amplifiers sit on the local segment: no proxy, and no proxy lookup for every send
  // (the system lookup costs far more than the send itself).
  s->setProxy(QNetworkProxy::NoProxy);
  // No address sharing: a port held by another program is a visible failure, not a
  // silent split of its traffic.
  if (!s->bind(address, port, QAbstractSocket::DontShareAddress)) return nullptr;
  return s;
}

}  // namespace

SendStatus QtUdpLink::send(quint16 localPort, const QString& dest, quint16 destPort,
                           const QList<QByteArray>& datagrams) {
  // Commands leave from a port nothing listens on, so its socket stays bound: opening and
  // closing a socket per command was most of the cost of polling a large fleet. The text
  // exchanges share their port with the scan endpoint: their socket is kept bound until that
  // endpoint opens and becomes it, so an answer arriving right after the send is not lost in
  // a moment when nothing holds the port.
  // The address tool's claims and assignments leave from a send-only port of their own too.
  QUdpSocket* s = nullptr;
  if (localPort == frames::kCommandSourcePort || localPort == frames::kConfigToolPort) {
    std::unique_ptr<QUdpSocket>& sender = senders_[localPort];
    if (!sender) {
      sender = boundSocket(bindAddress_, localPort);
      if (!sender) return SendStatus::OpenFailed;
      // Nothing is expected here; drop whatever arrives so it cannot pile up.
      QUdpSocket* cs = sender.get();
      QObject::connect(cs, &QUdpSocket::readyRead, cs, [cs] {
        while (cs->hasPendingDatagrams()) cs->receiveDatagram(1);
      });
    }
    s = sender.get();
  } else {
    if (!lingering_ || lingering_->localPort() != localPort) {
      lingering_ = boundSocket(bindAddress_, localPort);
      if (!lingering_) return SendStatus::OpenFailed;
    }
    s = lingering_.get();
  }
  // Read as decimal here too: the socket library would take "010.077.001.001" as octal.
  const auto parsed = parseDottedQuad(dest);
  const QHostAddress to = parsed ? QHostAddress(*parsed) : QHostAddress();
  SendStatus status = SendStatus::Ok;
  for (const auto& d : datagrams) {
    if (to.isNull() || s->writeDatagram(d, to, destPort) != d.size()) status = SendStatus::SendFailed;
  }
  return status;
}

bool QtUdpLink::open(Endpoint e, quint16 port) {
  auto& slot = listeners_.at(std::size_t(e));
  if (slot) return true;
  QUdpSocket* s = nullptr;
  if (lingering_ && lingering_->localPort() == port) {
    s = lingering_.release();
  } else {
    lingering_.reset();
    s = boundSocket(bindAddress_, port).release();
  }
  if (s == nullptr) return false;
  // Bursts of a whole fleet's replies must not overflow the kernel's default buffer. The
  // kernel may grant less (net.core.rmem_max); what it grants is what there is.
  s->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kReceiveBufferBytes);
  QObject::connect(s, &QUdpSocket::readyRead, s, [this, e, s] { readPending(e, s); });
  slot = s;
  // Answers that came in while the socket was still the sender's are read now.
  if (s->hasPendingDatagrams()) {
    QMetaObject::invokeMethod(
        s, [this, e, s] { readPending(e, s); }, Qt::QueuedConnection);
  }
  return true;
}

// The socket's read notification can be lost: it signals readyRead once for all that waits,
// never from inside its own readyRead (a handler's modal box), and a start-up left port 25000
// full and unread with its notification off while the loop sat idle. A drain needs no signal.
void QtUdpLink::drainPending() {
  for (std::size_t i = 0; i < listeners_.size(); ++i) {
    QUdpSocket* s = listeners_.at(i).data();
    if (s != nullptr && s->hasPendingDatagrams()) readPending(Endpoint(i), s);
  }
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
  // Every waiting datagram, as the socket signals only once for all of them; stop as soon as a
  // handler has closed or replaced this endpoint.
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

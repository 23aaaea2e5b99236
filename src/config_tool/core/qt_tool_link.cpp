// ToolLink on QUdpSocket.
#include "config_tool/core/qt_tool_link.h"

#include "link/frames/frames.h"

#include <QNetworkDatagram>
#include <QNetworkProxy>

namespace corvane::config {

QtToolLink::QtToolLink(const QHostAddress& bindAddress) : bindAddress_(bindAddress) {}

QtToolLink::~QtToolLink() {
  for (auto& s : sockets_) s->disconnect();
}

QUdpSocket* QtToolLink::socketFor(quint16 port) {
  if (auto it = sockets_.find(port); it != sockets_.end()) return it->get();
  auto s = std::make_shared<QUdpSocket>();
  // The amplifiers sit on the local segment: no proxy lookup.
  s->setProxy(QNetworkProxy::NoProxy);
  // A port held by another program is a visible failure, not a silent split of its traffic.
  if (!s->bind(bindAddress_, port, QAbstractSocket::DontShareAddress)) return nullptr;
  QUdpSocket* raw = s.get();
  QObject::connect(raw, &QUdpSocket::readyRead, raw, [this, port, raw] { readPending(port, raw); });
  sockets_.insert(port, s);
  return raw;
}

ToolSendStatus QtToolLink::send(quint16 localPort, const QString& dest, quint16 destPort,
                                const QList<QByteArray>& datagrams) {
  QUdpSocket* s = socketFor(localPort);
  if (s == nullptr) return ToolSendStatus::OpenFailed;
  const QHostAddress to(dest);
  ToolSendStatus status = ToolSendStatus::Ok;
  for (const auto& d : datagrams) {
    if (to.isNull() || s->writeDatagram(d, to, destPort) != d.size()) status = ToolSendStatus::SendFailed;
  }
  return status;
}

bool QtToolLink::open(ToolEndpoint e, quint16 port) {
  if (socketFor(port) == nullptr) return false;
  listening_.at(std::size_t(e)) = port;
  return true;
}

void QtToolLink::close(ToolEndpoint e) { listening_.at(std::size_t(e)) = 0; }

bool QtToolLink::isOpen(ToolEndpoint e) const { return listening_.at(std::size_t(e)) != 0; }

void QtToolLink::readPending(quint16 port, QUdpSocket* s) {
  // Keep the socket alive while a handler may run a nested event loop (a message box).
  const std::shared_ptr<QUdpSocket> keep = sockets_.value(port);
  while (s->hasPendingDatagrams()) {
    const QNetworkDatagram nd = s->receiveDatagram(frames::kMaxDatagram);
    if (!nd.isValid()) continue;
    ToolEndpoint e{};
    if (listening_.at(std::size_t(ToolEndpoint::Scan)) == port) {
      e = ToolEndpoint::Scan;
    } else if (listening_.at(std::size_t(ToolEndpoint::Reply)) == port) {
      e = ToolEndpoint::Reply;
    } else {
      continue;
    }
    ToolDatagram d;
    d.source = QHostAddress(nd.senderAddress().toIPv4Address()).toString();
    d.sourcePort = quint16(nd.senderPort());
    d.data = nd.data();
    deliver(e, d);
  }
}

}  // namespace corvane::config

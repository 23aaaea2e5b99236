// UdpLink on QUdpSocket.
#pragma once

#include "link/net/udp_link.h"

#include <QHostAddress>
#include <QPointer>
#include <QUdpSocket>

#include <array>
#include <map>
#include <memory>

namespace corvane {

class QtUdpLink final : public UdpLink {
 public:
  // `bindAddress` lets tests bind one address; the programs listen on every interface.
  explicit QtUdpLink(const QHostAddress& bindAddress = QHostAddress(QHostAddress::AnyIPv4));
  ~QtUdpLink() override;

  SendStatus send(quint16 localPort, const QString& dest, quint16 destPort,
                  const QList<QByteArray>& datagrams) override;
  bool open(Endpoint e, quint16 port) override;
  void close(Endpoint e) override;
  [[nodiscard]] bool isOpen(Endpoint e) const override;
  // Reads whatever waits on the open endpoints; a safety net for the supervision tick.
  void drainPending() override;

  // Receive buffer asked of each listening endpoint: a start-up burst of 100 amplifiers'
  // replies (five per amplifier and tick, about 1 KiB of kernel memory each) fits many times.
  static constexpr int kReceiveBufferBytes = 4 * 1024 * 1024;

 private:
  void readPending(Endpoint e, QUdpSocket* s);

  QHostAddress bindAddress_;
  std::array<QPointer<QUdpSocket>, 3> listeners_;
  // Kept-bound sockets of the send-only ports, by port.
  std::map<quint16, std::unique_ptr<QUdpSocket>> senders_;
  // The last text-exchange socket, still bound to its port until its listener takes it over.
  std::unique_ptr<QUdpSocket> lingering_;
};

}  // namespace corvane

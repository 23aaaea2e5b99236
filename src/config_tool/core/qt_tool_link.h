// ToolLink on QUdpSocket.
#pragma once

#include "config_tool/core/tool_link.h"

#include <QHash>
#include <QHostAddress>
#include <QUdpSocket>

#include <array>
#include <memory>

namespace corvane::config {

class QtToolLink final : public ToolLink {
 public:
  explicit QtToolLink(const QHostAddress& bindAddress = QHostAddress(QHostAddress::AnyIPv4));
  ~QtToolLink() override;

  ToolSendStatus send(quint16 localPort, const QString& dest, quint16 destPort,
                      const QList<QByteArray>& datagrams) override;
  bool open(ToolEndpoint e, quint16 port) override;
  void close(ToolEndpoint e) override;
  [[nodiscard]] bool isOpen(ToolEndpoint e) const override;

 private:
  QUdpSocket* socketFor(quint16 port);
  void readPending(quint16 port, QUdpSocket* s);

  QHostAddress bindAddress_;
  // One socket per local port, kept bound: an answer that arrives right after a send from
  // the port it listens on finds the port held. Datagrams on a port no endpoint listens on
  // are read and dropped.
  QHash<quint16, std::shared_ptr<QUdpSocket>> sockets_;
  std::array<quint16, 2> listening_{};
};

}  // namespace corvane::config

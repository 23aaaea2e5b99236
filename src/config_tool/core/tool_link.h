// The UDP facility the address tool needs: sends from a given local port and two listening
// endpoints. Real sockets in the program, a recording fake in tests. Same shape as Corvane's
// link so that both can later share one implementation.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace corvane::config {

enum class ToolEndpoint { Scan, Reply };

struct ToolDatagram {
  QString source;  // dotted IPv4 text
  quint16 sourcePort = 0;
  QByteArray data;  // at most 1024 bytes
};

enum class ToolSendStatus { Ok, OpenFailed, SendFailed };

class ToolLink {
 public:
  using Receiver = std::function<void(ToolEndpoint, const ToolDatagram&)>;
  virtual ~ToolLink() = default;

  // Sends each datagram in order to dest:destPort from `localPort`.
  virtual ToolSendStatus send(quint16 localPort, const QString& dest, quint16 destPort,
                              const QList<QByteArray>& datagrams) = 0;
  // Listens on `port` of all local interfaces; false when the port cannot be bound.
  virtual bool open(ToolEndpoint e, quint16 port) = 0;
  virtual void close(ToolEndpoint e) = 0;
  [[nodiscard]] virtual bool isOpen(ToolEndpoint e) const = 0;
  // Datagrams arriving on open endpoints are handed over one at a time on the caller's thread.
  void setReceiver(Receiver r) { receiver_ = std::move(r); }

 protected:
  void deliver(ToolEndpoint e, const ToolDatagram& d) {
    if (receiver_) receiver_(e, d);
  }

 private:
  Receiver receiver_;
};

}  // namespace corvane::config

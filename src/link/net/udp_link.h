// The UDP facility the link needs: one-shot sends from a given local port and three
// listening endpoints. Real sockets in the programs, a recording fake in tests.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace corvane {

enum class Endpoint { Reply, Scan, Loose };

struct Datagram {
  QString source;  // dotted IPv4 text
  quint16 sourcePort = 0;
  QByteArray data;  // at most 1024 bytes
};

enum class SendStatus { Ok, OpenFailed, SendFailed };

class UdpLink {
 public:
  using Receiver = std::function<void(Endpoint, const Datagram&)>;
  virtual ~UdpLink() = default;

  // Binds `localPort`, sends each datagram in order to dest:destPort, closes again.
  virtual SendStatus send(quint16 localPort, const QString& dest, quint16 destPort,
                          const QList<QByteArray>& datagrams) = 0;
  // Listens on `port` of all local interfaces; false when the port cannot be bound.
  virtual bool open(Endpoint e, quint16 port) = 0;
  virtual void close(Endpoint e) = 0;
  [[nodiscard]] virtual bool isOpen(Endpoint e) const = 0;
  // Hands over every datagram already waiting on the open endpoints. Arrivals are signalled
  // anyway; this is a safety net for callers that run on a schedule.
  virtual void drainPending() {}
  // Datagrams arriving on open endpoints are handed over one at a time on the caller's thread.
  void setReceiver(Receiver r) { receiver_ = std::move(r); }

 protected:
  void deliver(Endpoint e, const Datagram& d) {
    if (receiver_) receiver_(e, d);
  }

 private:
  Receiver receiver_;
};

}  // namespace corvane

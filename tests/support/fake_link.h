// UdpLink that records every datagram and endpoint change, and injects datagrams from any
// source address.
#pragma once

#include "link/net/udp_link.h"

#include <QSet>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

namespace corvane::test {

struct SentDatagram {
  quint16 localPort = 0;
  QString dest;
  quint16 destPort = 0;
  QByteArray data;
  qint64 atMs = 0;
};

class FakeUdpLink final : public UdpLink {
 public:
  SendStatus send(quint16 localPort, const QString& dest, quint16 destPort,
                  const QList<QByteArray>& datagrams) override;
  bool open(Endpoint e, quint16 port) override;
  void close(Endpoint e) override;
  [[nodiscard]] bool isOpen(Endpoint e) const override { return ports_.at(std::size_t(e)) != 0; }

  // Delivers a datagram to an open endpoint; false (dropped) when it is closed.
  bool inject(Endpoint e, const QString& source, const QByteArray& data, quint16 sourcePort = 1001);

  // Every endpoint change and send in order: "open reply 25000", "close scan",
  // "send 26000 -> 10.0.0.1:1001".
  QStringList ops;
  std::vector<SentDatagram> sent;
  QSet<quint16> failOpenPorts;  // binding these ports fails
  QSet<quint16> failSendPorts;  // sending from these ports fails
  std::function<qint64()> clock;
  // Off: nothing is recorded (a fuzzing input sends thousands of datagrams nobody reads).
  bool recording = true;
  // Called for each datagram sent, after it was recorded; lets a test answer like an amplifier.
  std::function<void(const SentDatagram&)> onSend;

  // The sent datagrams to one destination (all when empty), optionally of one payload.
  [[nodiscard]] std::vector<SentDatagram> sentTo(const QString& dest) const;
  [[nodiscard]] int countSent(const QString& dest, const QByteArray& data) const;
  // What was sent beyond `expected` (destination and bytes; each expected datagram matches one
  // sent), one "dest HEX" line each: empty when nothing else was sent.
  [[nodiscard]] QStringList sentBesides(const std::vector<std::pair<QString, QByteArray>>& expected) const;
  void clearRecords() {
    ops.clear();
    sent.clear();
  }

 private:
  std::array<quint16, 3> ports_{};
};

QString endpointName(Endpoint e);

}  // namespace corvane::test

// Reception of the amplifiers' datagrams: framing, reassembly of split replies, position by
// source address, routing by kind; the loose endpoint and the release of loose amplifiers.
#pragma once

#include "core/registry.h"
#include "core/timers.h"
#include "core/trace.h"
#include "link/frames/frames.h"
#include "link/link.h"
#include "link/net/udp_link.h"

#include <QByteArrayView>

namespace corvane {

// Where routed replies go. Identification, telemetry and the scan implement their parts.
class ReplySink {
 public:
  virtual ~ReplySink() = default;
  // `code` tells ID (0x0F), ID1 (0x1F) and ID2 (0x2F) apart.
  virtual void onIdentifierReply(int position, quint8 code, QByteArrayView payload) = 0;
  virtual void onSerialReply(int position, QByteArrayView payload) = 0;
  virtual void onZoneReply(int position, QByteArrayView payload) = 0;
  virtual void onTelemetry(int position, frames::MessageKind kind, QByteArrayView payload) = 0;
  virtual void onDiscoveryAnswer(const Datagram& d) = 0;
  virtual void onMasterAnswer(const Datagram& d) = 0;
};

class Reception {
 public:
  static constexpr int kMaxLoose = 100;
  static constexpr int kLooseSetupRounds = 3;
  static constexpr int kLooseSetupWaitMs = 1000;

  Reception(AmpRegistry& reg, Link& link, TimerService& timers, DiagnosticTrace& trace, ReplySink& sink);

  // Entry point for every datagram of the three listening endpoints.
  void onDatagram(Endpoint e, const Datagram& d);
  void onReplyDatagram(const Datagram& d);
  void onScanDatagram(const Datagram& d);
  void onLooseDatagram(const Datagram& d);

  // Listens a second for amplifiers still reporting here, then claims and releases them and
  // empties the list.
  void releaseLooseAmplifiers();
  void onLooseTimer();

  [[nodiscard]] const QStringList& looseList() const { return loose_; }
  // Datagrams of every listening endpoint since the start.
  [[nodiscard]] quint64 datagramsIn() const { return datagramsIn_; }

 private:
  void handleWholeFrame(const Datagram& d, quint8 code, frames::MessageKind kind, int length);
  void reassemble(int p, QByteArrayView d, quint8 code);
  void deliver(int p, frames::MessageKind kind, quint8 code, QByteArrayView payload);
  [[nodiscard]] bool isContinuation(int p) const;
  // The time of the amplifier's last reply, for remote readers.
  void noteReply(int p) { reg_.amp(p).lastReplyMs = timers_.nowMs(); }

  AmpRegistry& reg_;
  Link& link_;
  TimerService& timers_;
  DiagnosticTrace& trace_;
  ReplySink& sink_;
  QStringList loose_;
  quint64 datagramsIn_ = 0;
};

}  // namespace corvane

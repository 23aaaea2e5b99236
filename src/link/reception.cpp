// Reception of the amplifiers' datagrams and the release of loose amplifiers.
#include "link/reception.h"

namespace corvane {

using namespace frames;

namespace {

bool isTelemetryKind(MessageKind k) { return k >= kKindTelemetry5A && k <= kKindTelemetry9A; }

// Kinds whose short datagrams are joined; the others are dropped when short.
bool isReassembledKind(MessageKind k) {
  switch (k) {
    case kKindIdentifier:
    case kKindSerial:
    case kKindTelemetry5A:
    case kKindTelemetry6A:
    case kKindStatusReport:
    case kKindTelemetry8A:
    case kKindZone:
      return true;
    default:
      return false;
  }
}

quint8 byteAt(QByteArrayView v, qsizetype i) { return quint8(v[i]); }

}  // namespace

Reception::Reception(AmpRegistry& reg, Link& link, TimerService& timers, DiagnosticTrace& trace,
                     ReplySink& sink)
    : reg_(reg), link_(link), timers_(timers), trace_(trace), sink_(sink) {
  timers_.setHandler(TimerId::TimerSueltas, [this] { onLooseTimer(); });
}

void Reception::onDatagram(Endpoint e, const Datagram& d) {
  ++datagramsIn_;
  switch (e) {
    case Endpoint::Reply:
      onReplyDatagram(d);
      return;
    case Endpoint::Scan:
      onScanDatagram(d);
      return;
    case Endpoint::Loose:
      onLooseDatagram(d);
      return;
  }
}

bool Reception::isContinuation(int p) const {
  const AmpRecord& a = reg_.amp(p);
  const int pendingLength = replyLength(a.reassemblyBuffer[1]);
  return a.reassemblyFill >= 1 && a.reassemblyFill < pendingLength;
}

void Reception::onReplyDatagram(const Datagram& d) {
  const QByteArrayView data(d.data.constData(), qMin<qsizetype>(d.data.size(), kMaxDatagram));
  const quint8 code = data.size() >= 2 && byteAt(data, 0) == kStartMarker ? byteAt(data, 1) : 0;
  const MessageKind kind = messageKindOf(code);
  const int length = replyLength(code);

  if (kind == kKindNone) {
    // The rest of a reply split at an arbitrary byte: it carries no header of its own, so
    // it is joined to the partial frame its sender has waiting.
    const int p = data.isEmpty() ? 0 : reg_.findPosition(d.source);
    if (p != 0 && isContinuation(p)) {
      reg_.addressedPosition = p;
      reg_.amp(p).silentTicks = 0;
      noteReply(p);
      reassemble(p, data, reg_.amp(p).reassemblyBuffer[1]);
    }
  } else if (kind != kKindAttenuation) {
    if (data.size() < length) {
      if (isReassembledKind(kind)) {
        const int p = reg_.findPosition(d.source);
        reg_.addressedPosition = p;
        if (p != 0) {
          reg_.amp(p).silentTicks = 0;
          noteReply(p);
          reassemble(p, data, code);
        }
      }
    } else {
      handleWholeFrame(d, code, kind, length);
    }
  }
  link_.openReplyEndpoint();
}

void Reception::handleWholeFrame(const Datagram& d, quint8 code, MessageKind kind, int length) {
  const QByteArrayView data(d.data.constData(), qMin<qsizetype>(d.data.size(), kMaxDatagram));
  const int at = findFrame(data, code);
  if (at < 0) return;
  const QByteArrayView payload = data.sliced(at + 2, length - 3);

  if (kind == kKindIdentifier || kind == kKindSerial) {
    // These answer the request just sent: only the addressed amplifier may answer them.
    const int p = reg_.addressedPosition;
    if (AmpRegistry::validPosition(p) && reg_.amp(p).ipAddress == d.source) {
      noteReply(p);
      deliver(p, kind, code, payload);
    }
    return;
  }
  const int p = reg_.findPosition(d.source);
  if (p != 0) {
    if (kind != kKindZone) reg_.amp(p).silentTicks = 0;
    noteReply(p);
    deliver(p, kind, code, payload);
  } else if (isTelemetryKind(kind)) {
    timers_.start(TimerId::Timer_Atenuadores);
    timers_.start(TimerId::Timer2);
  }
}

void Reception::reassemble(int p, QByteArrayView d, quint8 code) {
  AmpRecord& a = reg_.amp(p);
  const quint8 pendingCode = a.reassemblyBuffer[1];
  const bool pending = isContinuation(p);
  // A new reply of another kind replaces a partial one that can no longer complete.
  const bool join = pending && (messageKindOf(pendingCode) == messageKindOf(code));
  if (!join) {
    if (d.size() < 2 || byteAt(d, 0) != kStartMarker || messageKindOf(byteAt(d, 1)) == kKindNone) {
      a.reassemblyFill = 0;
      return;
    }
    a.shortPayload.fill(0);
    a.reassemblyFill = 0;
  }
  const quint8 bufferCode = join ? pendingCode : byteAt(d, 1);
  const int length = replyLength(bufferCode);
  for (qsizetype i = 0; i < d.size() && a.reassemblyFill < length; ++i) {
    a.reassemblyBuffer.at(std::size_t(a.reassemblyFill++)) = byteAt(d, i);
  }
  if (a.reassemblyFill < length) return;

  const auto& buf = a.reassemblyBuffer;
  const bool whole = buf[0] == kStartMarker && buf.at(std::size_t(length - 1)) == kEndMarker &&
                     messageKindOf(buf[1]) == messageKindOf(bufferCode);
  a.reassemblyFill = 0;
  if (whole) {
    const int n = length - 3;
    std::copy_n(buf.begin() + 2, n, a.shortPayload.begin());
    const QByteArray payload(reinterpret_cast<const char*>(a.shortPayload.data()), n);
    deliver(p, messageKindOf(buf[1]), buf[1], payload);
  }
  a.shortPayload.fill(0);
}

void Reception::deliver(int p, MessageKind kind, quint8 code, QByteArrayView payload) {
  switch (kind) {
    case kKindIdentifier:
      sink_.onIdentifierReply(p, code, payload);
      return;
    case kKindSerial:
      sink_.onSerialReply(p, payload);
      return;
    case kKindZone:
      sink_.onZoneReply(p, payload);
      return;
    case kKindStatusNotice:
    case kKindTelemetry5A:
    case kKindTelemetry6A:
    case kKindStatusReport:
    case kKindTelemetry8A:
    case kKindTelemetry9A:
      sink_.onTelemetry(p, kind, payload);
      if (isTelemetryKind(kind)) {
        timers_.start(TimerId::Timer_Atenuadores);
        timers_.start(TimerId::Timer2);
      }
      return;
    default:
      return;
  }
}

void Reception::onScanDatagram(const Datagram& d) {
  if (reg_.lastRequestKind == kKindDiscovery) {
    sink_.onDiscoveryAnswer(d);
  } else if (reg_.lastRequestKind == kKindMasterSetup) {
    sink_.onMasterAnswer(d);
  } else {
    link_.closeEndpoint(Endpoint::Scan);
    trace_.trace(QStringLiteral("Cierro el puerto pq comando no 5000 ni 5001"));
  }
}

void Reception::releaseLooseAmplifiers() {
  link_.closeEndpoint(Endpoint::Reply);
  link_.closeEndpoint(Endpoint::Scan);
  link_.openLooseEndpoint();
  timers_.restart(TimerId::TimerSueltas);
}

void Reception::onLooseDatagram(const Datagram& d) {
  if (d.data.isEmpty() || loose_.contains(d.source)) return;
  // The list holds 100 addresses; later ones are not claimed.
  if (loose_.size() >= kMaxLoose) return;
  loose_.append(d.source);
  trace_.trace(QStringLiteral("<%1>").arg(loose_.size()));
}

void Reception::onLooseTimer() {
  timers_.stop(TimerId::TimerSueltas);
  link_.closeEndpoint(Endpoint::Scan);
  if (loose_.isEmpty()) return;
  // Every address gets its three master setups a second apart, as one address alone would,
  // but the addresses share the waits: the thread is held three seconds whatever their count
  // (one second per address and setup held it 300 s for 100 addresses).
  for (int round = 0; round < kLooseSetupRounds; ++round) {
    for (const QString& address : std::as_const(loose_)) link_.sendMasterSetupTo(address);
    timers_.hold(kLooseSetupWaitMs);
  }
  for (const QString& address : std::as_const(loose_)) {
    for (int i = 0; i < 10; ++i) link_.sendCommandTo(address, Command::Disconnect);
  }
  // Released: a later release claims only what reports here again.
  loose_.clear();
}

}  // namespace corvane

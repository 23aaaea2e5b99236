// Reception cost: dispatch of a whole telemetry datagram, and the join of a split reply.
#include "core/registry.h"
#include "link/frames/frames.h"
#include "link/link.h"
#include "link/reception.h"
#include "support/fake_link.h"
#include "support/fake_prompts.h"
#include "support/virtual_clock.h"

#include <benchmark/benchmark.h>

namespace corvane {
namespace {

// A reply sink that drops every callback. The two that carry a payload hand its pointer to
// DoNotOptimize, so the framing and dispatch work that leads to them cannot be optimised away.
struct NullSink : ReplySink {
  void onIdentifierReply(int, quint8, QByteArrayView p) override { benchmark::DoNotOptimize(p.data()); }
  void onSerialReply(int, QByteArrayView) override {}
  void onZoneReply(int, QByteArrayView) override {}
  void onTelemetry(int, frames::MessageKind, QByteArrayView p) override {
    benchmark::DoNotOptimize(p.data());
  }
  void onDiscoveryAnswer(const Datagram&) override {}
  void onMasterAnswer(const Datagram&) override {}
};

struct Bench {
  Bench() : link(reg, udp, prompts), reception(reg, link, clock, trace, sink) {
    for (int p = 1; p <= kMaxAmps; ++p) {
      reg.appendScanAddress(QStringLiteral("10.77.1.%1").arg(p));
      reg.amp(p).ipAddress = reg.scanAddresses.at(std::size_t(p - 1));
    }
    reg.ampCount = kMaxAmps;
    // The reply endpoint is opened once here, before any datagram is fed to reception.
    link.openReplyEndpoint();
  }
  AmpRegistry reg;
  test::FakeUdpLink udp;
  test::FakePrompts prompts;
  test::VirtualClock clock;
  DiagnosticTrace trace;
  NullSink sink;
  Link link;
  Reception reception;
};

// The last position is the worst case of the linear address lookup.
void BM_DispatchTelemetry5A(benchmark::State& state) {
  Bench b;
  const Datagram d{QStringLiteral("10.77.1.100"), 1001,
                   frames::buildReply(frames::ReplyCode::Telemetry5A, QByteArray(17, '\x10'))};
  for (auto _ : state) b.reception.onReplyDatagram(d);
}
BENCHMARK(BM_DispatchTelemetry5A);

void BM_ReassembleSplitReply(benchmark::State& state) {
  Bench b;
  const QByteArray frame = frames::buildReply(frames::ReplyCode::IdReply, "Amp 100   ");
  // The frame is cut after its sixth byte, so neither datagram is a whole reply. Each iteration
  // feeds both halves from the same source, and reception must join them before the ID reply can
  // be dispatched.
  const Datagram first{QStringLiteral("10.77.1.100"), 1001, frame.left(6)};
  const Datagram second{QStringLiteral("10.77.1.100"), 1001, frame.mid(6)};
  for (auto _ : state) {
    b.reception.onReplyDatagram(first);
    b.reception.onReplyDatagram(second);
  }
}
BENCHMARK(BM_ReassembleSplitReply);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();

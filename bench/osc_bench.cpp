// The OSC server's costs: from an OSC message sent to the server over loopback to the command
// datagram leaving on the link (fake link: the core and liblo without the amplifier socket),
// and one subscriber's push tick with 100 amplifiers whose meters all move (ten ticks a second
// make the CPU share). Run it inside scripts/isolated-net.sh for a loopback of its own.
#include "app/app_core.h"
#include "support/core_fixture.h"

#include <QCoreApplication>

#include <lo/lo.h>

#include <benchmark/benchmark.h>

namespace corvane {
namespace {

void place(AppCore& core, int count) {
  test::placeAmpsIn(core.registry(), [count] {
    QStringList a;
    for (int p = 1; p <= count; ++p) a << QStringLiteral("10.77.1.%1").arg(p);
    return a;
  }());
  for (int p = 1; p <= count; ++p) {
    core.registry().amp(p).control.zone = 1;
    core.registry().amp(p).monitor.connected = true;
  }
  core.mode = OperatingMode::Manager;
  core.control().zones().rebuildMembership();
}

// 100 amplifiers in zone 1 and the server on a free loopback port; the address that reaches
// it, or null when it could not listen.
lo_address startServer(test::CoreFixture& f, benchmark::State& state) {
  place(*f.core, 100);
  OscSettings s;
  s.enabled = true;
  s.port = 0;
  if (!f.core->osc().start(s).isEmpty()) {
    state.SkipWithError("no loopback");
    return nullptr;
  }
  return lo_address_new("127.0.0.1", QByteArray::number(f.core->osc().port()).constData());
}

void BM_OscMessageToDatagram(benchmark::State& state) {
  test::CoreFixture f;
  lo_address to = startServer(f, state);
  if (to == nullptr) return;
  OscServer& osc = f.core->osc();
  int step = 0;
  for (auto _ : state) {
    lo_send(to, "/corvane/amp/50/a/att", "f", float(step++ % 36));
    osc.receivePending();
    benchmark::DoNotOptimize(f.link.sent.back().data.data());
    if (f.link.sent.size() > 10000) {
      state.PauseTiming();
      f.link.clearRecords();
      f.core->trace().clear();
      state.ResumeTiming();
    }
  }
  lo_address_free(to);
}
BENCHMARK(BM_OscMessageToDatagram);

void BM_SubscriberTick100Amps(benchmark::State& state) {
  test::CoreFixture f;
  lo_address to = startServer(f, state);
  if (to == nullptr) return;
  OscServer& osc = f.core->osc();
  // The subscriber: a socket that nobody reads; the kernel drops what overflows.
  lo_server sink = lo_server_new_with_proto(nullptr, LO_UDP, nullptr);
  lo_send_from(to, sink, LO_TT_IMMEDIATE, "/corvane/subscribe", "i", lo_server_get_port(sink));
  osc.receivePending();
  int level = 0;
  for (auto _ : state) {
    ++level;
    for (int p = 1; p <= 100; ++p) f.core->registry().amp(p).monitor.meterValueA = level % 40;
    osc.onTick();
    if (osc.subscriberCount() != 1) state.SkipWithError("subscription lost");
  }
  lo_address_free(to);
  lo_server_free(sink);
}
BENCHMARK(BM_SubscriberTick100Amps);

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

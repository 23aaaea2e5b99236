// The OSC server's costs: from an OSC message sent to the server over loopback to the command
// datagram leaving on the link (fake link: the core and liblo without the amplifier socket),
// and one subscriber's push tick with 100 amplifiers whose meters all move (ten ticks a second
// make the CPU share). Run it inside scripts/isolated-net.sh for a loopback of its own.
#include "app/app_core.h"
#include "qt_bench_main.h"
#include "support/core_fixture.h"

#include <lo/lo.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>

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
  remote::OscServer& osc = f.core->osc();
  int step = 0;
  for (auto _ : state) {
    // 20 ms between messages: within a sender's control rate, so every one acts.
    state.PauseTiming();
    f.clock.advance(20);
    state.ResumeTiming();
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
  remote::OscServer& osc = f.core->osc();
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

// The worst single datagram: a bundle of requests (48 KB of 2,000 whole-state requests, or
// of amplifier states, subscriptions or as many attenuations as fit) with 100 amplifiers; the time the event
// thread is held by its handling, replies included. Arguments: the bundle's kind, messages.
void BM_OscWorstBundle(benchmark::State& state) {
  test::CoreFixture f;
  lo_address to = startServer(f, state);
  if (to == nullptr) return;
  remote::OscServer& osc = f.core->osc();
  // The replies' target: a socket nobody reads (the kernel drops what overflows).
  lo_server sink = lo_server_new_with_proto(nullptr, LO_UDP, nullptr);
  const int kind = int(state.range(0));
  const int count = int(state.range(1));
  static constexpr std::array<const char*, 4> kPaths{"/corvane/state", "/corvane/amp/50/state",
                                                     "/corvane/subscribe", "/corvane/amp/50/a/att"};
  lo_bundle b = lo_bundle_new(LO_TT_IMMEDIATE);
  for (int i = 0; i < count; ++i) {
    lo_message m = lo_message_new();
    if (kind == 2) lo_message_add_int32(m, 20000 + i % 8);
    if (kind == 3) lo_message_add_float(m, float(i % 36));
    lo_bundle_add_message(b, kPaths.at(std::size_t(kind)), m);
  }
  double worstMs = 0;
  for (auto _ : state) {
    // A new second for the sender each time: the bundle meets a fresh budget.
    state.PauseTiming();
    f.clock.advance(1000);
    osc.receivePending();
    lo_send_bundle_from(to, sink, b);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    osc.receivePending();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    worstMs = std::max(worstMs, ms);
    state.PauseTiming();
    f.link.clearRecords();
    f.core->trace().clear();
    state.ResumeTiming();
  }
  state.counters["worst_ms"] = worstMs;
  lo_bundle_free_recursive(b);
  lo_address_free(to);
  lo_server_free(sink);
}
BENCHMARK(BM_OscWorstBundle)
    ->ArgNames({"kind", "messages"})
    ->Args({0, 2000})
    ->Args({1, 2000})
    ->Args({2, 2000})
    ->Args({3, 1500})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) { return corvane::bench::runWithCoreApplication(argc, argv); }

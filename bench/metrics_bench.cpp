// One scrape of /metrics: the Prometheus text of 100 amplifiers in 4 zones, every channel with
// live values, rendered from the remote port.
#include "remote/metrics.h"
#include "support/fake_remote_port.h"

#include <benchmark/benchmark.h>

namespace corvane {
namespace {

// Amplifier p goes into zone 1 + (p - 1) % 4, round-robin; for example, 6 lands in zone 2. Each
// name holds double quotes, which Prometheus label values must escape.
test::FakeRemotePort fleet(int count) {
  test::FakeRemotePort port(count);
  port.nowMs = 1'000'000;
  // Any zones that FakeRemotePort set up are dropped, so only the four built below exist.
  port.zones.clear();
  for (int z = 1; z <= 4; ++z) {
    auto& zone = port.zones[z];
    zone.number = z;
    zone.name = QStringLiteral("Zone %1").arg(z);
  }
  for (int p = 1; p <= count; ++p) {
    const int zone = 1 + (p - 1) % 4;
    auto& a = port.amp(p);
    a.identity.name = QStringLiteral("Rack %1 \"%2\"").arg(p).arg(zone == 1 ? "L" : "R");
    a.identity.address = QStringLiteral("10.77.1.%1").arg(p);
    a.identity.zone = zone;
    port.zones[zone].members.push_back(p);
    // Every 17th amplifier (17, 34, 51, 68, 85: five of 100) is left disconnected.
    a.state.connected = p % 17 != 0;
    a.state.power = 1;
    // The last reply is 40 + p ms old; amplifier 100 last answered 140 ms before nowMs.
    a.lastReplyMs = port.nowMs - 40 - p;
    for (int ch = 0; ch < 2; ++ch) {
      auto& c = a.state.channels.at(std::size_t(ch));
      c.attenuation = float(p % 36) + 0.5f;
      c.loadImpedance = 7.8f + float(ch);
      c.meter = (p * 7 + ch) % 100;
    }
  }
  port.counters = {123456789, 987654, 2};
  return port;
}

void BM_MetricsScrape100Amps(benchmark::State& state) {
  const test::FakeRemotePort port = fleet(100);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const QByteArray text = remote::renderMetrics(port);
    bytes = std::size_t(text.size());
    benchmark::DoNotOptimize(text.constData());
  }
  // Reports the size of the last render; every iteration renders the same port.
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_MetricsScrape100Amps)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();

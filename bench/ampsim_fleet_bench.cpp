// Cost of the simulator's pure core: one telemetry request answered, one model step of a
// hundred amplifiers.
#include "lib/sim_config.h"
#include "lib/sim_fleet.h"
#include "link/frames/frames.h"

#include <benchmark/benchmark.h>

namespace {

using namespace ampsim;
namespace frames = corvane::frames;

Fleet claimedFleet(int n) {
  QString error;
  auto o = parseArguments({QStringLiteral("--count"), QString::number(n)}, &error);
  Fleet fleet(o->fleet);
  for (int i = 1; i <= n; ++i) {
    for (const QByteArray& d : frames::masterSetupDatagrams(QStringLiteral("10.77.0.1"))) {
      fleet.receive(
          Packet{fleet.amp(i).address, frames::kAmpConfigPort, QStringLiteral("10.77.0.1"), 24000, d}, 0);
    }
    fleet.receive(Packet{fleet.amp(i).address, frames::kAmpCommandPort, QStringLiteral("10.77.0.1"), 26000,
                         frames::buildSetPower(true)},
                  0);
  }
  return fleet;
}

void BM_TelemetryRequest(benchmark::State& state) {
  Fleet fleet = claimedFleet(100);
  const QByteArray request = frames::buildTelemetryRequest(frames::Command::RequestTelemetry5A);
  qint64 now = 0;
  int i = 0;
  // Each request goes to the next amplifier in turn (1 to 100, then 1 again), and now grows by
  // one, so no two requests in a row hit the same amplifier at the same time.
  for (auto _ : state) {
    const QList<Packet> out = fleet.receive(Packet{fleet.amp(1 + i % 100).address, frames::kAmpCommandPort,
                                                   QStringLiteral("10.77.0.1"), 26000, request},
                                            now);
    benchmark::DoNotOptimize(out);
    ++i;
    now += 1;
  }
}
BENCHMARK(BM_TelemetryRequest);

void BM_AdvanceHundredAmplifiers(benchmark::State& state) {
  Fleet fleet = claimedFleet(100);
  qint64 now = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fleet.advance(now));
    // now moves 100 per step, so every advance covers a fresh stretch of model time instead of
    // repeating the same instant.
    now += 100;
  }
}
BENCHMARK(BM_AdvanceHundredAmplifiers);

}  // namespace

BENCHMARK_MAIN();

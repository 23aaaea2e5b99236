// Time from a fader move to its SetAttenuation datagram leaving: through the core alone (fake
// link), and through real sockets to the loopback address (run it inside
// scripts/isolated-net.sh, which gives it a loopback of its own).
#include "app/app_core.h"
#include "link/net/qt_timer_service.h"
#include "link/net/qt_udp_link.h"
#include "qt_bench_main.h"
#include "support/core_fixture.h"

#include <benchmark/benchmark.h>

namespace corvane {
namespace {

void place(AppCore& core, int count, const QString& addressPattern) {
  AmpRegistry& r = core.registry();
  for (int p = 1; p <= count; ++p) {
    r.appendScanAddress(addressPattern.arg(p));
    r.amp(p).ipAddress = r.scanAddresses.at(std::size_t(p - 1));
    r.amp(p).control.zone = 1;
    r.displayOrder.at(std::size_t(p)) = p;
  }
  r.ampCount = count;
  r.displayCount = count;
  core.mode = OperatingMode::Manager;
  core.control().zones().rebuildMembership();
}

// One fader step: grab-free move of an attached fader, composition, trace, send.
void BM_FaderMoveToDatagram_Core(benchmark::State& state) {
  test::CoreFixture f;
  place(*f.core, 100, QStringLiteral("10.77.1.%1"));
  f.core->registry().amp(50).control.a.faderAttached = true;
  FaderControl& faders = f.core->control().faders();
  int step = 0;
  for (auto _ : state) {
    faders.faderMoved(50, 1, -(step++ % 36));
    benchmark::DoNotOptimize(f.link.sent.back().data.data());
    if (f.link.sent.size() > 10000) {
      state.PauseTiming();
      f.link.clearRecords();
      f.core->trace().clear();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_FaderMoveToDatagram_Core);

// The same move through QUdpSocket: the send binds port 26000, writes and closes.
void BM_FaderMoveToDatagram_Loopback(benchmark::State& state) {
  QtUdpLink udp(QHostAddress(QHostAddress::LocalHost));
  QtTimerService timers;
  test::FakePrompts prompts;
  AppCore core(udp, timers, prompts,
               CoreOptions{QStringLiteral("/tmp/Corvane"), QStringLiteral("127.0.0.1"), {}});
  core.initialise();
  place(core, 1, QStringLiteral("127.0.0.%1"));
  if (udp.send(frames::kCommandSourcePort, QStringLiteral("127.0.0.1"), frames::kAmpCommandPort,
               {QByteArray("x")}) != SendStatus::Ok) {
    state.SkipWithError("port 26000 is not free on the loopback");
    return;
  }
  core.registry().amp(1).control.a.faderAttached = true;
  int step = 0;
  for (auto _ : state) {
    core.control().faders().faderMoved(1, 1, -(step++ % 36));
    if (step % 10000 == 0) {
      state.PauseTiming();
      core.trace().clear();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_FaderMoveToDatagram_Loopback);

// A zone fader move reaching every member of a zone of 100 amplifiers (fake link).
void BM_ZoneFaderMove100(benchmark::State& state) {
  test::CoreFixture f;
  place(*f.core, 100, QStringLiteral("10.77.1.%1"));
  ZoneControl& zones = f.core->control().zones();
  zones.grabZoneFader(1);
  int step = 0;
  for (auto _ : state) {
    zones.zoneFaderMoved(1, -(step++ % 36));
    state.PauseTiming();
    f.link.clearRecords();
    f.core->trace().clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ZoneFaderMove100);

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) { return corvane::bench::runWithCoreApplication(argc, argv); }

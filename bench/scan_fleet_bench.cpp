// "Scan Amps" to the amplifier configuration dialog over real sockets against N simulated
// amplifiers (argument: N), with the floor the sequence's own timers impose on it. A whole-fleet
// run against ampsim: start it inside scripts/isolated-net.sh.
//
// The floor assumes every answer arrives at once and costs nothing, so only the timers count:
// - the scanning dialog's first tick sends the first probes;
// - each discovery pass ends the settle time after its last answer (TimerConfig);
// - TimerMaster0 starts the master setup, whose claim rounds each hold the thread;
// - Timer_Master and the five identification steps then take one position per tick when the
//   position is already done, so a position costs one request tick and one advancing tick; one
//   more tick finds the end of the table. Timer_Identificar's first tick comes late.
#include "app/app_core.h"
#include "core/timers.h"
#include "e2e/sim_fleet.h"
#include "link/identification.h"
#include "link/net/local_network.h"
#include "link/net/qt_timer_service.h"
#include "link/net/qt_udp_link.h"
#include "link/scan.h"
#include "qt_bench_main.h"
#include "support/fake_prompts.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace corvane {
namespace {

int interval(TimerId id) { return timerDef(id).intervalMs; }

// Milliseconds from "Scan Amps" to the configuration dialog that the timers alone impose on
// `n` amplifiers that all answer at once.
int timerFloorMs(int n) {
  const ScanOptions scan;
  const IdentificationOptions ident;
  const int walk = 2 * n + 1;  // a request tick and an advancing tick a position, then the end
  int ms = interval(TimerId::ScanningDialog);
  ms += scan.passes * scan.answerSettleMs;
  ms += interval(TimerId::TimerMaster0);
  ms += ident.claimRounds * ident.claimHoldMs;
  ms += walk * interval(TimerId::Timer_Master);
  // The ID step's first tick is the late one; the end of the table comes one tick later still.
  ms += ident.firstIdDelayMs + (walk - 1) * ident.idIntervalMs;
  for (TimerId step : {TimerId::Timer_Identificar1, TimerId::Timer_Identificar2, TimerId::Timer_Identificar3,
                       TimerId::Timer_Identificar4})
    ms += walk * interval(step);
  return ms;
}

void BM_ScanToConfigDialog(benchmark::State& state) {
  const int amps = int(state.range(0));
  state.counters["floor_ms"] = timerFloorMs(amps);
  QString why;
  if (!e2e::SimFleet::inIsolatedNetwork(&why)) {
    state.SkipWithError(qPrintable(why));
    return;
  }
  e2e::SimFleet fleet({"--count", QString::number(amps), "--zones", "4", "--power", "on"});
  if (!fleet.start()) {
    state.SkipWithError(qPrintable(fleet.error()));
    return;
  }
  const LocalNetwork net = selectLocalNetwork(systemAdapters());
  QTemporaryDir dir;
  QtUdpLink udp;
  QtTimerService timers;
  test::FakePrompts prompts;
  AppCore core(udp, timers, prompts,
               CoreOptions{dir.path() + QStringLiteral("/Corvane"), net.address, net.netmask});
  core.initialise();
  core.mode = OperatingMode::Manager;
  // A plain event loop: waiting in short sleeps would make every timer late.
  QEventLoop loop;
  bool dialog = false;
  core.scanHooks().openConfigDialog = [&] {
    dialog = true;
    loop.quit();
  };
  QTimer given;  // a message instead of the dialog ends the scan as well
  QObject::connect(&given, &QTimer::timeout, &loop, [&] {
    if (!prompts.messages.isEmpty()) loop.quit();
  });
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);

  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    if (!core.scan().startScan()) {
      state.SkipWithError("the scan did not start");
      break;
    }
    given.start(100);
    limit.start(10 * 60 * 1000);
    loop.exec();
    state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    given.stop();
    limit.stop();
    if (!dialog) {
      state.SkipWithError("the scan did not reach the configuration dialog");
      break;
    }
    if (core.registry().ampCount != amps) {
      state.SkipWithError("the scan did not find every amplifier");
      break;
    }
  }
  core.link().closeAll();
}
// One scan a run: a second scan of the same core finds known amplifiers and skips their claim.
BENCHMARK(BM_ScanToConfigDialog)
    ->Arg(12)
    ->Arg(100)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) { return corvane::bench::runWithCoreApplication(argc, argv); }

// Time until 100 simulated amplifiers all hold a new zone attenuation, with a share of the
// datagrams lost both ways (argument: percent). A whole-fleet run against ampsim: start it
// inside scripts/isolated-net.sh.
#include "app/app_core.h"
#include "e2e/sim_fleet.h"
#include "link/net/qt_timer_service.h"
#include "link/net/qt_udp_link.h"
#include "qt_bench_main.h"
#include "support/fake_prompts.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTest>

#include <benchmark/benchmark.h>

namespace corvane {
namespace {

constexpr int kAmps = 100;

bool allHold(e2e::SimFleet& fleet, int code) {
  const QJsonArray amps = fleet.state().value(QStringLiteral("amplifiers")).toArray();
  for (const auto& v : amps) {
    const QJsonObject a = v.toObject();
    if (a.value(QStringLiteral("attA")).toInt() != code || a.value(QStringLiteral("attB")).toInt() != code ||
        a.value(QStringLiteral("zoneAttenuation")).toInt() != code) {
      return false;
    }
  }
  return true;
}

bool settled(const AmpRegistry& r) {
  if (r.zone(1).zonePending) return false;
  for (int p = 1; p <= kAmps; ++p) {
    const ControlState& c = r.amp(p).control;
    if (c.a.attPending || c.b.attPending || c.powerChangePending) return false;
  }
  return true;
}

// Which amplifiers do not hold the value, and what the workstation believes of them.
void reportStragglers(e2e::SimFleet& fleet, const AmpRegistry& r, int code) {
  const QJsonArray amps = fleet.state().value(QStringLiteral("amplifiers")).toArray();
  for (int p = 1; p <= kAmps; ++p) {
    const QJsonObject a = amps.at(p - 1).toObject();
    const int attA = a.value(QStringLiteral("attA")).toInt();
    const int attB = a.value(QStringLiteral("attB")).toInt();
    const int zone = a.value(QStringLiteral("zoneAttenuation")).toInt();
    if (attA == code && attB == code && zone == code) continue;
    const ControlState& c = r.amp(p).control;
    qInfo(
        "amplifier %d holds %d %d zone %d; sent %d %d, pending %d %d, zone reply %d, reported %d %d;"
        " connected %d on %d; zone pending %d code %d zoneAtt %d",
        p, attA, attB, zone, c.a.lastSent, c.b.lastSent, c.a.attPending, c.b.attPending, c.reportedZoneValue,
        r.amp(p).monitor.reportedAttA, r.amp(p).monitor.reportedAttB, r.amp(p).monitor.connected, c.powerOn,
        r.zone(1).zonePending, r.zone(1).zoneAttCode, r.zone(1).zoneAttenuation);
  }
}

void BM_ZoneAttenuationReaches100Amps(benchmark::State& state) {
  QString why;
  if (!e2e::SimFleet::inIsolatedNetwork(&why)) {
    state.SkipWithError(qPrintable(why));
    return;
  }
  e2e::SimFleet fleet({"--count", "100", "--zones", "1", "--power", "on"});
  if (!fleet.start()) {
    state.SkipWithError(qPrintable(fleet.error()));
    return;
  }
  QtUdpLink udp;
  QtTimerService timers;
  test::FakePrompts prompts;
  AppCore core(udp, timers, prompts,
               CoreOptions{QStringLiteral("/tmp/Corvane"), e2e::SimFleet::workstationAddress(), {}});
  core.initialise();
  core.mode = OperatingMode::Manager;
  AmpRegistry& r = core.registry();
  for (int p = 1; p <= kAmps; ++p) {
    r.appendScanAddress(QStringLiteral("10.77.1.%1").arg(p));
    r.amp(p).ipAddress = r.scanAddresses.at(std::size_t(p - 1));
    r.amp(p).control.zone = 1;
    r.amp(p).zoneReceived = true;
    r.displayOrder.at(std::size_t(p)) = p;
  }
  r.ampCount = r.displayCount = kAmps;
  for (int p = 1; p <= kAmps; ++p) core.link().sendMasterSetup(p);
  QTest::qWait(1500);
  core.link().openReplyEndpoint();
  core.control().zones().rebuildMembership();
  timers.start(TimerId::Timer2);
  // The first change waits until the workstation has taken every amplifier's power state from
  // its reports (the reconciliation tick does that). Before it, a member not yet known to be on
  // does not hold the zone confirmation back, so a zone write it lost would never be repeated
  // and the run would wait for nothing.
  if (!QTest::qWaitFor(
          [&] {
            for (int p = 1; p <= kAmps; ++p) {
              if (!r.amp(p).monitor.connected || !r.amp(p).control.powerOn) return false;
            }
            return true;
          },
          10000)) {
    state.SkipWithError("the fleet does not answer");
    return;
  }
  fleet.command(QStringLiteral("loss all %1 both").arg(state.range(0)));

  int position = -2;
  for (auto _ : state) {
    const int code = -position;
    QElapsedTimer t;
    t.start();
    core.control().zones().grabZoneFader(1);
    core.control().zones().zoneFaderMoved(1, position);
    core.control().zones().zoneFaderClicked(1);
    const bool held = QTest::qWaitFor([&] { return allHold(fleet, code); }, 60000);
    state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    if (!held) {
      reportStragglers(fleet, r, code);
      state.SkipWithError("not every amplifier holds the zone value");
      break;
    }
    // The next change starts from a confirmed state (not timed).
    if (!QTest::qWaitFor([&] { return settled(r); }, 60000)) {
      state.SkipWithError("the workstation does not confirm the zone value");
      break;
    }
    position = position == -2 ? -4 : -2;
  }
}
BENCHMARK(BM_ZoneAttenuationReaches100Amps)
    ->Arg(0)
    ->Arg(20)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) { return corvane::bench::runWithCoreApplication(argc, argv); }

// CPU of the core while it monitors 100 simulated amplifiers over real sockets: supervision,
// telemetry of every amplifier five times a second, meter refresh and reconciliation, for a
// minute (first argument: seconds); with the second argument 1, one OSC subscriber follows every
// change on top. A whole-fleet run against ampsim: start it inside scripts/isolated-net.sh.
#include "app/app_core.h"
#include "e2e/sim_fleet.h"
#include "link/net/qt_timer_service.h"
#include "link/net/qt_udp_link.h"
#include "qt_bench_main.h"
#include "support/fake_prompts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <lo/lo.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace corvane {
namespace {

constexpr int kAmps = 100;

// User plus system CPU time of this process in seconds. Seconds and microseconds are summed apart
// and then combined, so 1 s 700000 µs plus 2 s 500000 µs gives 3 + 1.2 = 4.2.
double processCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Resident memory of this process (VmRSS), 0 when /proc cannot tell.
double residentMib() {
  // The line reads like "VmRSS:   20480 kB". After the six-character prefix it is trimmed, and the
  // first space-separated field is taken in kB; 20480 / 1024 gives 20.0 MiB. If no such line is
  // found, the result is also 0.
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  }
  return 0;
}

// Counts what goes out and comes in, on top of the real sockets.
class CountingLink final : public UdpLink {
 public:
  // Registers itself as the real link's receiver. Each datagram from the sockets is counted and
  // then passed through deliver to whatever receiver the core installs on this wrapper.
  explicit CountingLink(UdpLink& inner) : inner_(inner) {
    inner_.setReceiver([this](Endpoint e, const Datagram& d) {
      ++received;
      deliver(e, d);
    });
  }
  SendStatus send(quint16 localPort, const QString& dest, quint16 destPort,
                  const QList<QByteArray>& d) override {
    // Counts datagrams, not bytes: d.size() is the number of payloads in one call.
    sent += d.size();
    return inner_.send(localPort, dest, destPort, d);
  }
  bool open(Endpoint e, quint16 port) override { return inner_.open(e, port); }
  void close(Endpoint e) override { inner_.close(e); }
  [[nodiscard]] bool isOpen(Endpoint e) const override { return inner_.isOpen(e); }
  qint64 sent = 0;
  qint64 received = 0;

 private:
  UdpLink& inner_;
};

void BM_Monitor100AmpsCpu(benchmark::State& state) {
  QString why;
  if (!e2e::SimFleet::inIsolatedNetwork(&why)) {
    state.SkipWithError(qPrintable(why));
    return;
  }
  e2e::SimFleet fleet({"--count", "100", "--zones", "4", "--power", "on", "--models", "1,2,3,4,5,6,7,8"});
  if (!fleet.start()) {
    state.SkipWithError(qPrintable(fleet.error()));
    return;
  }
  // A temporary directory gives each run its own program folder under dir.path().
  QTemporaryDir dir;
  QtUdpLink udp;
  CountingLink link(udp);
  QtTimerService timers;
  test::FakePrompts prompts;
  AppCore core(link, timers, prompts,
               CoreOptions{dir.path() + QStringLiteral("/Corvane"), e2e::SimFleet::workstationAddress(), {}});
  core.initialise();
  core.mode = OperatingMode::Manager;
  AmpRegistry& r = core.registry();
  // Addresses, zones and models come from the simulator's own state, so the registry matches the
  // fleet position by position.
  const QJsonArray amps = fleet.state().value(QStringLiteral("amplifiers")).toArray();
  for (int p = 1; p <= kAmps; ++p) {
    const QJsonObject a = amps.at(p - 1).toObject();
    r.appendScanAddress(a.value(QStringLiteral("address")).toString());
    AmpRecord& rec = r.amp(p);
    rec.ipAddress = r.scanAddresses.at(std::size_t(p - 1));
    rec.control.zone = a.value(QStringLiteral("zone")).toInt();
    rec.monitor.model = a.value(QStringLiteral("model")).toInt();
    rec.monitor.fullTelemetry = true;  // every amplifier on the full request: the heaviest load
    rec.zoneReceived = true;
    r.displayOrder.at(std::size_t(p)) = p;
  }
  r.ampCount = r.displayCount = kAmps;
  // Master setup goes to every amplifier first. The reply endpoint opens and zone membership is
  // rebuilt only after a 1.5 s wait, and Timer2 starts last.
  for (int p = 1; p <= kAmps; ++p) core.link().sendMasterSetup(p);
  QTest::qWait(1500);
  core.link().openReplyEndpoint();
  core.control().zones().rebuildMembership();
  core.monitor().selectMeterMode(int(MeterMode::Vout));
  timers.start(TimerId::Timer2);
  // Runs the event loop until every amplifier is connected and has missed at most two ticks, or
  // gives up after 15 s. Measurement only starts from a fleet that answers.
  if (!QTest::qWaitFor(
          [&] {
            for (int p = 1; p <= kAmps; ++p) {
              if (!r.amp(p).monitor.connected || r.amp(p).silentTicks > 2) return false;
            }
            return true;
          },
          15000)) {
    state.SkipWithError("the fleet does not answer");
    return;
  }

  // The subscriber: a socket nobody reads (the kernel drops what overflows), renewed in time.
  lo_server sink = nullptr;
  // server, sink and renew are declared outside the if block because the subscribe lambda captures
  // them by reference and the timer keeps firing during the measured wait.
  lo_address server = nullptr;
  QTimer renew;
  if (state.range(1) == 1) {
    OscSettings osc;
    osc.enabled = true;
    // Port 0 lets the server pick a free port, which port() reads back for the address below.
    osc.port = 0;
    if (const QString failure = core.osc().start(osc); !failure.isEmpty()) {
      state.SkipWithError(qPrintable(failure));
      return;
    }
    sink = lo_server_new_with_proto(nullptr, LO_UDP, nullptr);
    server = lo_address_new("127.0.0.1", QByteArray::number(core.osc().port()).constData());
    const auto subscribe = [&] {
      // The subscription carries the sink's own port as an int32, so pushes go to the unread
      // socket.
      lo_send_from(server, sink, LO_TT_IMMEDIATE, "/corvane/subscribe", "i", lo_server_get_port(sink));
    };
    subscribe();
    QObject::connect(&renew, &QTimer::timeout, subscribe);
    // Re-subscribes every 30 s for the whole run; subscribers_at_end shows whether the
    // subscription survived.
    renew.start(30000);
  }

  const int seconds = int(state.range(0));
  for (auto _ : state) {
    const qint64 sent0 = link.sent;
    const qint64 received0 = link.received;
    const double cpu0 = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    // qWait runs the Qt event loop, so all supervision, telemetry and OSC work happens inside this
    // window.
    QTest::qWait(seconds * 1000);
    const double cpu = processCpuSeconds() - cpu0;
    const double wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    // The reported time is CPU seconds, not wall time. For example, 6 s of CPU over a 60 s window
    // gives cpu_percent_of_one_core = 10.
    state.SetIterationTime(cpu);
    state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / wallSeconds;
    state.counters["requests_per_s"] = double(link.sent - sent0) / wallSeconds;
    state.counters["replies_per_s"] = double(link.received - received0) / wallSeconds;
  }
  int lost = 0;
  // Counts the amplifiers the workstation considers disconnected once the window is over.
  for (int p = 1; p <= kAmps; ++p) lost += r.amp(p).monitor.connected ? 0 : 1;
  state.counters["lost_at_end"] = lost;
  state.counters["rss_mib"] = residentMib();
  state.counters["subscribers_at_end"] = core.osc().subscriberCount();
  // Both exist only when the second argument is 1.
  if (server != nullptr) lo_address_free(server);
  if (sink != nullptr) lo_server_free(sink);
}
// One iteration per argument pair: each run is a single measured window.
BENCHMARK(BM_Monitor100AmpsCpu)
    ->Args({60, 0})
    ->Args({60, 1})
    ->Args({20, 0})  // the shorter run scripts/perf-report.sh repeats five times
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) { return corvane::bench::runWithCoreApplication(argc, argv); }

// Monitoring cost: one Telemetry5A decoded and applied to a known amplifier, and one
// supervision cycle over 100 amplifiers.
#include "app/app_core.h"
#include "link/frames/frames.h"
#include "support/fake_prompts.h"
#include "support/virtual_clock.h"

#include <benchmark/benchmark.h>

namespace corvane {
namespace {

// Sends go nowhere; every endpoint opens.
class NullLink final : public UdpLink {
 public:
  SendStatus send(quint16, const QString&, quint16, const QList<QByteArray>& d) override {
    sent += d.size();
    return SendStatus::Ok;
  }
  bool open(Endpoint e, quint16) override {
    open_.at(std::size_t(e)) = true;
    return true;
  }
  void close(Endpoint e) override { open_.at(std::size_t(e)) = false; }
  [[nodiscard]] bool isOpen(Endpoint e) const override { return open_.at(std::size_t(e)); }
  void inject(const Datagram& d) { deliver(Endpoint::Reply, d); }
  qint64 sent = 0;

 private:
  std::array<bool, 3> open_{};
};

// 100 running, connected amplifiers of mixed models in full telemetry, all displayed.
struct Fleet {
  Fleet()
      : core(link, clock, prompts,
             CoreOptions{QStringLiteral("/tmp/Corvane"), QStringLiteral("10.77.0.1"), {}}) {
    core.initialise();
    AmpRegistry& r = core.registry();
    for (int p = 1; p <= kMaxAmps; ++p) {
      r.appendScanAddress(QStringLiteral("10.77.1.%1").arg(p));
      AmpRecord& a = r.amp(p);
      a.ipAddress = r.scanAddresses.at(std::size_t(p - 1));
      a.control.zone = 1;
      a.control.powerOn = true;
      a.control.ampActive = true;
      a.monitor.model = (p - 1) % 8 + 1;
      a.monitor.fullTelemetry = true;
      a.monitor.connected = true;
      r.displayOrder.at(std::size_t(p)) = p;
    }
    r.ampCount = r.displayCount = kMaxAmps;
    r.zone(1).zoneActive = true;
    core.link().openReplyEndpoint();
    core.monitor().selectMeterMode(int(MeterMode::Vout));
  }
  NullLink link;
  test::VirtualClock clock;
  test::FakePrompts prompts;
  AppCore core;
};

QByteArray telemetry5A(quint8 vout, quint8 iout, quint8 input) {
  // Supply B, vout B, iout B, input A, ref B, post B, supply A, vout A, iout A, input B, ref A,
  // post A, then the status block: both channels running and measurable, no stand-by.
  const quint8 d[17] = {230,
                        vout,
                        iout,
                        input,
                        quint8(input * 2),
                        quint8(input * 2 * 9 / 10),
                        230,
                        vout,
                        iout,
                        input,
                        quint8(input * 2),
                        quint8(input * 2 * 9 / 10),
                        0x01,
                        0x8A,
                        0,
                        0,
                        0x01};
  return frames::buildReply(frames::ReplyCode::Telemetry5A, QByteArray(reinterpret_cast<const char*>(d), 17));
}

// The whole way of a reply: framing, position by address, decoding, meters, load filter,
// gain and dial estimates, indicator looks. Two alternating readings keep the looks changing.
void BM_Telemetry5AToKnownAmplifier(benchmark::State& state) {
  Fleet f;
  const int p = int(state.range(0));
  const QString source = QStringLiteral("10.77.1.%1").arg(p);
  const Datagram d1{source, 1001, telemetry5A(120, 40, 60)};
  const Datagram d2{source, 1001, telemetry5A(140, 47, 70)};
  for (int i = 0; i < 20; ++i) f.link.inject(i % 2 ? d1 : d2);  // past the first look changes
  bool odd = false;
  for (auto _ : state) {
    f.link.inject(odd ? d1 : d2);
    odd = !odd;
  }
  benchmark::DoNotOptimize(f.core.registry().amp(p).monitor.meterValueA);
}
BENCHMARK(BM_Telemetry5AToKnownAmplifier)->Arg(1)->Arg(100)->Repetitions(10)->ReportAggregatesOnly(true);

// The decoder alone, given the position and the payload as reception hands them over.
void BM_DecodeTelemetry5A(benchmark::State& state) {
  Fleet f;
  const QByteArray a = telemetry5A(120, 40, 60).mid(2, 17);
  const QByteArray b = telemetry5A(140, 47, 70).mid(2, 17);
  bool odd = false;
  for (auto _ : state) {
    f.core.monitor().decodeTelemetry(50, frames::kKindTelemetry5A, odd ? a : b);
    odd = !odd;
  }
}
BENCHMARK(BM_DecodeTelemetry5A)->Repetitions(10)->ReportAggregatesOnly(true);

// One cycle over 100 amplifiers. Arg 0: every amplifier answered since the last cycle (no
// requests). Arg 1: none did, so each gets its five requests.
void BM_SuperviseTick100(benchmark::State& state) {
  Fleet f;
  const int silent = int(state.range(0));
  f.core.monitor().superviseTick();
  for (auto _ : state) {
    state.PauseTiming();
    for (int p = 1; p <= kMaxAmps; ++p) f.core.registry().amp(p).silentTicks = silent;
    state.ResumeTiming();
    f.core.monitor().superviseTick();
  }
  state.counters["requests"] = benchmark::Counter(double(f.link.sent), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SuperviseTick100)->Arg(0)->Arg(1)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();

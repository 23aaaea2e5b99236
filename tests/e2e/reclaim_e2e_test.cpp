// A configuration from the menu (OK and Cancel) and a re-scan tell the known amplifiers to
// Disconnect; end to end against the simulated fleet, under both readings of what a module
// stops after it, no amplifier may be lost to the workstation afterwards.
#include "app/amps_config.h"
#include "app/window_rules.h"
#include "e2e/fleet_core.h"
#include "link/net/qt_timer_service.h"
#include "link/net/qt_udp_link.h"
#include "support/fake_prompts.h"
#include "support/qt_printers.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>

namespace corvane::e2e::reclaim {
namespace {

// The real link, with the time of the last datagram each source sent to the reply endpoint.
class ListeningLink final : public UdpLink {
 public:
  ListeningLink() {
    clock_.start();
    inner_.setReceiver([this](Endpoint e, const Datagram& d) {
      if (e == Endpoint::Reply) lastReply[d.source] = clock_.elapsed();
      deliver(e, d);
    });
  }
  SendStatus send(quint16 localPort, const QString& dest, quint16 destPort,
                  const QList<QByteArray>& datagrams) override {
    return inner_.send(localPort, dest, destPort, datagrams);
  }
  bool open(Endpoint e, quint16 port) override { return inner_.open(e, port); }
  void close(Endpoint e) override { inner_.close(e); }
  [[nodiscard]] bool isOpen(Endpoint e) const override { return inner_.isOpen(e); }
  [[nodiscard]] qint64 now() const { return clock_.elapsed(); }

  QHash<QString, qint64> lastReply;

 private:
  QtUdpLink inner_;
  QElapsedTimer clock_;
};

constexpr int kAmps = 4;

// The parameter is ampsim's reading of Disconnect: "answers" or "reports".
class ReclaimE2e : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    QString why;
    ASSERT_TRUE(SimFleet::inIsolatedNetwork(&why)) << why.toStdString();
    core = makeFleetCore(udp, timers, prompts, dir.path());
    rules = std::make_unique<WindowRules>(*core);
    config = std::make_unique<AmpsConfig>(*core, *rules);
    config->hooks().close = [this] { ++closed; };
  }
  void TearDown() override {
    if (core) core->link().closeAll();
  }

  // OK or Cancel on the open dialog; returns once the apply step has run and it closed.
  void close(bool ok) {
    ASSERT_TRUE(config->look().visible);
    const int before = closed;
    ok ? config->confirm() : config->cancel();
    ASSERT_TRUE(runUntil([&] { return closed > before; }, 15000)) << "the dialog did not close";
  }
  // "Scan Amps" up to the configuration dialog, then OK.
  void scanAndConfigure() {
    ASSERT_TRUE(core->scan().startScan());
    ASSERT_TRUE(runUntil([&] { return config->look().visible; }, 120000)) << "no configuration dialog";
    close(true);
  }
  // Every amplifier names this workstation its master, reports to it, and has answered since
  // `since`.
  void expectNoneLost(SimFleet& fleet, qint64 since, const char* step) {
    SCOPED_TRACE(step);
    QStringList addresses;
    for (int n = 1; n <= kAmps; ++n) addresses << fleet.amp(n).value(QStringLiteral("address")).toString();
    const auto answered = [&] {
      for (const QString& address : std::as_const(addresses)) {
        if (udp.lastReply.value(address, -1) < since) return false;
      }
      return true;
    };
    EXPECT_TRUE(runUntil(answered, 12000));
    for (int n = 1; n <= kAmps; ++n) {
      const QJsonObject a = fleet.amp(n);
      const QString address = a.value(QStringLiteral("address")).toString();
      EXPECT_EQ(a.value(QStringLiteral("master")).toString(), SimFleet::workstationAddress()) << n;
      EXPECT_TRUE(a.value(QStringLiteral("reporting")).toBool()) << n;
      EXPECT_GE(udp.lastReply.value(address, -1), since) << n;
    }
  }
  // What the opening from the menu told the fleet.
  void expectReleased(SimFleet& fleet) {
    for (int n = 1; n <= kAmps; ++n)
      EXPECT_FALSE(fleet.amp(n).value(QStringLiteral("reporting")).toBool()) << n;
  }

  QTemporaryDir dir;
  ListeningLink udp;
  QtTimerService timers;
  test::FakePrompts prompts;
  std::unique_ptr<AppCore> core;
  std::unique_ptr<WindowRules> rules;
  std::unique_ptr<AmpsConfig> config;
  int closed = 0;
};

TEST_P(ReclaimE2e, MenuConfigurationsAndARescanKeepEveryAmplifier) {
  SimFleet fleet({"--count", QString::number(kAmps), "--zones", "2", "--variation", "0", "--disconnect",
                  QString::fromLatin1(GetParam())});
  ASSERT_TRUE(fleet.start()) << fleet.error().toStdString();
  scanAndConfigure();
  ASSERT_EQ(core->registry().ampCount, kAmps);
  expectNoneLost(fleet, udp.now(), "first configuration");

  for (const bool ok : {true, false}) {
    config->openFromMenu();
    expectReleased(fleet);
    close(ok);
    expectNoneLost(fleet, udp.now(), ok ? "menu configuration, OK" : "menu configuration, Cancel");
  }

  QElapsedTimer rescan;
  rescan.start();
  scanAndConfigure();
  std::printf("[ measure  ] re-scan and configuration of %d known amplifiers: %lld ms\n", kAmps,
              static_cast<long long>(rescan.elapsed()));
  for (int p = 1; p <= kAmps; ++p) EXPECT_TRUE(core->registry().amp(p).carriedOver) << p;
  expectNoneLost(fleet, udp.now(), "re-scan");

  // Beyond the supervision's 10 seconds: nobody was declared lost.
  runUntil([] { return false; }, 11000);
  for (int p = 1; p <= kAmps; ++p) {
    const AmpRecord& a = core->registry().amp(p);
    EXPECT_TRUE(a.monitor.connected) << p;
    EXPECT_LT(a.silentTicks, 40) << p;
  }
  EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(DisconnectReadings, ReclaimE2e, ::testing::Values("answers", "reports"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
}  // namespace corvane::e2e::reclaim

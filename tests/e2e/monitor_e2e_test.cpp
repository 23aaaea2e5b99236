// Monitoring against the simulated fleet over real sockets in the isolated network: load and
// gain readouts, meters following the simulation, a silent amplifier lost and found again, a
// front-panel switch-on.
#include "app/app_core.h"
#include "e2e/fleet_core.h"
#include "e2e/sim_fleet.h"
#include "link/net/qt_timer_service.h"
#include "link/net/qt_udp_link.h"
#include "support/fake_prompts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace corvane::e2e {
namespace {

// Each test starts its own fleet, then calls bringUp; the core is built there, after the fleet has
// started.
class MonitorE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    QString why;
    ASSERT_TRUE(SimFleet::inIsolatedNetwork(&why)) << why.toStdString();
    // The Reports folder is created under the temporary folder before any core is built there.
    QDir(dir.path()).mkpath(QStringLiteral("Reports"));
  }

  // Amplifier 1 of the fleet placed in the registry and claimed, as a scan leaves it, then
  // supervised.
  void bringUp(SimFleet& fleet, int model) {
    // makeFleetCore leaves the core in Manager Mode with the event report on, its files under the
    // temporary folder.
    core = makeFleetCore(udp, timers, prompts, dir.path());
    AmpRegistry& r = core->registry();
    placeFleet(r, fleet, 1);
    AmpRecord& a = r.amp(1);
    a.id = QStringLiteral("AMP01");
    a.control.zone = 1;
    // Overrides the model placeFleet derived from the serial field with the one the test asks for.
    a.monitor.model = model;
    r.zone(1).zoneActive = true;
    ASSERT_TRUE(claimFleet(*core, fleet, 1));
    core->monitor().selectMeterMode(int(MeterMode::Vout));
    // Supervision starts only after the claim; the wait then requires the amplifier connected with
    // at most one silent tick.
    timers.start(TimerId::Timer2);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return mon().connected && core->registry().amp(1).silentTicks <= 1; }, 10000));
  }

  MonitorState& mon() { return core->registry().amp(1).monitor; }
  const AmpBlockLook& look() { return core->looks().amp(1); }
  // Reads the whole report on each call and keeps the text after each " ---> " marker (six
  // characters, hence +6). A report not yet written gives an empty list, so waits simply keep
  // polling.
  QStringList events() {
    QFile file(core->report().filePath());
    QStringList out;
    if (!file.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : file.readAll().split('\n')) {
      const int arrow = int(line.indexOf(" ---> "));
      if (arrow >= 0) out << QString::fromUtf8(line.mid(arrow + 6)).trimmed();
    }
    return out;
  }
  // Waits until meter A shows a value within `tolerance` of `expected`.
  bool meterNear(int expected, int tolerance, int timeoutMs = 8000) {
    // Absolute difference: expected 212 with tolerance 2 accepts 210 to 214.
    return QTest::qWaitFor([&] { return std::abs(mon().meterValueA - expected) <= tolerance; }, timeoutMs);
  }

  QTemporaryDir dir;
  QtUdpLink udp;
  QtTimerService timers;
  test::FakePrompts prompts;
  // Declared last, so it is destroyed first, before the prompts, timers and link it was built on.
  std::unique_ptr<AppCore> core;
};

TEST_F(MonitorE2E, ReadoutsAndMetersFollowTheSimulation) {
  SimFleet fleet({"--count", "1", "--zones", "1", "--models", "4", "--power", "on", "--variation", "0",
                  "--gain", "32", "--level", "6"});
  ASSERT_TRUE(fleet.start()) << fleet.error().toStdString();
  // Loads of 8 and 4 are set before bringUp, so the first telemetry already carries them.
  ASSERT_EQ(fleet.command(QStringLiteral("load 1 a 8")), QStringLiteral("ok"));
  ASSERT_EQ(fleet.command(QStringLiteral("load 1 b 4")), QStringLiteral("ok"));
  bringUp(fleet, 4);

  // Load readouts and the gain class.
  ASSERT_TRUE(QTest::qWaitFor([&] { return look().a.load.text == "8" && look().b.load.text == "4"; }, 15000))
      << look().a.load.text.toStdString() << " / " << look().b.load.text.toStdString();
  EXPECT_EQ(look().a.load.background, 0x00FF00U);
  ASSERT_TRUE(QTest::qWaitFor([&] { return mon().gainClass == 32; }, 10000)) << mon().gainClass;
  EXPECT_EQ(look().a.gain.text, "32");
  ASSERT_EQ(fleet.command(QStringLiteral("gain 1 ab 38")), QStringLiteral("ok"));
  // A longer wait than for the first gain reading: the change made in the simulation has to reach
  // the readout.
  ASSERT_TRUE(QTest::qWaitFor([&] { return mon().gainClass == 38; }, 30000)) << mon().gainClass;
  EXPECT_EQ(look().b.gain.text, "38");

  // The output meter shows signal; without programme it drops to its floor.
  ASSERT_TRUE(QTest::qWaitFor([&] { return mon().meterValueA > -80 && mon().meterValueA <= 0; }, 8000))
      << mon().meterValueA;
  ASSERT_EQ(fleet.command(QStringLiteral("level 1 ab off")), QStringLiteral("ok"));
  // With the level off, both meters must sit exactly at -100, not merely near it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return mon().meterValueA == -100 && mon().meterValueB == -100; }, 8000));

  // Temperature and mains readings come through as set in the simulation.
  core->monitor().selectMeterMode(int(MeterMode::Temp));
  ASSERT_EQ(fleet.command(QStringLiteral("temp 1 a 61")), QStringLiteral("ok"));
  // The heat sink cools while it is watched: compare with the simulation's temperature now.
  auto simTemperature = [&] {
    return fleet.amp(1)
        .value(QStringLiteral("channels"))
        .toArray()
        .at(0)
        .toObject()
        .value("temperature")
        .toDouble();
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(mon().meterValueA - simTemperature()) <= 2.0; }, 8000))
      << mon().meterValueA << " against " << simTemperature();
  // The meter is compared with the simulation, which cools, so this only checks it is still well
  // above ambient.
  EXPECT_GT(mon().meterValueA, 50);
  core->monitor().selectMeterMode(int(MeterMode::Mains));
  ASSERT_EQ(fleet.command(QStringLiteral("mains 1 212")), QStringLiteral("ok"));
  EXPECT_TRUE(meterNear(212, 2)) << mon().meterValueA;
  ASSERT_EQ(fleet.command(QStringLiteral("mains 1 241")), QStringLiteral("ok"));
  EXPECT_TRUE(meterNear(241, 2)) << mon().meterValueA;
  EXPECT_EQ(look().meterTop.text, "250");
}

TEST_F(MonitorE2E, SilentAmplifierIsLostAfterTenSecondsAndFoundAgain) {
  SimFleet fleet({"--count", "1", "--zones", "1", "--power", "on"});
  ASSERT_TRUE(fleet.start()) << fleet.error().toStdString();
  bringUp(fleet, 1);
  const QString lost = QStringLiteral("***** Connection lost *****");
  ASSERT_EQ(fleet.command(QStringLiteral("silent 1 on")), QStringLiteral("ok"));
  // Started right after the amplifier goes silent, so the elapsed time measures how long loss
  // detection took.
  QElapsedTimer silence;
  silence.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return events().contains(lost); }, 15000))
      << events().join('|').toStdString();
  // At least 9.5 seconds of silence before the loss event.
  EXPECT_GE(silence.elapsed(), 9500);
  EXPECT_TRUE(look().disconnected);
  EXPECT_EQ(look().power.hint, QStringLiteral("Double click to SCAN and MONITOR"));
  EXPECT_EQ(look().powerAction, AmpBlockLook::PowerAction::Reconnect);
  EXPECT_FALSE(mon().connected);

  ASSERT_EQ(fleet.command(QStringLiteral("silent 1 off")), QStringLiteral("ok"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return mon().connected && !look().disconnected; }, 5000));
  EXPECT_EQ(look().power.caption, QStringLiteral("ON"));
  EXPECT_NE(look().powerAction, AmpBlockLook::PowerAction::Reconnect);
  // Exactly one loss event: being found again does not log the loss a second time.
  EXPECT_EQ(events().count(lost), 1);
}

TEST_F(MonitorE2E, FrontPanelPowerOnWritesDirectOn) {
  SimFleet fleet({"--count", "1", "--zones", "1", "--power", "off"});
  ASSERT_TRUE(fleet.start()) << fleet.error().toStdString();
  bringUp(fleet, 1);
  // The fleet started with power off, so the amplifier must first be seen in stand-by.
  ASSERT_TRUE(QTest::qWaitFor([&] { return mon().standBy; }, 8000));
  // No "Direct On" event before the panel switch, so the event below comes from it.
  EXPECT_FALSE(events().contains(QStringLiteral("Direct On")));
  ASSERT_EQ(fleet.command(QStringLiteral("panel-power 1 on")), QStringLiteral("ok"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return events().contains(QStringLiteral("Direct On")); }, 8000))
      << events().join('|').toStdString();
  // Exactly one event for one switch-on, even though telemetry keeps reporting it.
  EXPECT_EQ(events().count(QStringLiteral("Direct On")), 1);
  EXPECT_TRUE(mon().directOn);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return look().power.hint == QStringLiteral("Direct ON, button not active"); }, 3000));
  EXPECT_EQ(look().power.colour, 0x0000FFU);
  EXPECT_EQ(look().powerAction, AmpBlockLook::PowerAction::None);
}

}  // namespace
}  // namespace corvane::e2e

// What the end-to-end fixtures share: an AppCore on a real link in a folder of its own, and
// amplifiers of the simulated fleet placed and claimed as a scan leaves them.
#pragma once

#include "app/app_core.h"
#include "e2e/sim_fleet.h"
#include "persist/scene_file.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace corvane::e2e {

// Runs the event loop until `done` holds or `ms` passed; whether it holds.
inline bool runUntil(const std::function<bool()>& done, int ms) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(5);
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  if (!done()) loop.exec();
  return done();
}

// In Manager Mode, with the event report on, its files in `folder`.
inline std::unique_ptr<AppCore> makeFleetCore(UdpLink& link, TimerService& timers, Prompts& prompts,
                                              const QString& folder) {
  auto core =
      std::make_unique<AppCore>(link, timers, prompts,
                                CoreOptions{folder + QStringLiteral("/Corvane"),
                                            SimFleet::workstationAddress(), QStringLiteral("255.255.0.0")});
  core->initialise();
  core->report().setEnabled(true);
  core->mode = OperatingMode::Manager;
  return core;
}

// Amplifiers 1..n of the fleet at positions 1..n, with the fleet's addresses, zones and models,
// asked for full telemetry.
inline void placeFleet(AmpRegistry& r, SimFleet& fleet, int n) {
  for (int p = 1; p <= n; ++p) {
    const QJsonObject a = fleet.amp(p);
    const QString address = a.value(QStringLiteral("address")).toString();
    r.appendScanAddress(address);
    AmpRecord& rec = r.amp(++r.ampCount);
    rec.ipAddress = address;
    rec.control.zone = a.value(QStringLiteral("zone")).toInt();
    rec.modelText = a.value(QStringLiteral("serialField")).toString().mid(8, 8);
    rec.monitor.model = modelNumberFromText(rec.modelText).value_or(0);
    rec.monitor.fullTelemetry = true;
    rec.zoneReceived = true;
    r.displayOrder.at(std::size_t(p)) = p;
  }
  r.displayCount = r.ampCount;
}

// The master setup to amplifiers 1..n, then the reply endpoint opened; true once the fleet
// names this workstation their master.
inline bool claimFleet(AppCore& core, SimFleet& fleet, int n, int timeoutMs = 10000) {
  for (int p = 1; p <= n; ++p) core.link().sendMasterSetup(p);
  const bool claimed = QTest::qWaitFor(
      [&] {
        const QJsonArray amps = fleet.state().value(QStringLiteral("amplifiers")).toArray();
        for (int p = 0; p < n; ++p) {
          if (amps.at(p).toObject().value(QStringLiteral("master")).toString() !=
              SimFleet::workstationAddress())
            return false;
        }
        return true;
      },
      timeoutMs);
  core.link().openReplyEndpoint();
  return claimed;
}

// Saves, as the program does at exit, a last scene of amplifiers 1-3 of the fleet in zone 1
// (amplifier 1 at -12, amplifier 2 with channel B muted), the start-up option that restores it
// and the event report on.
inline void saveLastSceneOfThree(AppCore& core) {
  core.persistence().settings().startupOption = 7;  // the last scene
  core.report().setEnabled(true);
  AmpRegistry& r = core.registry();
  for (int p = 1; p <= 3; ++p) {
    const QString address = QStringLiteral("10.77.1.%1").arg(p);
    r.appendScanAddress(address);
    r.amp(p).ipAddress = address;
    r.amp(p).id = QStringLiteral("Amp%1").arg(p);
    r.amp(p).control.zone = 1;
    r.displayOrder.at(std::size_t(p)) = p;
  }
  r.amp(1).control.a.faderPosition = -12;
  r.amp(2).control.b.pressedMute = true;
  r.ampCount = r.displayCount = 3;
  core.persistence().saveAtExit();
}

}  // namespace corvane::e2e

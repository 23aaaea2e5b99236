// Quick presets over real sockets in the isolated network: one run of the core saves S2 of a
// claimed, configured fleet; the next run, started with "Load S2", claims the amplifiers,
// writes their zones and names, and restores faders, mutes and solos at the amplifiers.
#include "app/app_core.h"
#include "link/net/qt_timer_service.h"
#include "e2e/sim_fleet.h"
#include "link/net/qt_udp_link.h"
#include "persist/scene_file.h"
#include "support/fake_prompts.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace corvane::e2e {
namespace {

// Also sizes the per-position arrays below as kAmps + 1, leaving index 0 unused so the index
// equals the position.
constexpr int kAmps = 4;

class PersistE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    QString why;
    ASSERT_TRUE(SimFleet::inIsolatedNetwork(&why)) << why.toStdString();
    QDir(dir.path()).mkpath(QStringLiteral("Reports"));
  }

  // Both runs use the same folder and options, so the second core finds the settings and scenes
  // the first one saved. The terminate callback does nothing, so whatever the core triggers at
  // termination has no effect here.
  std::unique_ptr<AppCore> newCore() {
    auto c =
        std::make_unique<AppCore>(udp, timers, prompts,
                                  CoreOptions{dir.path() + QStringLiteral("/Corvane"),
                                              SimFleet::workstationAddress(), QStringLiteral("255.255.0.0")});
    c->setTerminate([] {});
    c->initialise();
    return c;
  }

  static QJsonArray amps(SimFleet& fleet) {
    return fleet.state().value(QStringLiteral("amplifiers")).toArray();
  }

  // The first run: claims the fleet as a scan would, configures names and zones as the
  // configuration dialog would, and polls.
  void bringUp(AppCore& core, SimFleet& fleet) {
    core.mode = OperatingMode::Manager;
    AmpRegistry& r = core.registry();
    for (int p = 1; p <= kAmps; ++p) {
      const QJsonObject a = fleet.amp(p);
      r.appendScanAddress(a.value(QStringLiteral("address")).toString());
      AmpRecord& rec = r.amp(++r.ampCount);
      rec.ipAddress = a.value(QStringLiteral("address")).toString();
      rec.serialField = a.value(QStringLiteral("serialField")).toString();
      // The serial field is split at fixed offsets: the first 8 characters are the serial number,
      // the next 8 the model text.
      rec.serialNumber = rec.serialField.left(8);
      rec.modelText = rec.serialField.mid(8, 8);
      // A model text that modelNumberFromText cannot read gives model 0.
      rec.monitor.model = modelNumberFromText(rec.modelText).value_or(0);
      rec.monitor.fullTelemetry = true;
      rec.id = QStringLiteral("Stage%1").arg(p);
      rec.id1 = QStringLiteral("Left%1").arg(p);
      rec.id2 = QStringLiteral("Right%1").arg(p);
      // Positions 1 and 2 go to zone 3, positions 3 and 4 to zone 4.
      rec.control.zone = p <= 2 ? 3 : 4;  // not the zones the fleet holds now
      r.displayOrder.at(std::size_t(p)) = p;
    }
    r.displayCount = r.ampCount;
    r.zone(3).zoneName = QStringLiteral("Front");
    r.zone(4).zoneName = QStringLiteral("Delays");
    for (int p = 1; p <= kAmps; ++p) core.link().sendMasterSetup(p);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          for (const QJsonValue v : amps(fleet)) {
            if (v.toObject().value(QStringLiteral("master")).toString() != SimFleet::workstationAddress())
              return false;
          }
          return true;
        },
        10000));
    // The configuration dialog writes the zones back; the names are left to the load.
    for (int p = 1; p <= kAmps; ++p) {
      // Only the 4 bytes from offset 2 of the built frame are sent as the command's payload; each
      // write goes out three times.
      const QByteArray write = frames::buildWriteZone(quint8(r.amp(p).control.zone), 0).mid(2, 4);
      for (int i = 0; i < 3; ++i) core.link().sendCommand(p, frames::Command::WriteZone, write);
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          const QJsonArray a = amps(fleet);
          for (int p = 1; p <= kAmps; ++p) {
            if (a.at(p - 1).toObject().value(QStringLiteral("zone")).toInt() != r.amp(p).control.zone)
              return false;
          }
          return true;
        },
        5000));
    core.link().openReplyEndpoint();
    // Membership is rebuilt before the strips, because the strips are built from activeZones, with
    // k as each strip's index.
    core.control().zones().rebuildMembership();
    for (int k = 0; k < r.activeZoneCount; ++k)
      core.control().zones().buildZoneStrip(r.activeZones.at(std::size_t(k)), k);
    // Supervision starts only after the reply endpoint is open and the zones are in place.
    timers.start(TimerId::Timer2);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          for (int p = 1; p <= kAmps; ++p) {
            if (!r.amp(p).monitor.connected) return false;
          }
          return true;
        },
        10000));
  }

  QTemporaryDir dir;
  QtUdpLink udp;
  QtTimerService timers;
  test::FakePrompts prompts;
};

TEST_F(PersistE2E, StartUpOptionLoadsS2AndRestoresTheFleet) {
  SimFleet fleet({"--count", QString::number(kAmps), "--zones", "2"});
  ASSERT_TRUE(fleet.start()) << fleet.error().toStdString();

  // --- First run: set up, save S2, exit. ---
  std::unique_ptr<AppCore> first = newCore();
  bringUp(*first, fleet);
  Control& c = first->control();
  // Index 0 is padding; e.g. {-5, -10} sets amplifier 1's channel A to -5 and channel B to -10.
  const std::array<std::pair<int, int>, kAmps + 1> faders{{{0, 0}, {-5, -10}, {-19, 0}, {0, -30}, {-2, -2}}};
  for (int p = 1; p <= kAmps; ++p) {
    for (int ch = 1; ch <= 2; ++ch) {
      c.faders().grabFader(p, ch);
      QTest::qWait(150);  // the grab lets moves send after 100 ms
      c.faders().faderMoved(p, ch,
                            ch == 1 ? faders.at(std::size_t(p)).first : faders.at(std::size_t(p)).second);
    }
  }
  // Zone 3 holds amplifiers 1 and 2, so its fader at -4 adds to both amplifiers' channel
  // attenuation.
  c.zones().grabZoneFader(3);
  c.zones().zoneFaderMoved(3, -4);
  c.zones().zoneFaderClicked(3);
  c.mutes().toggleChannelMute(2, 2);
  c.mutes().toggleChannelMute(3, 1);
  c.mutes().toggleChannelSolo(4, 1);  // mutes the rest of zone 4 by induction
  AmpRegistry& r1 = first->registry();
  // Settled means no attenuation left pending and the fleet holding exactly the last value sent
  // for both channels of every amplifier.
  const bool settled = QTest::qWaitFor(
      [&] {
        const QJsonArray a = amps(fleet);
        for (int p = 1; p <= kAmps; ++p) {
          const ControlState& s = r1.amp(p).control;
          const QJsonObject o = a.at(p - 1).toObject();
          if (s.a.attPending || s.b.attPending || o.value(QStringLiteral("attA")).toInt() != s.a.lastSent ||
              o.value(QStringLiteral("attB")).toInt() != s.b.lastSent)
            return false;
        }
        return true;
      },
      20000);
  ASSERT_TRUE(settled) << QJsonDocument(fleet.state()).toJson().toStdString();
  // The expected values are taken from the fleet itself, so the second run is checked against what
  // the amplifiers actually held.
  std::array<std::pair<int, int>, kAmps + 1> expected{};
  const QJsonArray before = amps(fleet);
  for (int p = 1; p <= kAmps; ++p) {
    const QJsonObject o = before.at(p - 1).toObject();
    expected.at(std::size_t(p)) = {o.value(QStringLiteral("attA")).toInt(),
                                   o.value(QStringLiteral("attB")).toInt()};
  }
  // The set-up is one that shows: mute bits, a zone value, a solo's induced mutes.
  EXPECT_EQ(expected.at(2).second & 0x80, 0x80);
  EXPECT_EQ(expected.at(3).first & 0x80, 0x80);
  EXPECT_EQ(expected.at(3).second & 0x80, 0x80);
  EXPECT_EQ(expected.at(4).first & 0x80, 0);
  // Amplifier 1, channel A: fader -5 in zone 3 at -4 gives 5 + 4 = 9.
  EXPECT_EQ(expected.at(1).first, 5 + 4);

  Persistence& p1 = first->persistence();
  p1.scenes().aliases().at(2) = QStringLiteral("Show");
  ASSERT_TRUE(p1.scenes().saveSlot(2));
  // Saved together with the alias by saveAtExit, and read back by the second core.
  p1.settings().startupOption = 3;  // "Load S2"
  p1.saveAtExit();
  first->closeApplication();
  // Destroying the first core before the second is built means they never share the link or timers
  // at the same time.
  first.reset();
  EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('|').toStdString();

  // Meanwhile the amplifiers were changed at their panels and nobody claims them.
  ASSERT_EQ(fleet.command(QStringLiteral("panel-att all 0 0")), QStringLiteral("ok"));
  // Waits for amplifier 1 to report no master after the first run closed.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return amps(fleet).at(0).toObject().value(QStringLiteral("master")).toString().isEmpty(); },
      5000));
  // The names reach the amplifiers only through the load.
  std::array<int, kAmps + 1> zoneWrites{};
  const QJsonArray idle = amps(fleet);
  for (int p = 1; p <= kAmps; ++p) {
    const QJsonObject o = idle.at(p - 1).toObject();
    EXPECT_FALSE(o.value(QStringLiteral("id")).toString().startsWith(QStringLiteral("Stage")));
    zoneWrites.at(std::size_t(p)) =
        o.value(QStringLiteral("commands")).toObject().value(QStringLiteral("WriteZone")).toInt();
  }

  // --- Second run: the start-up option loads S2. ---
  std::unique_ptr<AppCore> second = newCore();
  Persistence& p2 = second->persistence();
  EXPECT_EQ(p2.settings().startupOption, 3);
  EXPECT_EQ(p2.scenes().aliases().at(2), QStringLiteral("Show"));
  // No bringUp this time: startUp alone must set Manager Mode, claim the amplifiers and load slot
  // 2.
  ASSERT_TRUE(p2.startUp());
  EXPECT_EQ(second->mode, OperatingMode::Manager);
  const auto restored = [&] {
    const QJsonArray a = amps(fleet);
    for (int p = 1; p <= kAmps; ++p) {
      const QJsonObject o = a.at(p - 1).toObject();
      if (o.value(QStringLiteral("master")).toString() != SimFleet::workstationAddress() ||
          o.value(QStringLiteral("zone")).toInt() != (p <= 2 ? 3 : 4) ||
          !o.value(QStringLiteral("id")).toString().startsWith(QStringLiteral("Stage%1").arg(p)) ||
          !o.value(QStringLiteral("id1")).toString().startsWith(QStringLiteral("Left%1").arg(p)) ||
          o.value(QStringLiteral("attA")).toInt() != expected.at(std::size_t(p)).first ||
          o.value(QStringLiteral("attB")).toInt() != expected.at(std::size_t(p)).second)
        return false;
    }
    return true;
  };
  // Text for a failed wait: the expected pairs followed by the contents of the slot 2 file.
  const auto expectedText = [&] {
    QString t;
    for (int p = 1; p <= kAmps; ++p)
      t += QStringLiteral("%1: %2 %3; ")
               .arg(p)
               .arg(expected.at(std::size_t(p)).first)
               .arg(expected.at(std::size_t(p)).second);
    QFile f(p2.scenes().slotPath(2));
    f.open(QIODevice::ReadOnly);
    return (t + QString::fromLatin1(f.readAll())).toStdString();
  };
  ASSERT_TRUE(QTest::qWaitFor(restored, 30000))
      << expectedText() << QJsonDocument(fleet.state()).toJson().toStdString();
  // The zone fader value saved in the scene is held by amplifier 1 after the load.
  EXPECT_EQ(fleet.amp(1).value(QStringLiteral("zoneAttenuation")).toInt(), 4);
  const QJsonArray after = amps(fleet);
  for (int p = 1; p <= kAmps; ++p) {
    const int writes = after.at(p - 1)
                           .toObject()
                           .value(QStringLiteral("commands"))
                           .toObject()
                           .value(QStringLiteral("WriteZone"))
                           .toInt();
    // At least five more WriteZone commands per amplifier than the baseline taken before the load.
    EXPECT_GE(writes - zoneWrites.at(std::size_t(p)), 5) << p;  // the load tells every amplifier its zone
  }
  // The status bar is checked only once loading has finished.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !p2.scenes().sceneLoading(); }, 5000));
  EXPECT_EQ(p2.scenes().statusBar().sceneText, QStringLiteral("Show"));
  EXPECT_EQ(p2.scenes().statusBar().modeText, QStringLiteral("Manager Mode"));
  const AmpRegistry& r2 = second->registry();
  EXPECT_EQ(r2.ampCount, kAmps);
  EXPECT_EQ(r2.zone(3).zoneName, QStringLiteral("Front"));
  EXPECT_TRUE(r2.amp(4).control.a.solo);
  EXPECT_TRUE(r2.amp(2).control.b.pressedMute);
  EXPECT_EQ(second->looks().amp(1).a.fader.position, -5);
  EXPECT_EQ(second->looks().zone(3).fader.position, -4);
  // And it stays so once the restore is over and the reconciliation runs.
  QTest::qWait(1500);
  EXPECT_TRUE(restored()) << QJsonDocument(fleet.state()).toJson().toStdString();
  EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('|').toStdString();
}

}  // namespace
}  // namespace corvane::e2e

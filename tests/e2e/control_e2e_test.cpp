// The operator's actions against the simulated fleet over real sockets in the isolated
// network: a zone switched on one amplifier per second, a fader move arriving as the composed
// bytes, recovery from packet loss, a front-panel change moving the fader, a shorted load, and
// an amplifier switched on and off again from its block; the same through OSC with liblo's
// command-line tools.
#include "app/app_core.h"
#include "e2e/fleet_core.h"
#include "e2e/sim_fleet.h"
#include "link/net/qt_timer_service.h"
#include "link/net/qt_udp_link.h"
#include "persist/scene_file.h"
#include "support/fake_prompts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace corvane::e2e {
namespace {

using frames::Command;

// The real link with every datagram that leaves recorded with its time.
class TimedLink final : public UdpLink {
 public:
  // One outgoing datagram, with its destination and the milliseconds since this link was made.
  struct Sent {
    QString dest;
    QByteArray data;
    qint64 atMs;
  };
  // Registers itself as the inner link's receiver so incoming datagrams still reach deliver().
  // Starting the clock here makes every atMs relative to construction.
  explicit TimedLink(UdpLink& inner) : inner_(inner) {
    inner_.setReceiver([this](Endpoint e, const Datagram& d) { deliver(e, d); });
    clock_.start();
  }
  SendStatus send(quint16 localPort, const QString& dest, quint16 destPort,
                  const QList<QByteArray>& datagrams) override {
    // Each datagram of a batch is logged with the same time before it is forwarded, whether or not
    // the inner send succeeds.
    for (const QByteArray& d : datagrams) sent.append({dest, d, clock_.elapsed()});
    return inner_.send(localPort, dest, destPort, datagrams);
  }
  bool open(Endpoint e, quint16 port) override { return inner_.open(e, port); }
  void close(Endpoint e) override { inner_.close(e); }
  [[nodiscard]] bool isOpen(Endpoint e) const override { return inner_.isOpen(e); }

  QList<Sent> sent;

 private:
  UdpLink& inner_;
  QElapsedTimer clock_;
};

// Members are destroyed in reverse order, so core goes first, before the prompts, timers and links
// it was built on. link is declared after udp because it wraps it.
class ControlE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    QString why;
    ASSERT_TRUE(SimFleet::inIsolatedNetwork(&why)) << why.toStdString();
    // The Reports folder is made under the temporary directory before any core exists.
    QDir(dir.path()).mkpath(QStringLiteral("Reports"));
  }

  // An AppCore that knows amplifiers 1..n of the fleet in their zones, has claimed them and
  // polls them, as after a scan.
  void bringUp(SimFleet& fleet, int n) {
    core = makeFleetCore(link, timers, prompts, dir.path());
    AmpRegistry& r = core->registry();
    placeFleet(r, fleet, n);
    ASSERT_TRUE(claimFleet(*core, fleet, n));
    // Membership is rebuilt before strips are built, and each active zone gets strip index k,
    // counted from 0.
    control().zones().rebuildMembership();
    for (int k = 0; k < r.activeZoneCount; ++k)
      control().zones().buildZoneStrip(r.activeZones.at(std::size_t(k)), k);
    // Timer2 drives the polling. The wait below holds until every amplifier is connected and has
    // missed at most one tick.
    timers.start(TimerId::Timer2);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          for (int p = 1; p <= n; ++p) {
            if (!r.amp(p).monitor.connected || r.amp(p).silentTicks > 1) return false;
          }
          return true;
        },
        10000));
  }

  Control& control() { return core->control(); }
  ControlState& ctl(int p) { return core->registry().amp(p).control; }
  // Matches the exact bytes of a power-on frame sent to this amplifier's address, and returns the
  // send times in order.
  QList<qint64> switchOnTimes(int p) {
    QList<qint64> t;
    const QString address = core->registry().amp(p).ipAddress;
    for (const auto& s : link.sent) {
      if (s.dest == address && s.data == frames::buildSetPower(true)) t.append(s.atMs);
    }
    return t;
  }
  // Each report line's event text follows " ---> ", which is six characters long, hence +6. A
  // missing report file gives an empty list.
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
  // The fleet's amplifier array is 0-based while positions start at 1, hence p - 1.
  static bool allHold(SimFleet& fleet, int n, const std::function<bool(int, const QJsonObject&)>& ok) {
    const QJsonArray amps = fleet.state().value(QStringLiteral("amplifiers")).toArray();
    for (int p = 1; p <= n; ++p) {
      if (!ok(p, amps.at(p - 1).toObject())) return false;
    }
    return true;
  }

  QTemporaryDir dir;
  QtUdpLink udp;
  TimedLink link{udp};
  QtTimerService timers;
  test::FakePrompts prompts;
  std::unique_ptr<AppCore> core;
};

TEST_F(ControlE2E, ZoneOfFourSwitchesOnOneAmplifierPerSecond) {
  SimFleet fleet({"--count", "4", "--zones", "1"});
  ASSERT_TRUE(fleet.start()) << fleet.error().toStdString();
  bringUp(fleet, 4);
  control().power().startZoneSequence(1);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return allHold(fleet, 4, [](int, const QJsonObject& a) { return a.value("power").toBool(); }); },
      15000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return core->looks().zone(1).on.colour == colour::Lime; }, 3000));
  QList<qint64> first;
  for (int p = 1; p <= 4; ++p) {
    const auto t = switchOnTimes(p);
    // A switch-on goes out as a burst of three identical frames, and only the first of each burst
    // times the sequence.
    ASSERT_EQ(t.size(), 3) << p;  // one burst of three
    first.append(t.first());
  }
  // The first frames of neighbouring amplifiers must be about one second apart, between 900 and
  // 1300 ms, to allow for timer jitter.
  for (int p = 1; p < 4; ++p) {
    const qint64 gap = first.at(p) - first.at(p - 1);
    EXPECT_GE(gap, 900) << p;
    EXPECT_LE(gap, 1300) << p;
  }
  for (int p = 1; p <= 4; ++p) EXPECT_TRUE(core->looks().amp(p).power.down);
  // A switch-on started from the workstation is reported as "Remote On", once for each of the four
  // amplifiers.
  EXPECT_EQ(events().count(QStringLiteral("Remote On")), 4);
}

// An amplifier switched on from its block is "Remote On", keeps an active button, and the
// same double-click five seconds later switches it off at the amplifier.
TEST_F(ControlE2E, SwitchedOnFromTheBlockIsRemoteOnAndItsButtonSwitchesItOff) {
  SimFleet fleet({"--count", "1", "--zones", "1"});
  ASSERT_TRUE(fleet.start()) << fleet.error().toStdString();
  bringUp(fleet, 1);
  core->report().options.on = true;
  control().power().togglePower(1);  // the double-click on B_ON_1
  ASSERT_TRUE(QTest::qWaitFor([&] { return fleet.amp(1).value("power").toBool(); }, 5000));
  // Waiting five seconds lets later telemetry settle, so the checks below hold after the switch-on
  // rather than just at it.
  QTest::qWait(5000);
  EXPECT_FALSE(core->registry().amp(1).monitor.directOn);
  EXPECT_EQ(core->looks().amp(1).powerAction, AmpBlockLook::PowerAction::Toggle);
  EXPECT_TRUE(core->looks().amp(1).power.down);
  control().power().togglePower(1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fleet.amp(1).value("power").toBool(); }, 5000));
  EXPECT_EQ(events().count(QStringLiteral("Remote On")), 1);
  EXPECT_EQ(events().count(QStringLiteral("Direct On")), 0);
}

TEST_F(ControlE2E, FaderMoveArrivesAsTheComposedBytes) {
  SimFleet fleet({"--count", "2", "--zones", "1"});
  ASSERT_TRUE(fleet.start()) << fleet.error().toStdString();
  bringUp(fleet, 2);
  control().zones().grabZoneFader(1);
  // A zone fader at -6 is zone code 6. Mute on channel 2 sets bit 0x80 on B with code 0. Fader A
  // at -19 is code 20, so amplifier 1 ends with attA 20 + 6 = 26, and amplifier 2 only has the
  // zone's 6.
  control().zones().zoneFaderMoved(1, -6);  // zone code 6
  control().zones().zoneFaderClicked(1);
  control().mutes().toggleChannelMute(1, 2);
  control().faders().grabFader(1, 1);
  control().faders().faderMoved(1, 1, -19);  // code 20
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const QJsonObject a = fleet.amp(1);
        return a.value("attA").toInt() == 26 && a.value("attB").toInt() == 0x80 &&
               a.value("zoneAttenuation").toInt() == 6;
      },
      5000))
      << QJsonDocument(fleet.amp(1)).toJson().toStdString();
  EXPECT_EQ(fleet.amp(2).value("attA").toInt(), 6);
  EXPECT_EQ(fleet.amp(2).value("zoneAttenuation").toInt(), 6);
  // The telemetry that follows confirms it: nothing stays pending.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !ctl(1).a.attPending && !ctl(1).b.attPending; }, 5000));
}

TEST_F(ControlE2E, ReconciliationOvercomesHalfTheDatagramsLost) {
  constexpr int n = 8;
  SimFleet fleet({"--count", "8", "--zones", "2"});
  ASSERT_TRUE(fleet.start()) << fleet.error().toStdString();
  bringUp(fleet, n);
  // Half the datagrams are lost in both directions, and the timeout is 60 s because only repeated
  // reconciliation gets everything through.
  ASSERT_EQ(fleet.command(QStringLiteral("loss all 50 both")), QStringLiteral("ok"));
  control().power().startZoneSequence(1);
  control().power().startZoneSequence(2);
  for (int p = 1; p <= n; ++p) {
    control().faders().grabFader(p, 1);
    control().faders().faderMoved(p, 1, -p);
  }
  control().zones().grabZoneFader(2);
  control().zones().zoneFaderMoved(2, -4);
  const bool held = QTest::qWaitFor(
      [&] {
        return allHold(fleet, n, [&](int p, const QJsonObject& a) {
          // Each amplifier p is sent fader code p plus its zone's code, so amplifier 3 in zone 2
          // must hold attA 3 + 4 = 7.
          const int zoneCode = ctl(p).zone == 2 ? 4 : 0;
          return a.value("power").toBool() && a.value("attA").toInt() == p + zoneCode &&
                 a.value("zoneAttenuation").toInt() == zoneCode;
        });
      },
      60000);
  EXPECT_TRUE(held) << QJsonDocument(fleet.state()).toJson().toStdString();
  // And the screen shows it.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (int p = 1; p <= n; ++p) {
          if (ctl(p).powerChangePending || ctl(p).a.attPending || !core->looks().amp(p).power.down)
            return false;
        }
        return true;
      },
      20000));
  // Once the fleet holds, the screen must agree: no pending changes, power shown on, and fader A
  // back at -p.
  for (int p = 1; p <= n; ++p) EXPECT_EQ(core->looks().amp(p).a.fader.position, -p);
}

TEST_F(ControlE2E, FrontPanelAttenuationMovesTheFader) {
  SimFleet fleet({"--count", "1", "--zones", "1"});
  ASSERT_TRUE(fleet.start()) << fleet.error().toStdString();
  bringUp(fleet, 1);
  // Code 40 moves fader A to -25 with text "20.0" (half-dB steps), and code 20 moves fader B to
  // -19, the same pairing the fader test sends.
  ASSERT_EQ(fleet.command(QStringLiteral("panel-att 1 40 20")), QStringLiteral("ok"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return core->looks().amp(1).a.fader.position == -25; }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return core->looks().amp(1).b.fader.position == -19; }, 5000));
  EXPECT_EQ(core->looks().amp(1).a.fader.text, QStringLiteral("20.0"));
  EXPECT_TRUE(core->trace().lines().contains(QStringLiteral("Etapa (1): Rx Att = 40")));
  // A muted channel at the panel presses its mute button.
  ASSERT_EQ(fleet.command(QStringLiteral("panel-att 1 168 20")), QStringLiteral("ok"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ctl(1).a.pressedMute; }, 5000));
  EXPECT_EQ(core->looks().amp(1).a.mute.colour, 0xFF0000U);
}

TEST_F(ControlE2E, ShortedLoadRaisesTheAlarmAndWritesLowZLoad) {
  // With zero variation the simulated load readings stay steady. The load-threshold timer is
  // started here by hand.
  SimFleet fleet({"--count", "1", "--zones", "1", "--variation", "0"});
  ASSERT_TRUE(fleet.start()) << fleet.error().toStdString();
  bringUp(fleet, 1);
  control().power().switchOn(1);
  timers.start(TimerId::Timer_Umbrales_Z);
  // Waiting for "Correct Load" first makes the short a change from a good load, and exactly one
  // "Low Z Load" must follow.
  ASSERT_TRUE(QTest::qWaitFor([&] { return events().contains(QStringLiteral("Correct Load")); }, 15000))
      << events().join(QLatin1Char('|')).toStdString() << " Z box "
      << core->looks().amp(1).a.load.text.toStdString();
  EXPECT_FALSE(ctl(1).a.loadAlarm);
  ASSERT_EQ(fleet.command(QStringLiteral("load 1 a short")), QStringLiteral("ok"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return events().contains(QStringLiteral("Low Z Load")); }, 15000))
      << events().join(QLatin1Char('|')).toStdString() << " Z box "
      << core->looks().amp(1).a.load.text.toStdString();
  EXPECT_TRUE(ctl(1).a.loadAlarm);
  // The alarm spreads from the channel to its zone strip and to the master strip.
  ASSERT_TRUE(QTest::qWaitFor([&] { return core->looks().zone(1).loadAlarm.on; }, 5000));
  EXPECT_TRUE(core->looks().master().loadAlarm.on);
  EXPECT_EQ(events().count(QStringLiteral("Low Z Load")), 1);
}

// Show control through liblo's tools, inside the workstation's namespace: the server listens on
// every address of it, and only loopback senders are allowed to control.
TEST_F(ControlE2E, OscSendSwitchesAZoneOnAndSetsAnAttenuationThatHolds) {
  SimFleet fleet({"--count", "3", "--zones", "1"});
  ASSERT_TRUE(fleet.start()) << fleet.error().toStdString();
  bringUp(fleet, 3);
  OscSettings osc;
  osc.enabled = true;
  // The server listens on every address, but only the loopback sender in clients may change
  // anything.
  osc.address = QStringLiteral("0.0.0.0");
  osc.clients = {QStringLiteral("127.0.0.1")};
  ASSERT_EQ(core->osc().start(osc), "");
  const QString port = QString::number(osc.port);
  const auto oscsend = [&port](const QString& host, const QStringList& message) {
    return QProcess::execute(QStringLiteral("oscsend"), QStringList{host, port} + message);
  };

  QProcess dump;
  dump.start(QStringLiteral("oscdump"), {QStringLiteral("-L"), QStringLiteral("9100")});
  ASSERT_TRUE(dump.waitForStarted(5000));
  // oscdump needs a moment to bind port 9100 before the subscription points at it.
  QTest::qWait(300);  // until it listens
  ASSERT_EQ(oscsend("127.0.0.1", {"/corvane/subscribe", "i", "9100"}), 0);

  ASSERT_EQ(oscsend("127.0.0.1", {"/corvane/zone/1/on"}), 0);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return allHold(fleet, 3, [](int, const QJsonObject& a) { return a.value("power").toBool(); }); },
      15000));
  QList<qint64> first;
  // value(0) gives 0 for an amplifier with no recorded send, which then fails the gap checks
  // below.
  for (int p = 1; p <= 3; ++p) first.append(switchOnTimes(p).value(0));
  for (int p = 1; p < 3; ++p) {
    EXPECT_GE(first.at(p) - first.at(p - 1), 900) << p;
    EXPECT_LE(first.at(p) - first.at(p - 1), 1300) << p;
  }

  ASSERT_EQ(oscsend("127.0.0.1", {"/corvane/amp/1/a/att", "f", "6"}), 0);
  // 6 dB arrives as code 12, since codes are half-dB steps.
  ASSERT_TRUE(QTest::qWaitFor([&] { return fleet.amp(1).value("attA").toInt() == 12; }, 5000))
      << QJsonDocument(fleet.amp(1)).toJson().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !ctl(1).a.attPending; }, 5000));
  // The two extra seconds show reconciliation does not undo the value once it is confirmed.
  QTest::qWait(2000);
  EXPECT_EQ(fleet.amp(1).value("attA").toInt(), 12);  // held: reconciliation agrees

  // From the workstation's own network address: not on the list, so it changes nothing.
  ASSERT_EQ(oscsend(SimFleet::workstationAddress(), {"/corvane/zone/1/off"}), 0);
  ASSERT_EQ(oscsend(SimFleet::workstationAddress(), {"/corvane/amp/2/b/mute", "i", "1"}), 0);
  // It may still read: its subscription to the same dump proves its messages arrive.
  ASSERT_EQ(oscsend(SimFleet::workstationAddress(), {"/corvane/subscribe", "i", "9100"}), 0);
  QTest::qWait(1500);
  // Both subscriptions count, loopback and workstation: a sender that is not listed may still
  // subscribe and read.
  EXPECT_EQ(core->osc().subscriberCount(), 2);
  EXPECT_TRUE(allHold(fleet, 3, [](int, const QJsonObject& a) {
    return a.value("power").toBool() && !a.value("muteB").toBool();
  }));

  // A silenced amplifier is lost after ten seconds; the subscriber hears of it.
  EXPECT_EQ(fleet.command("silent 3 on").left(2), "ok");
  // The 15 s limit leaves room beyond the ten seconds after which an amplifier is treated as lost.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !core->registry().amp(3).monitor.connected; }, 15000));
  QTest::qWait(500);
  dump.terminate();
  dump.waitForFinished(3000);
  const QString heard = QString::fromUtf8(dump.readAllStandardOutput());
  EXPECT_TRUE(heard.contains("/corvane/amp/3/connection i 0")) << heard.toStdString();
  // Only the leading values of the state message are checked, after its type-tag string.
  EXPECT_TRUE(heard.contains("/corvane/amp/1/state iiifiiiiifiifiiiiifii 1 0 1 6")) << heard.toStdString();
  EXPECT_EQ(events().filter(QStringLiteral("OSC 127.0.0.1 /corvane/zone/1/on")).size(), 1);
  // Nothing sent from the workstation's own address reaches the report.
  EXPECT_TRUE(events().filter(QStringLiteral("OSC 10.77.0.1")).isEmpty());
}

}  // namespace
}  // namespace corvane::e2e

// `Corvane --service`, the real program, inside the isolated network with the simulated fleet:
// started without a display and without the window module, it restores the last scene of its
// state folder at the amplifiers, serves its metrics on the web, takes a change over OSC, and
// systemd's stop (SIGTERM) saves it for the next start, which restores it.
#include "app/app_core.h"
#include "e2e/fleet_core.h"
#include "e2e/sim_fleet.h"
#include "persist/file_store.h"
#include "persist/profile_file.h"
#include "support/fake_link.h"
#include "support/fake_prompts.h"
#include "support/virtual_clock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <lo/lo.h>

#include <csignal>

namespace corvane::e2e {
namespace {

class ServiceE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    QString why;
    ASSERT_TRUE(SimFleet::inIsolatedNetwork(&why)) << why.toStdString();
    // The program alone, as the package installs it in a folder it cannot write; the files in
    // the state folder that systemd hands over.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("bin")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("state/Reports")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CORVANE_BINARY), program()));
  }

  QString program() const { return dir.path() + QStringLiteral("/bin/Corvane"); }
  QString state() const { return dir.path() + QStringLiteral("/state/"); }
  QString settingsPath() const { return state() + QStringLiteral("corvane.ini"); }
  QString lastScenePath() const { return state() + QStringLiteral("Presets/S0.SCN"); }

  // Settings whose start-up option is the last scene, and a last scene of three amplifiers of
  // the fleet (amplifier 1 attenuated, amplifier 2 with channel B muted), written by the
  // program's own writers.
  void prepare() {
    test::FakeUdpLink link;
    test::VirtualClock clock;
    test::FakePrompts prompts;
    AppCore core(link, clock, prompts,
                 {program(), SimFleet::workstationAddress(), QStringLiteral("255.255.0.0")},
                 DataFolder{state(), DataFolderKind::Program, {}});
    core.initialise();
    saveLastSceneOfThree(core);
    ASSERT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(", ").toStdString();
    // OSC and the web remote with its metrics on loopback, the ways in (the program reads
    // these sections and never writes them).
    QFile settings(settingsPath());
    ASSERT_TRUE(settings.open(QIODevice::Append));
    settings.write("[OSC]\r\nActivado=1\r\nPuerto=9000\r\nDireccion=127.0.0.1\r\n");
    settings.write("[Web]\r\nActivado=1\r\nPuerto=8080\r\nDireccion=127.0.0.1\r\nMetricas=1\r\n");
  }

  // One OSC message from loopback, as a control surface sends it.
  static void sendOsc(const char* path, int value) {
    lo_address to = lo_address_new("127.0.0.1", "9000");
    EXPECT_GE(lo_send(to, path, "i", value), 0);
    lo_address_free(to);
  }

  // Started as the unit starts it: no display, no platform plugin asked for, the state folder.
  void startService(QProcess& service) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"})
      env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("STATE_DIRECTORY"), state());
    service.setProcessEnvironment(env);
    service.start(program(), {QStringLiteral("--service")});
  }

  static bool restored(SimFleet& fleet) {
    return (fleet.amp(1).value(QStringLiteral("attA")).toInt() & 0x7F) != 0 &&
           fleet.amp(2).value(QStringLiteral("muteB")).toBool() &&
           !fleet.amp(3).value(QStringLiteral("master")).toString().isEmpty();
  }

  // The web server's answer to GET /metrics, head and body.
  static QString metrics() {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, 8080);
    if (!socket.waitForConnected(5000)) return socket.errorString();
    socket.write("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    while (socket.waitForReadyRead(5000)) answer += socket.readAll();
    return QString::fromUtf8(answer);
  }

  static QString mappedQtLibraries(qint64 pid) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly)) return QStringLiteral("(unreadable)");
    QStringList found;
    for (const QByteArray& line : maps.readAll().split('\n')) {
      const QString path = QString::fromLocal8Bit(line.mid(line.indexOf('/')));
      if ((path.contains(QLatin1String("libQt6")) || path.contains(QLatin1String("corvane_window"))) &&
          !found.contains(QFileInfo(path).fileName()))
        found << QFileInfo(path).fileName();
    }
    return found.join(QLatin1Char(' '));
  }

  QTemporaryDir dir;
};

TEST_F(ServiceE2e, RestoresTheLastSceneWithoutADisplaySavesItOnSigtermAndRestoresItAgain) {
  prepare();
  for (const int run : {1, 2}) {
    SCOPED_TRACE(run);
    SimFleet fleet({"--count", "3"});  // a fresh fleet each time: nothing held from the last run
    ASSERT_TRUE(fleet.start()) << fleet.error().toStdString();
    QProcess service;
    startService(service);
    ASSERT_TRUE(service.waitForStarted(10000));
    bool done = QTest::qWaitFor([&fleet] { return restored(fleet); }, 30000);
    const QString libraries = mappedQtLibraries(service.processId());
    // Set over OSC in the first run; the second restores it with the last scene.
    const auto muted = [&fleet] { return fleet.amp(3).value(QStringLiteral("muteB")).toBool(); };
    if (done && run == 1) {
      EXPECT_FALSE(muted());
      sendOsc("/corvane/amp/3/b/mute", 1);
      done = QTest::qWaitFor(muted, 10000);
    }
    if (done && run == 2) done = QTest::qWaitFor(muted, 10000);
    const QString scraped = done ? metrics() : QString();
    // What SIGTERM writes must come from this run.
    // (The settings file stays: its hand-written [OSC] and [Web] are kept by the rewrite.)
    const QDateTime beforeStop = QFileInfo(settingsPath()).lastModified();
    ASSERT_TRUE(QFile::remove(lastScenePath()));
    ::kill(pid_t(service.processId()), SIGTERM);
    const bool ended = service.waitForFinished(15000);
    if (!ended) service.kill();
    const QString journal = QString::fromLocal8Bit(service.readAllStandardError());
    ASSERT_TRUE(done) << "not restored: " << journal.toStdString() << fleet.output().toStdString();
    ASSERT_TRUE(ended) << journal.toStdString();
    EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.exitCode(), 0) << journal.toStdString();

    EXPECT_TRUE(scraped.startsWith(QLatin1String("HTTP/1.1 200")))
        << scraped.toStdString() << journal.toStdString();
    EXPECT_TRUE(scraped.contains(QLatin1String("10.77.1.3"))) << scraped.toStdString();
    EXPECT_TRUE(libraries.contains(QLatin1String("libQt6Core"))) << libraries.toStdString();
    for (const char* absent : {"libQt6Gui", "libQt6Widgets", "corvane_window"})
      EXPECT_FALSE(libraries.contains(QLatin1String(absent))) << libraries.toStdString();

    // The close sequence released the fleet after the save.
    for (int n = 1; n <= 3; ++n)
      EXPECT_TRUE(fleet.amp(n).value(QStringLiteral("master")).toString().isEmpty()) << n;
    DiskFileStore store;
    EXPECT_GT(QFileInfo(settingsPath()).lastModified(), beforeStop);
    EXPECT_EQ(loadProfile(store, lastScenePath())
                  .readInt(QStringLiteral("POSICION FADER A"), QStringLiteral("1"), 99),
              -12);
    // The journal (stderr) has the report's lines as well.
    EXPECT_TRUE(journal.contains(QLatin1String("***** Start Corvane *****"))) << journal.toStdString();
    EXPECT_TRUE(journal.contains(QLatin1String("***** Exit Corvane  *****"))) << journal.toStdString();
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/bin/corvane.ini")));
  }
}

// A second Corvane beside a running service, from another folder (so no lock of the data
// folder stops it): it says which program holds the fleet's ports and ends with a failure.
TEST_F(ServiceE2e, ASecondServiceNamesTheOneHoldingThePortsAndEnds) {
  SimFleet fleet({"--count", "1"});
  ASSERT_TRUE(fleet.start()) << fleet.error().toStdString();
  QProcess first;
  startService(first);
  ASSERT_TRUE(first.waitForStarted(10000));
  // Bound once its core exists: the report's start banner is on stderr by then.
  ASSERT_TRUE(QTest::qWaitFor(
      [&first] {
        return first.state() != QProcess::Running ||
               first.readAllStandardError().contains("***** Start Corvane *****");
      },
      15000));

  const qint64 holder = first.processId();
  QTemporaryDir other;
  const QString second = other.path() + QStringLiteral("/Corvane");
  ASSERT_TRUE(QFile::copy(QStringLiteral(CORVANE_BINARY), second));
  QProcess refused;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  env.insert(QStringLiteral("STATE_DIRECTORY"), other.path());
  refused.setProcessEnvironment(env);
  refused.start(second, {QStringLiteral("--service")});
  const bool ended = refused.waitForFinished(15000);
  const QString said = QString::fromLocal8Bit(refused.readAllStandardError());
  ::kill(pid_t(first.processId()), SIGTERM);
  first.waitForFinished(15000);
  ASSERT_TRUE(ended);
  EXPECT_EQ(refused.exitCode(), 1);
  EXPECT_TRUE(
      said.contains(QStringLiteral("UDP port 25000 is already in use by Corvane (process %1).").arg(holder)))
      << said.toStdString();
  EXPECT_FALSE(said.contains(QLatin1String("Start Corvane"))) << said.toStdString();  // ended before its core
  EXPECT_FALSE(QFile::exists(other.path() + QStringLiteral("/corvane.ini")));
}

}  // namespace
}  // namespace corvane::e2e

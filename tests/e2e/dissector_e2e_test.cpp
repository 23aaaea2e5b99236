// The Wireshark dissector on a real capture: inside the isolated network dumpcap records a
// scan and a fader move between the core and ampsim, and tshark with tools/wireshark/corvane.lua
// names every frame kind with its fields and shows none as malformed.
#include "app/app_core.h"
#include "app/startup.h"
#include "e2e/sim_fleet.h"
#include "link/net/local_network.h"
#include "link/net/qt_timer_service.h"
#include "link/net/qt_udp_link.h"
#include "support/fake_prompts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace corvane::e2e {
namespace {

// The path is joined at compile time from the CORVANE_SOURCE_DIR macro.
const QString kDissector = QStringLiteral(CORVANE_SOURCE_DIR "/tools/wireshark/corvane.lua");

// How the dissector writes an attenuation byte.
QString attenuationText(int byte) {
  // The low seven bits are the code: up to 96 counts half-dB steps, 127 is -104 dB, and 97 to 126
  // give c - 48 whole dB. For example, 40 is "-20.0 dB", 100 is "-52.0 dB", and 168 is "-20.0 dB
  // muted".
  const int c = byte % 128;
  const double db = c <= 96 ? c / 2.0 : (c == 127 ? 104.0 : c - 48.0);
  return QStringLiteral("-%1 dB").arg(db, 0, 'f', 1) + (byte >= 128 ? QStringLiteral(" muted") : QString());
}

class DissectorE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    QString why;
    ASSERT_TRUE(SimFleet::inIsolatedNetwork(&why)) << why.toStdString();
    dumpcap = QStandardPaths::findExecutable(QStringLiteral("dumpcap"));
    tshark = QStandardPaths::findExecutable(QStringLiteral("tshark"));
    ASSERT_FALSE(dumpcap.isEmpty() || tshark.isEmpty()) << "dumpcap and tshark come with scripts/setup.sh";
  }
  void TearDown() override {
    // Sockets are closed before any leftover capture is killed. Normally stopCapture has already
    // ended the capture, and then only the close runs.
    if (core) core->link().closeAll();
    if (capture.state() != QProcess::NotRunning) {
      capture.kill();
      capture.waitForFinished(5000);
    }
  }

  // dumpcap on the workstation's side of the veth pair, until it says it captures.
  void startCapture() {
    // Merging the channels lets the "Capturing on" banner be read from one stream, whichever one
    // dumpcap prints it to.
    capture.setProcessChannelMode(QProcess::MergedChannels);
    capture.start(dumpcap, {QStringLiteral("-i"), QStringLiteral("v0"), QStringLiteral("-f"),
                            QStringLiteral("udp"), QStringLiteral("-P"), QStringLiteral("-w"), file()});
    QByteArray said;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          said += capture.readAll();
          // The wait also ends if dumpcap exits, and the state check then fails with everything it
          // printed.
          return said.contains("Capturing on") || capture.state() == QProcess::NotRunning;
        },
        10000))
        << said.toStdString();
    ASSERT_EQ(capture.state(), QProcess::Running) << said.toStdString();
  }
  void stopCapture() {
    QTest::qWait(300);  // the last datagrams reach the capture buffer
    capture.terminate();
    ASSERT_TRUE(capture.waitForFinished(10000));
  }
  // Loads the dissector and reads the capture file. A non-zero exit, or any stderr line mentioning
  // Lua, fails the test. Returns the non-empty output lines.
  QStringList runTshark(const QStringList& extra) {
    QProcess p;
    p.start(tshark, QStringList{QStringLiteral("-X"), QStringLiteral("lua_script:") + kDissector,
                                QStringLiteral("-r"), file()} +
                        extra);
    EXPECT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("Lua"))) << err.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  QString file() const { return dir.path() + QStringLiteral("/capture.pcap"); }

  QString dumpcap;
  QString tshark;
  QProcess capture;
  QTemporaryDir dir;
  QtUdpLink udp;
  QtTimerService timers;
  test::FakePrompts prompts;
  std::unique_ptr<AppCore> core;
};

TEST_F(DissectorE2e, ScanAndFaderMoveAreDecoded) {
  SimFleet fleet({QStringLiteral("--count"), QStringLiteral("2")});
  ASSERT_TRUE(fleet.start()) << fleet.error().toStdString();
  // Failed assertions inside a helper only return from that helper, so the result is checked here
  // to stop the test.
  ASSERT_NO_FATAL_FAILURE(startCapture());

  const LocalNetwork net = selectLocalNetwork(systemAdapters());
  core = std::make_unique<AppCore>(
      udp, timers, prompts, CoreOptions{dir.path() + QStringLiteral("/Corvane"), net.address, net.netmask});
  core->initialise();
  core->mode = OperatingMode::Manager;
  ASSERT_TRUE(core->scan().startScan());
  // The scan counts as finished when either the configuration dialog is requested or any prompt
  // message appears.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return core->identification().configDialogRequested() || !prompts.messages.isEmpty(); }, 60000))
      << "the scan did not end";
  ASSERT_EQ(core->registry().ampCount, 2);

  // Telemetry of amplifier 1, then its fader A moved.
  core->registry().amp(1).control.ampActive = true;
  core->monitor().enterFullTelemetry(1);
  core->control().faders().grabFader(1, 1);
  core->control().faders().faderMoved(1, 1, -10);
  ASSERT_TRUE(QTest::qWaitFor([&] { return fleet.amp(1).value(QStringLiteral("attA")).toInt() != 0; }, 5000));
  // The expected texts are built from the bytes the simulator actually received, not worked out
  // ahead.
  const int attA = fleet.amp(1).value(QStringLiteral("attA")).toInt();
  const int attB = fleet.amp(1).value(QStringLiteral("attB")).toInt();
  ASSERT_NO_FATAL_FAILURE(stopCapture());

  const QStringList summary = runTshark({});
  const QString all = summary.join(QLatin1Char('\n'));
  auto expectLine = [&](const QString& text) {
    EXPECT_TRUE(all.contains(text)) << "no frame shows \"" << text.toStdString() << "\" in\n"
                                    << all.toStdString();
  };
  const QString ws = SimFleet::workstationAddress();
  // Text exchanges: probe and its answers, the master setup with its steps and acknowledgement.
  expectLine(QStringLiteral("255.255.255.255 CORVANE 43 DiscoveryProbe"));
  expectLine(QStringLiteral("DiscoveryProbe answer \"D"));
  expectLine(QStringLiteral("Setup open \"L\""));
  expectLine(QStringLiteral("MasterSetup master address ") + ws);
  expectLine(QStringLiteral("MasterSetup report port 25000"));
  expectLine(QStringLiteral("Setup end \"E\""));
  expectLine(QStringLiteral("MasterSetup acknowledgement \"A"));
  // Command frames and their replies.
  for (const char* name : {"Disconnect", "RequestId", "RequestId1", "RequestId2", "RequestSerial",
                           "RequestZone", "RequestTelemetry5A", "IdReply \"", "Id1Reply \"", "Id2Reply \"",
                           "SerialReply \"", "ZoneReply zone ", "Telemetry5A", "AttenuationAck"}) {
    expectLine(QString::fromLatin1(name));
  }
  expectLine(QStringLiteral("SetAttenuation A %1, B %2").arg(attenuationText(attA), attenuationText(attB)));

  // Field values of a telemetry reply and of the fader's command.
  const QStringList fields = runTshark(
      {QStringLiteral("-Y"), QStringLiteral("corvane.reply == 0x5a || corvane.command == 0x0b"),
       QStringLiteral("-T"), QStringLiteral("fields"), QStringLiteral("-E"), QStringLiteral("separator=|"),
       QStringLiteral("-e"), QStringLiteral("corvane.command"), QStringLiteral("-e"),
       QStringLiteral("corvane.att_a.code"), QStringLiteral("-e"), QStringLiteral("corvane.att_a.mute"),
       QStringLiteral("-e"), QStringLiteral("corvane.reply"), QStringLiteral("-e"),
       QStringLiteral("corvane.power_report.on"), QStringLiteral("-e"), QStringLiteral("corvane.vout_a")});
  // The columns are command, code, mute, reply, power-on and vout_a, so a command row ends with
  // three empty reply fields.
  EXPECT_TRUE(fields.contains(QStringLiteral("0x0b|%1|%2|||").arg(attA % 128).arg(attA >= 128 ? 1 : 0)))
      << fields.join(QLatin1Char('\n')).toStdString();
  // A telemetry row has the three command columns empty, reply 0x5a, power-on 0 or 1, and a
  // numeric vout_a.
  EXPECT_TRUE(fields.filter(QRegularExpression(QStringLiteral("^\\|\\|\\|0x5a\\|[01]\\|\\d+$"))).size() > 0)
      << fields.join(QLatin1Char('\n')).toStdString();

  // Every UDP frame of the capture is ours, and none is malformed or warned about.
  const QStringList notOurs = runTshark({QStringLiteral("-Y"), QStringLiteral("udp && !corvane")});
  EXPECT_TRUE(notOurs.isEmpty()) << notOurs.join(QLatin1Char('\n')).toStdString();
  const QStringList bad =
      runTshark({QStringLiteral("-Y"), QStringLiteral("_ws.malformed || _ws.expert.severity >= warning")});
  EXPECT_TRUE(bad.isEmpty()) << bad.join(QLatin1Char('\n')).toStdString();
  // More than 50 summary lines is a lower bound that shows the capture recorded the whole
  // exchange.
  EXPECT_GT(summary.size(), 50);
}

}  // namespace
}  // namespace corvane::e2e

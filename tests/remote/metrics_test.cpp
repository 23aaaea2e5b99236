// The metrics text: the samples of a small fleet, the families' order and types, and the whole
// text read by Prometheus's own checker.
#include "remote/metrics.h"
#include "support/fake_remote_port.h"
#include "support/qt_printers.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <map>

namespace corvane::remote {
namespace {

// Name, address and zone become the labels of every sample of this amplifier. The entry is
// returned so the caller can go on to set its state and reply time.
test::FakeRemotePort::Amp& place(test::FakeRemotePort& port, int p, const QString& name,
                                 const QString& address, int zone) {
  auto& a = port.amp(p);
  a.identity.name = name;
  a.identity.address = address;
  a.identity.zone = zone;
  return a;
}

// Amplifier 1 in zone 1 with every alarm on some channel, amplifier 2 lost and never heard,
// with a name that needs escaping, position 3 deleted, amplifier 4 in zone 2.
test::FakeRemotePort smallFleet() {
  // Four positions, so position 3 exists but can be marked deleted.
  test::FakeRemotePort port(4);
  // Reply ages are measured against this fixed time. For example, lastReplyMs = nowMs - 250 gives
  // an age of 0.25 seconds.
  port.nowMs = 100'000;
  auto& a1 = place(port, 1, QStringLiteral("AMP 1"), QStringLiteral("10.77.0.11"), 1);
  a1.state.connected = 1;
  a1.state.power = 1;
  a1.lastReplyMs = port.nowMs - 250;
  // The expected samples below show channel a with attenuation 12.5, protection 1, load 8 ohms and
  // meter 17. Channel b has the temperature alarm, clip and load alarm set, with a load of 2.5
  // ohms.
  a1.state.channels[0] = {12.5f, 0, 0, 1, 0, 0, 8.0f, 0, 17};
  a1.state.channels[1] = {0.0f, 0, 0, 0, 1, 1, 2.5f, 1, 0};
  auto& a2 = place(port, 2, QStringLiteral("Rack \"L\"\\back\nstage"), QStringLiteral("10.77.0.12"), 1);
  a2.state.connected = 0;
  // -1 marks an amplifier never heard from, so it gets no age sample.
  a2.lastReplyMs = -1;
  // A deleted position must vanish from every family, including zone 2's count.
  port.amp(3).deleted = true;
  auto& a4 = place(port, 4, QStringLiteral("Bühne 4"), QStringLiteral("10.77.0.14"), 2);
  a4.state.connected = 1;
  a4.state.standBy = 1;
  a4.lastReplyMs = port.nowMs - 1500;
  a4.state.channels[0].attenuation = 0.1f;
  a4.state.channels[1].attenuation = 43.5f;
  port.zones[1] = {1, QStringLiteral("Zone 1"), {1, 2}};
  // Zone 2 lists the deleted position 3, yet its expected known count is 1, so deleted members are
  // not counted.
  port.zones[2] = {2, QStringLiteral("Front fill"), {3, 4}};  // 3 was deleted
  // The received count is larger than 2^32, so it must print as a full 64-bit integer.
  port.counters = {123456789012ULL, 42, 3};
  return port;
}

// Splitting leaves an empty last element when the text ends with a newline.
QStringList lines(const QByteArray& text) { return QString::fromUtf8(text).split(QLatin1Char('\n')); }

TEST(Metrics, SamplesOfASmallFleet) {
  const QStringList out = lines(renderMetrics(smallFleet()));
  // Labels come in the order position, name, zone, address, and each expected line must match it
  // exactly.
  const QString amp1 = QStringLiteral(R"(position="1",name="AMP 1",zone="1",address="10.77.0.11")");
  const QString amp2 =
      QStringLiteral(R"(position="2",name="Rack \"L\"\\back\nstage",zone="1",address="10.77.0.12")");
  const QString amp4 = QStringLiteral(R"(position="4",name="Bühne 4",zone="2",address="10.77.0.14")");
  const QStringList expected = {
      "corvane_amp_connected{" + amp1 + "} 1",
      "corvane_amp_connected{" + amp2 + "} 0",
      "corvane_amp_connected{" + amp4 + "} 1",
      "corvane_amp_power{" + amp1 + "} 1",
      "corvane_amp_power{" + amp4 + "} 0",
      "corvane_amp_standby{" + amp1 + "} 0",
      "corvane_amp_standby{" + amp4 + "} 1",
      "corvane_channel_protection{" + amp1 + ",channel=\"a\"} 1",
      "corvane_channel_protection{" + amp1 + ",channel=\"b\"} 0",
      "corvane_channel_temperature_alarm{" + amp1 + ",channel=\"a\"} 0",
      "corvane_channel_temperature_alarm{" + amp1 + ",channel=\"b\"} 1",
      "corvane_channel_clip{" + amp1 + ",channel=\"b\"} 1",
      "corvane_channel_load_ohms{" + amp1 + ",channel=\"a\"} 8",
      "corvane_channel_load_ohms{" + amp1 + ",channel=\"b\"} 2.5",
      "corvane_channel_load_alarm{" + amp1 + ",channel=\"a\"} 0",
      "corvane_channel_load_alarm{" + amp1 + ",channel=\"b\"} 1",
      "corvane_channel_attenuation_db{" + amp1 + ",channel=\"a\"} 12.5",
      "corvane_channel_attenuation_db{" + amp4 + ",channel=\"a\"} 0.1",
      "corvane_channel_attenuation_db{" + amp4 + ",channel=\"b\"} 43.5",
      "corvane_channel_meter{" + amp1 + ",channel=\"a\"} 17",
      "corvane_channel_meter{" + amp2 + ",channel=\"b\"} 0",
      "corvane_amp_seconds_since_reply{" + amp1 + "} 0.25",
      "corvane_amp_seconds_since_reply{" + amp4 + "} 1.5",
      R"(corvane_zone_amps_known{zone="1",name="Zone 1"} 2)",
      R"(corvane_zone_amps_lost{zone="1",name="Zone 1"} 1)",
      R"(corvane_zone_amps_known{zone="2",name="Front fill"} 1)",
      R"(corvane_zone_amps_lost{zone="2",name="Front fill"} 0)",
      "corvane_amps_known 3",
      "corvane_amps_lost 1",
      "corvane_datagrams_received_total 123456789012",
      "corvane_datagrams_sent_total 42",
      "corvane_send_failures_total 3",
  };
  // Only membership is checked here. Family order and grouping are checked by the next test.
  for (const QString& line : expected) EXPECT_TRUE(out.contains(line)) << line.toStdString();

  // The deleted position has no samples, the silent amplifier no age, and no name breaks a line.
  for (const QString& line : out) {
    EXPECT_FALSE(line.contains(QStringLiteral("position=\"3\""))) << line.toStdString();
    EXPECT_FALSE(line.startsWith(QStringLiteral("corvane_amp_seconds_since_reply{position=\"2\"")));
    // An unescaped newline in amplifier 2's name would start a line with "stage".
    EXPECT_FALSE(line.startsWith(QStringLiteral("stage"))) << line.toStdString();
  }
  // 3 amplifiers × 3 amplifier families (connected, power, standby), plus 7 channel families × 3
  // amplifiers × 2 channels, plus 2 reply ages: 9 + 42 + 2 = 53 labelled amplifier lines. Zone
  // lines start with "{zone=" and are not counted.
  EXPECT_EQ(out.filter(QStringLiteral("{position=")).size(), 3 * 3 + 7 * 3 * 2 + 2);
}

TEST(Metrics, EachFamilyHasItsHelpAndTypeAndItsSamplesTogether) {
  // Fifteen gauges and three counters; only the counters carry the _total suffix.
  const std::map<QString, QString> types = {
      {"corvane_amp_connected", "gauge"},
      {"corvane_amp_power", "gauge"},
      {"corvane_amp_standby", "gauge"},
      {"corvane_channel_protection", "gauge"},
      {"corvane_channel_temperature_alarm", "gauge"},
      {"corvane_channel_clip", "gauge"},
      {"corvane_channel_load_ohms", "gauge"},
      {"corvane_channel_load_alarm", "gauge"},
      {"corvane_channel_attenuation_db", "gauge"},
      {"corvane_channel_meter", "gauge"},
      {"corvane_amp_seconds_since_reply", "gauge"},
      {"corvane_zone_amps_known", "gauge"},
      {"corvane_zone_amps_lost", "gauge"},
      {"corvane_amps_known", "gauge"},
      {"corvane_amps_lost", "gauge"},
      {"corvane_datagrams_received_total", "counter"},
      {"corvane_datagrams_sent_total", "counter"},
      {"corvane_send_failures_total", "counter"},
  };
  const QByteArray text = renderMetrics(smallFleet());
  // The final newline is required; chopped(1) below then drops it so that no empty line is read as
  // a sample.
  ASSERT_TRUE(text.endsWith('\n'));
  std::map<QString, QString> seenTypes;
  QStringList order;  // family of each run of samples
  QString current;
  // current is the family named by the last HELP line; helped says whether that HELP had text
  // after the name.
  bool helped = false;
  for (const QString& line : lines(text.chopped(1))) {
    const QStringList words = line.split(QLatin1Char(' '));
    if (line.startsWith(QStringLiteral("# HELP "))) {
      current = words.at(2);
      // A line "# HELP name text" splits into at least four words, so three words means no help
      // text.
      helped = words.size() > 3;
    } else if (line.startsWith(QStringLiteral("# TYPE "))) {
      EXPECT_EQ(words.at(2), current) << "TYPE without its HELP: " << line.toStdString();
      // emplace fails, and the test with it, on a second TYPE for the same family.
      EXPECT_TRUE(seenTypes.emplace(words.at(2), words.at(3)).second) << "twice: " << line.toStdString();
    } else {
      // The family is the text before the first brace or space. For example, "corvane_amps_known
      // 3" gives corvane_amps_known.
      const QString name = line.section(QRegularExpression(QStringLiteral("[{ ]")), 0, 0);
      // current changes only at a HELP line, so a sample found after another family's HELP fails.
      // Each family's samples must therefore form one run.
      EXPECT_EQ(name, current) << "sample outside its family: " << line.toStdString();
    }
    // This also fails on any line before the first HELP.
    EXPECT_TRUE(helped) << line.toStdString();
  }
  // Map equality catches a missing family, an extra family, or a wrong type.
  EXPECT_EQ(seenTypes, types);
}

TEST(Metrics, AnEmptyProgramStillGivesItsTotals) {
  // No amplifiers and no zones, yet the totals must still appear.
  test::FakeRemotePort port(0);
  port.zones.clear();
  const QStringList out = lines(renderMetrics(port));
  EXPECT_TRUE(out.contains(QStringLiteral("corvane_amps_known 0")));
  EXPECT_TRUE(out.contains(QStringLiteral("corvane_datagrams_sent_total 0")));
  // No line holds a brace, so there is no amplifier, channel or zone sample at all.
  EXPECT_TRUE(out.filter(QStringLiteral("{")).isEmpty());
}

// What Prometheus itself makes of the text: promtool parses it and lints names, types and help.
TEST(Metrics, PromtoolAcceptsTheText) {
  const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
  // The test is skipped, not failed, where promtool is absent.
  if (promtool.isEmpty()) GTEST_SKIP() << "promtool is not installed (Debian package prometheus)";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  test::FakeRemotePort port = smallFleet();
  // A silent amplifier and a load the amplifier cannot measure.
  port.amp(4).state.channels[1].loadImpedance = std::numeric_limits<float>::infinity();
  QFile file(dir.filePath(QStringLiteral("metrics.prom")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  const QByteArray text = renderMetrics(port);
  // This is the load_ohms sample of amplifier 4's channel b, whose labels end with address and
  // channel.
  EXPECT_TRUE(text.contains(R"(address="10.77.0.14",channel="b"} +Inf)"
                            "\n"));
  file.write(text);
  file.close();

  QProcess p;
  // promtool check metrics reads the text from standard input.
  p.setStandardInputFile(file.fileName());
  p.start(promtool, {QStringLiteral("check"), QStringLiteral("metrics")});
  // Waits up to 30 seconds, so a hanging promtool fails the test instead of stalling it.
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  // promtool's output is printed on failure to show which line it rejected.
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString()
                             << p.readAllStandardError().toStdString();
}

}  // namespace
}  // namespace corvane::remote

// "Scan Amps" end to end on real sockets against the simulated fleet inside the isolated
// network: discovery, claim, identification, the re-scan, drops and the subnet warning.
#include "app/app_core.h"
#include "app/startup.h"
#include "e2e/fleet_core.h"
#include "e2e/sim_fleet.h"
#include "link/net/local_network.h"
#include "link/net/qt_timer_service.h"
#include "link/net/qt_udp_link.h"
#include "support/fake_prompts.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace corvane::e2e {
namespace {

// The real link, with every datagram sent recorded.
class RecordingLink final : public UdpLink {
 public:
  // One entry per datagram rather than per call, so a send of four datagrams adds four entries
  // with the same destination and port.
  struct Sent {
    QString dest;
    quint16 destPort;
    QByteArray data;
  };
  // Incoming datagrams go straight on to the core through deliver; only what the core sends is
  // recorded.
  RecordingLink() {
    inner_.setReceiver([this](Endpoint e, const Datagram& d) { deliver(e, d); });
  }
  SendStatus send(quint16 localPort, const QString& dest, quint16 destPort,
                  const QList<QByteArray>& datagrams) override {
    // The datagrams are recorded before the real send, so an entry exists even when inner_.send
    // reports a failure.
    for (const auto& d : datagrams) sent.push_back({dest, destPort, d});
    return inner_.send(localPort, dest, destPort, datagrams);
  }
  bool open(Endpoint e, quint16 port) override { return inner_.open(e, port); }
  void close(Endpoint e) override { inner_.close(e); }
  [[nodiscard]] bool isOpen(Endpoint e) const override { return inner_.isOpen(e); }

  std::vector<Sent> sent;

 private:
  QtUdpLink inner_;
};

// Removes spaces from the end one at a time; leading spaces and other whitespace stay, and an
// all-blank string becomes empty. The fleet's id fields are compared with the registry's only
// after this trimming.
QString withoutTrailingBlanks(QString s) {
  while (s.endsWith(QLatin1Char(' '))) s.chop(1);
  return s;
}

class ScanE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    QString why;
    // Checked first, so no scan broadcast is sent unless the isolated network is in place.
    ASSERT_TRUE(SimFleet::inIsolatedNetwork(&why)) << why.toStdString();
    const LocalNetwork net = selectLocalNetwork(systemAdapters());
    // The core must take the workstation address from the selected adapter, because the claim that
    // expectIdentified checks names this address as master.
    ASSERT_EQ(net.address, SimFleet::workstationAddress());
    core = std::make_unique<AppCore>(udp, timers, prompts,
                                     CoreOptions{QStringLiteral("/tmp/Corvane"), net.address, net.netmask});
    core->initialise();
    core->mode = OperatingMode::Manager;
    // Both hooks only record an event instead of opening a window, so a test can tell whether the
    // configuration dialog, the subnet warning or both were asked for.
    core->scanHooks().openConfigDialog = [this] { events << QStringLiteral("config"); };
    core->scanHooks().showSubnetWarning = [this](const SubnetWarningLook&) {
      events << QStringLiteral("warning");
    };
  }
  void TearDown() override {
    if (core) core->link().closeAll();
  }

  // Discovery being idle is not enough on its own: the sequence also needs the configuration
  // request from identification. A shown prompt also counts as the end, so a failing scan stops
  // the wait instead of running to the limit.
  bool sequenceOver() {
    return core->scan().state() == DiscoveryScan::State::Idle &&
           (core->identification().configDialogRequested() || !prompts.messages.isEmpty());
  }
  // "Scan Amps" to the end of identification; returns the wall time in milliseconds.
  qint64 scan(int limitMs) {
    // Events and the dialog request from an earlier scan are cleared first; otherwise sequenceOver
    // could already be true and the wait would end at once.
    events.clear();
    core->identification().clearConfigDialogRequest();
    QElapsedTimer t;
    t.start();
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that return
    // void.
    EXPECT_TRUE(core->scan().startScan());
    EXPECT_TRUE(runUntil([&] { return sequenceOver(); }, limitMs)) << "scan did not end";
    // Includes the whole wait, so a scan that timed out reports about limitMs.
    return t.elapsed();
  }
  QStringList positions() {
    QStringList out;
    // Addresses in position order from 1 to ampCount. Comparing two of these lists checks both
    // membership and order.
    for (int p = 1; p <= core->registry().ampCount; ++p) out << core->registry().amp(p).ipAddress;
    return out;
  }
  // Every amplifier of the fleet is at a position, claimed by this workstation and read.
  void expectIdentified(SimFleet& fleet, int count) {
    const AmpRegistry& reg = core->registry();
    // Both the identified count and the scan count must match the fleet.
    ASSERT_EQ(reg.ampCount, count);
    EXPECT_EQ(reg.scanCount, count);
    const QJsonArray amps = fleet.state().value(QStringLiteral("amplifiers")).toArray();
    ASSERT_EQ(amps.size(), count);
    for (const auto& v : amps) {
      const QJsonObject a = v.toObject();
      const QString address = a.value(QStringLiteral("address")).toString();
      SCOPED_TRACE(address.toStdString());
      const int p = reg.findPosition(address);
      // findPosition gives 0 for an unknown address; ASSERT ends the helper here, so reg.amp is
      // never asked for position 0.
      ASSERT_NE(p, 0);
      const AmpRecord& r = reg.amp(p);
      EXPECT_EQ(a.value(QStringLiteral("master")).toString(), SimFleet::workstationAddress());
      // 25000 is the port the claim sends as the master port.
      EXPECT_EQ(a.value(QStringLiteral("masterPort")).toInt(), 25000);
      EXPECT_EQ(r.id, withoutTrailingBlanks(a.value(QStringLiteral("id")).toString()));
      EXPECT_EQ(r.id1, withoutTrailingBlanks(a.value(QStringLiteral("id1")).toString()));
      EXPECT_EQ(r.id2, withoutTrailingBlanks(a.value(QStringLiteral("id2")).toString()));
      // The serial field is compared exactly, without trimming, unlike the three id fields.
      EXPECT_EQ(r.serialField, a.value(QStringLiteral("serialField")).toString());
      EXPECT_EQ(r.control.zone, a.value(QStringLiteral("zone")).toInt());
      EXPECT_TRUE(r.idDone && r.id1Done && r.id2Done && r.serialDone && r.zoneReceived);
    }
  }

  RecordingLink udp;
  QtTimerService timers;
  test::FakePrompts prompts;
  std::unique_ptr<AppCore> core;
  QStringList events;
};

TEST_F(ScanE2e, TwelveAmplifiersAreFoundClaimedAndIdentifiedAndARescanKeepsThem) {
  SimFleet fleet({"--count", "12", "--zones", "3", "--seed", "7"});
  ASSERT_TRUE(fleet.start()) << fleet.error().toStdString();
  // Two amplifiers split their replies and lose datagrams both ways.
  for (const char* line : {"split 4 5", "loss 4 10", "split 9 random", "loss 9 10"})
    ASSERT_EQ(fleet.command(QString::fromLatin1(line)), QStringLiteral("ok")) << line;

  const qint64 ms = scan(120000);
  std::printf("[ measure  ] scan and identification of 12 amplifiers: %lld ms\n", static_cast<long long>(ms));
  // Exactly one "config" and no "warning": nothing was dropped, despite the split replies and the
  // losses.
  EXPECT_EQ(events, QStringList({"config"}));
  EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(QLatin1Char('\n')).toStdString();
  expectIdentified(fleet, 12);

  // A second scan: the same order; the known amplifiers are released and claimed again, and
  // asked nothing.
  for (const char* line : {"loss 4 0", "loss 9 0"}) ASSERT_EQ(fleet.command(QString::fromLatin1(line)), "ok");
  const QStringList before = positions();
  // Cleared so that only the datagrams of the re-scan are checked below.
  udp.sent.clear();
  const qint64 again = scan(120000);
  std::printf("[ measure  ] re-scan of 12 known amplifiers: %lld ms\n", static_cast<long long>(again));
  EXPECT_EQ(events, QStringList({"config"}));
  EXPECT_EQ(positions(), before);
  for (int p = 1; p <= 12; ++p) EXPECT_TRUE(core->registry().amp(p).carriedOver) << p;
  // The four claim datagrams, all sent to port 65535. The address and port they carry are the ones
  // expectIdentified checks as master.
  const QList<QByteArray> claim{"L", "SDI10.77.0.1", "SDP25000", "E"};
  for (const auto& s : udp.sent) {
    const bool release = s.data == QByteArray::fromHex("AD0CDA") && s.destPort == 1001;
    const bool probe = s.dest == QLatin1String("255.255.255.255") && s.data == "X";
    const bool claimed = s.destPort == 65535 && claim.contains(s.data);
    // Every re-scan datagram must be a release, the broadcast probe or a claim datagram. Any
    // identification query to a carried-over amplifier fails here, with its destination and bytes
    // in hex.
    EXPECT_TRUE(release || probe || claimed)
        << s.dest.toStdString() << ":" << s.destPort << " " << s.data.toHex().toStdString();
  }
  // Still this workstation's: the release did not cost the monitoring.
  expectIdentified(fleet, 12);
}

TEST_F(ScanE2e, AddAmpFindsANewAmplifierAndKeepsTheKnownOnes) {
  SimFleet fleet({"--count", "3", "--seed", "11"});
  ASSERT_TRUE(fleet.start()) << fleet.error().toStdString();
  // The third amplifier is switched on (cabled) only after the first scan.
  ASSERT_EQ(fleet.command(QStringLiteral("silent 3 on")), QStringLiteral("ok"));
  scan(120000);
  // With the third amplifier silent, only the first two are found, in address order.
  ASSERT_EQ(positions(), QStringList({"10.77.1.1", "10.77.1.2"}));
  const QString firstName = core->registry().amp(1).id;

  ASSERT_EQ(fleet.command(QStringLiteral("silent 3 off")), QStringLiteral("ok"));
  // "Add Amp": the configuration dialog keeps its rows in the snapshot and shows the
  // scanning dialog only.
  events.clear();
  core->identification().clearConfigDialogRequest();
  // The snapshot is taken before the scanning dialog opens. showScanningDialog starts the search
  // instead of startScan.
  core->registry().takeSnapshot();
  core->scan().showScanningDialog();
  ASSERT_TRUE(runUntil([&] { return sequenceOver(); }, 120000)) << "Add Amp did not end";

  EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(events, QStringList({"config"}));
  // The known amplifiers keep their positions, and the new one is appended at position 3.
  EXPECT_EQ(positions(), QStringList({"10.77.1.1", "10.77.1.2", "10.77.1.3"}));
  EXPECT_TRUE(core->registry().amp(1).carriedOver);
  EXPECT_EQ(core->registry().amp(1).id, firstName);
  const AmpRecord& added = core->registry().amp(3);
  // The new amplifier is not carried over and was fully identified; amplifier 1 kept the id read
  // in the first scan.
  EXPECT_FALSE(added.carriedOver);
  EXPECT_TRUE(added.idDone && added.serialDone && added.zoneReceived);
  EXPECT_EQ(added.id, withoutTrailingBlanks(fleet.amp(3).value(QStringLiteral("id")).toString()));
  EXPECT_EQ(fleet.amp(3).value(QStringLiteral("master")).toString(), SimFleet::workstationAddress());
}

TEST_F(ScanE2e, AnAmplifierThatNeverAnswersItsIdIsDropped) {
  SimFleet fleet({"--count", "3"});
  ASSERT_TRUE(fleet.start()) << fleet.error().toStdString();
  ASSERT_EQ(fleet.command(QStringLiteral("noid 2 on")), QStringLiteral("ok"));
  scan(120000);
  EXPECT_EQ(events, QStringList({"config"}));
  EXPECT_EQ(core->registry().ampCount, 2);
  // The silent amplifier leaves no position behind: findPosition returns 0.
  EXPECT_EQ(core->registry().findPosition(QStringLiteral("10.77.1.2")), 0);
  // An amplifier dropped inside the workstation's subnet neither sets the flag nor shows the
  // warning.
  EXPECT_FALSE(core->registry().droppedInOtherSubnet);
  EXPECT_FALSE(core->looks().subnetWarning().visible);
}

TEST_F(ScanE2e, ADroppedAmplifierOutsideTheSubnetRaisesTheWarning) {
  core->scanHooks().showSubnetWarning = nullptr;  // no window: the warning stays up as data
  SimFleet fleet({"--count", "2", "--foreign", "1"});
  ASSERT_TRUE(fleet.start()) << fleet.error().toStdString();
  ASSERT_EQ(fleet.command(QStringLiteral("noid 10.78.0.1 on")), QStringLiteral("ok"));
  scan(120000);
  EXPECT_EQ(events, QStringList({"config"}));
  // The foreign amplifier is dropped, so only the two in the subnet remain.
  EXPECT_EQ(core->registry().ampCount, 2);
  EXPECT_TRUE(core->registry().droppedInOtherSubnet);
  const SubnetWarningLook& w = core->looks().subnetWarning();
  ASSERT_TRUE(w.visible);
  EXPECT_EQ(w.title, "Corvane Communication ERROR");
  // The seven fixed lines, then the amplifier that was dropped, by name.
  ASSERT_EQ(w.lines.size(), 10);
  EXPECT_EQ(w.lines.at(1).text, "IP Address:    10.77.0.1");
  EXPECT_EQ(w.lines.at(2).text, "Netmask:      255.255.0.0");
  EXPECT_EQ(w.lines.at(9).text, "10.78.0.1    ID: -    (outside this subnet)");
}

TEST_F(ScanE2e, AHundredAmplifiersFillTheRegistry) {
  SimFleet fleet({"--count", "100", "--zones", "18"});
  ASSERT_TRUE(fleet.start()) << fleet.error().toStdString();
  // A longer limit than the 120 s used for the smaller fleets.
  const qint64 ms = scan(300000);
  std::printf("[ measure  ] scan and identification of 100 amplifiers: %lld ms\n",
              static_cast<long long>(ms));
  EXPECT_EQ(events, QStringList({"config"}));
  expectIdentified(fleet, 100);
}

}  // namespace
}  // namespace corvane::e2e

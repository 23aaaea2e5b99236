// Discovery scan: preparation, probes and give-up, the ten passes and the settle.
#include "fake_fleet.h"
#include "support/bytes.h"
#include "support/core_fixture.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using frames::Command;
using test::hex;

// The fake fleet answers probes sent over the fixture's link as the clock advances. answersBurst
// and probeOrder decide which added addresses answer each burst and in what order.
class ScanTest : public ::testing::Test, public test::CoreFixture {
 protected:
  ScanTest() : fleet(link, clock) {}

  AmpRegistry& reg() { return core->registry(); }
  DiscoveryScan& scan() { return core->scan(); }
  const LookBoard& looks() { return core->looks(); }
  // Times at which probe bursts left.
  std::vector<qint64> probeTimes() const {
    std::vector<qint64> t;
    for (const auto& s : link.sent) {
      // Probes sent at the same time count as one burst, so each entry is the time a burst left.
      if (s.data == "X" && (t.empty() || t.back() != s.atMs)) t.push_back(s.atMs);
    }
    return t;
  }
  bool settled() { return scan().state() == DiscoveryScan::State::Identifying; }
  // Lists the addresses in registry order, from position 1 to ampCount.
  QStringList positions() {
    QStringList out;
    for (int p = 1; p <= reg().ampCount; ++p) out << reg().amp(p).ipAddress;
    return out;
  }

  test::FakeFleet fleet;
};

TEST_F(ScanTest, FirstProbeLeavesOneAndAHalfSecondsAfterTheDialogShows) {
  ASSERT_TRUE(scan().startScan());
  EXPECT_TRUE(looks().scanning().visible);
  EXPECT_EQ(looks().scanning().title, "Scanning");
  EXPECT_EQ(looks().scanning().text, "Scanning Amps on the Network ...");
  EXPECT_EQ(looks().scanning().count, "(0 Amps)");

  clock.advance(1499);
  EXPECT_EQ(link.countSent("255.255.255.255", "X"), 0);
  clock.advance(1);
  // The first burst holds 8 probes, all sent at 1500 ms from port 24000 to port 65535.
  EXPECT_EQ(link.countSent("255.255.255.255", "X"), 8);
  for (const auto& s : link.sent) {
    if (s.data != "X") continue;
    EXPECT_EQ(s.localPort, 24000);
    EXPECT_EQ(s.destPort, 65535);
    EXPECT_EQ(s.atMs, 1500);
  }
  EXPECT_TRUE(link.isOpen(Endpoint::Scan));
  EXPECT_EQ(reg().lastRequestKind, 5000);
  EXPECT_EQ(core->trace().lines(), QStringList({"He mandado un Scan", "He escaneado otra vez (1)"}));
}

TEST_F(ScanTest, GivesUpAfterFiveDialogTicksWithoutAnswer) {
  ASSERT_TRUE(scan().startScan());
  clock.advance(7499);
  EXPECT_TRUE(prompts.messages.isEmpty());
  // With no answer, bursts leave every 1500 ms; the fifth dialog tick, at 7500 ms, gives up
  // instead of probing.
  EXPECT_EQ(probeTimes(), (std::vector<qint64>{1500, 3000, 4500, 6000}));
  clock.advance(1);
  EXPECT_EQ(prompts.messages, QStringList({"There is no AMP's at Local Network"}));
  EXPECT_FALSE(looks().scanning().visible);
  EXPECT_FALSE(clock.isActive(TimerId::ScanningDialog));
  // The give-up resets the probe counter, so a new scan counts its tries from the start.
  EXPECT_EQ(scan().probeTries(), 0);
  EXPECT_EQ(core->trace().lines().last(), "He escaneado otra vez (5)");

  // The give-up brings back only what lets the operator start again or load a scene.
  const CommandsLook& c = looks().commands();
  for (MenuId m : {MenuId::File, MenuId::Presets, MenuId::Passwords}) EXPECT_TRUE(c.menuEnabled(m)) << int(m);
  for (MenuId m : {MenuId::View, MenuId::Config, MenuId::Report}) EXPECT_FALSE(c.menuEnabled(m)) << int(m);
  EXPECT_TRUE(c.menuEnabled(MenuId::Help));  // never taken
  for (CommandId t : {CommandId::Load, CommandId::LoadPreset1, CommandId::LoadPreset5, CommandId::ScanAmps})
    EXPECT_TRUE(c.toolEnabled(t)) << int(t);
  for (CommandId t : {CommandId::Save, CommandId::SavePreset, CommandId::AmpsConfig, CommandId::CompleteView,
                      CommandId::ReducedView, CommandId::ReportView, CommandId::ControlLock})
    EXPECT_FALSE(c.toolEnabled(t)) << int(t);

  // Nothing more is sent, and the operator may scan again.
  const auto sent = link.sent.size();
  clock.advance(10000);
  // After the give-up nothing more is sent during ten more seconds.
  EXPECT_EQ(link.sent.size(), sent);
  EXPECT_TRUE(scan().startScan());
}

TEST_F(ScanTest, PreparationReleasesKnownAmplifiersAndKeepsTheirSnapshot) {
  placeAmps({"10.77.1.1", "10.77.1.2"});
  reg().amp(2).id = "Stage";
  reg().amp(2).control.faderLock = true;
  reg().amp(2).control.a.thresholdMax = 12.7F;
  reg().amp(1).idDone = true;
  reg().amp(1).masterAcknowledged = true;
  for (TimerId t : {TimerId::Timer_Atenuadores, TimerId::Timer_Umbrales_Z, TimerId::Timer2,
                    TimerId::Timer_Leds_Zona, TimerId::TimerMax_Vum})
    clock.start(t);
  core->trace().trace("old line");
  int hidden = 0;
  core->scanHooks().hideThresholdPanel = [&](int) { ++hidden; };

  ASSERT_TRUE(scan().startScan());

  // Preparation sends 9 Disconnects to each known amplifier and hides the threshold panel once per
  // amplifier.
  EXPECT_EQ(link.countSent("10.77.1.1", hex("AD 0C DA")), 9);
  EXPECT_EQ(link.countSent("10.77.1.2", hex("AD 0C DA")), 9);
  EXPECT_EQ(hidden, 2);
  EXPECT_EQ(reg().snapshot(2).id, "Stage");
  EXPECT_TRUE(reg().snapshot(2).faderLock);
  // The snapshot keeps 12 where the record held 12.7.
  EXPECT_EQ(reg().snapshot(2).thresholdMaxA, 12);
  for (TimerId t : {TimerId::Timer_Atenuadores, TimerId::Timer_Umbrales_Z, TimerId::Timer2,
                    TimerId::Timer_Leds_Zona, TimerId::TimerMax_Vum})
    EXPECT_FALSE(clock.isActive(t)) << timerDef(t).name;
  EXPECT_FALSE(reg().amp(1).idDone);
  EXPECT_FALSE(reg().amp(1).masterAcknowledged);
  EXPECT_EQ(reg().scanCount, 0);
  // Addresses and count stay until the scan settles.
  EXPECT_EQ(reg().ampCount, 2);
  EXPECT_EQ(reg().amp(2).ipAddress, "10.77.1.2");
  // Preparation clears the trace, so "old line" is gone.
  EXPECT_TRUE(core->trace().lines().isEmpty());
  EXPECT_FALSE(link.isOpen(Endpoint::Loose));
  // The loose endpoint is not yet open; the TimerSueltas timer is left running to release loose
  // amplifiers later.
  EXPECT_TRUE(clock.isActive(TimerId::TimerSueltas));
  EXPECT_FALSE(looks().commands().toolEnabled(CommandId::ScanAmps));
  EXPECT_FALSE(looks().commands().menuEnabled(MenuId::File));
  // "Scan Amps" is inert while the scan runs.
  EXPECT_FALSE(scan().startScan());
}

TEST_F(ScanTest, ShownBlocksAskForConfirmation) {
  placeAmps({"10.77.1.1"});
  core->looks().updateAmp(1, [](AmpBlockLook& l) { l.visible = true; });
  core->looks().updateZone(3, [](ZoneStripLook& l) { l.visible = true; });

  // Answer 1 cancels: nothing is sent and the dialog stays hidden.
  prompts.answers = {1};  // "Cancel"
  EXPECT_FALSE(scan().startScan());
  EXPECT_EQ(prompts.questions,
            QStringList({"Confirm: The current scene data will be lost.\nDo you want to continue?"}));
  EXPECT_TRUE(link.sent.empty());
  EXPECT_FALSE(looks().scanning().visible);

  // Answer 0 goes ahead and hides the amp and zone blocks that were shown.
  prompts.answers = {0};  // "Yes"
  EXPECT_TRUE(scan().startScan());
  EXPECT_FALSE(looks().amp(1).visible);
  EXPECT_FALSE(looks().zone(3).visible);
}

TEST_F(ScanTest, PassesEndFiftyMillisecondsAfterTheLastAnswerOrTwoSecondsAfterThePrevious) {
  fleet.add("10.77.1.1");
  // Answers the dialog's probe and the probes of passes 1 to 3, then falls silent.
  fleet.answersBurst = [](int burst, int) { return burst <= 3; };
  ASSERT_TRUE(scan().startScan());
  ASSERT_TRUE(fleet.runUntil([&] { return settled(); }, 60000));

  // Dialog probe at 1500, answered at once; each answered pass ends 50 ms after the answer,
  // the silent ones 2 s after the previous pass.
  const std::vector<qint64> t = probeTimes();
  ASSERT_EQ(t.size(), 10U);  // the dialog's burst and passes 1 to 9
  EXPECT_EQ(t[0], 1500);
  EXPECT_EQ(t[1], 1550);
  EXPECT_EQ(t[2], 1600);
  EXPECT_EQ(t[3], 1650);
  EXPECT_EQ(t[4], 1700);
  // Passes 1, 2 and 3 were answered, so passes 2, 3 and 4 leave 50 ms apart (1550, 1600, 1650,
  // 1700). From pass 5 on, no answer comes, so each pass leaves 2 s after the previous one, which
  // puts pass 9 at 11700 and the settle at 13700.
  for (std::size_t i = 5; i < t.size(); ++i) EXPECT_EQ(t[i] - t[i - 1], 2000) << i;
  // Pass 10 settles 2 s after pass 9 and starts the claim.
  EXPECT_EQ(clock.nowMs(), t.back() + 2000);
  EXPECT_EQ(clock.ticks(TimerId::TimerConfig), 10);
  EXPECT_TRUE(clock.isActive(TimerId::TimerMaster0));
  EXPECT_EQ(positions(), QStringList({"10.77.1.1"}));
  EXPECT_EQ(looks().scanning().count, "( 1 Amps)");
  // The answer stopped the dialog's probes and its give-up.
  EXPECT_EQ(clock.ticks(TimerId::ScanningDialog), 1);
  EXPECT_TRUE(prompts.messages.isEmpty());
  EXPECT_TRUE(core->trace().lines().contains("************ Mando Scan 9***********"));
  EXPECT_TRUE(core->trace().lines().contains("Recibo X de 10.77.1.1"));
}

TEST_F(ScanTest, AnswersInAnotherOrderPerPassKeepTheOrderOfFirstAnswer) {
  for (const char* a : {"10.77.1.10", "10.77.1.20", "10.77.1.30"}) fleet.add(a);
  // First burst: 30, 10, 20; then reversed every other pass.
  fleet.probeOrder = [](int burst) {
    // Burst 0 answers in the order 30, 10, 20; later bursts alternate between two other orders,
    // which must not reorder positions.
    if (burst == 0) return std::vector<int>{2, 0, 1};
    return burst % 2 ? std::vector<int>{1, 0, 2} : std::vector<int>{2, 1, 0};
  };
  ASSERT_TRUE(scan().startScan());
  ASSERT_TRUE(fleet.runUntil([&] { return settled(); }, 60000));
  EXPECT_EQ(positions(), QStringList({"10.77.1.30", "10.77.1.10", "10.77.1.20"}));
  EXPECT_EQ(reg().scanCount, 3);
  EXPECT_EQ(reg().displayCount, 3);
  for (int p = 1; p <= 3; ++p) {
    // displayOrder is indexed from 1 and maps each position to itself; scanAddresses is indexed
    // from 0.
    EXPECT_EQ(reg().displayOrder.at(std::size_t(p)), p);
    EXPECT_EQ(reg().scanAddresses.at(std::size_t(p - 1)), reg().amp(p).ipAddress);
    EXPECT_FALSE(reg().amp(p).carriedOver);
  }
}

TEST_F(ScanTest, AnAddressMissingFromLaterPassesStaysInTheRegistry) {
  for (const char* a : {"10.77.1.1", "10.77.1.2", "10.77.1.3"}) fleet.add(a);
  // The second amplifier answers only the dialog's probe.
  fleet.answersBurst = [](int burst, int amp) { return amp != 1 || burst == 0; };
  ASSERT_TRUE(scan().startScan());
  ASSERT_TRUE(fleet.runUntil([&] { return settled(); }, 60000));
  EXPECT_EQ(positions(), QStringList({"10.77.1.1", "10.77.1.2", "10.77.1.3"}));
}

TEST_F(ScanTest, ReScanPutsKnownAmplifiersFirstInOldOrderWithTheirData) {
  // B at old position 1, A at old position 2, D known but gone; C is new.
  placeAmps({"10.77.1.2", "10.77.1.1", "10.77.1.4"});
  AmpRegistry& r = reg();
  auto setUp = [&](int p, const char* name, int zone, int zoneCode, float maxA, bool lock) {
    AmpRecord& a = r.amp(p);
    a.id = name;
    a.id1 = QString(name) + "-A";
    a.id2 = QString(name) + "-B";
    a.serialField = "1234    0001    ";
    a.serialNumber = "1234    ";
    a.modelText = "0001    ";
    a.control.zone = zone;
    a.control.a.thresholdMax = maxA;
    a.control.b.thresholdMin = 3.0F;
    a.control.faderLock = lock;
    r.zone(zone).zoneAttCode = zoneCode;
  };
  setUp(1, "B", 4, 12, 16.0F, true);
  setUp(2, "A", 7, 30, 8.0F, false);
  r.amp(2).control.bridged = true;
  setUp(3, "D", 9, 5, 5.0F, true);
  // Position 3 goes to the new amplifier; the lock of the old position 3 must not follow it.
  fleet.add("10.77.1.1");  // A answers first
  fleet.add("10.77.1.3");  // C
  fleet.add("10.77.1.2");  // B

  ASSERT_TRUE(scan().startScan());
  ASSERT_TRUE(fleet.runUntil([&] { return settled(); }, 60000));

  EXPECT_EQ(positions(), QStringList({"10.77.1.2", "10.77.1.1", "10.77.1.3"}));
  const AmpRecord& b = r.amp(1);
  const AmpRecord& a = r.amp(2);
  const AmpRecord& c = r.amp(3);
  EXPECT_TRUE(b.carriedOver);
  EXPECT_TRUE(a.carriedOver);
  EXPECT_FALSE(c.carriedOver);
  EXPECT_EQ(b.id, "B");
  EXPECT_EQ(a.id, "A");
  EXPECT_EQ(a.id1, "A-A");
  EXPECT_EQ(a.id2, "A-B");
  EXPECT_EQ(a.serialField, "1234    0001    ");
  EXPECT_EQ(a.modelText, "0001    ");
  EXPECT_EQ(b.control.zone, 4);
  EXPECT_EQ(a.control.zone, 7);
  EXPECT_TRUE(a.control.bridged);
  EXPECT_FALSE(b.control.bridged);
  EXPECT_FLOAT_EQ(b.control.a.thresholdMax, 16.0F);
  EXPECT_FLOAT_EQ(a.control.a.thresholdMax, 8.0F);
  EXPECT_FLOAT_EQ(a.control.b.thresholdMin, 3.0F);
  EXPECT_TRUE(b.control.faderLock);
  EXPECT_FALSE(a.control.faderLock);
  // C takes position 3, but neither C nor snapshot 3 inherits D's fader lock.
  EXPECT_FALSE(c.control.faderLock);
  EXPECT_FALSE(r.snapshot(3).faderLock);
  EXPECT_EQ(r.zone(4).zoneAttCode, 12);
  EXPECT_EQ(r.zone(7).zoneAttCode, 30);
  EXPECT_TRUE(r.zone(4).zoneDataReceived);
  EXPECT_TRUE(r.zone(7).zoneDataReceived);
  // The snapshot now follows the new positions.
  EXPECT_EQ(r.snapshot(1).id, "B");
  EXPECT_EQ(r.snapshot(2).id, "A");
  EXPECT_EQ(r.snapshot(2).zone, 7);
  EXPECT_EQ(r.ampCount, 3);
  EXPECT_EQ(r.findPosition("10.77.1.4"), 0);
}

TEST_F(ScanTest, LoopbackAnswersAreIgnored) {
  ASSERT_TRUE(scan().startScan());
  clock.advance(1500);
  ASSERT_TRUE(link.inject(Endpoint::Scan, "127.0.0.1", "X"));
  EXPECT_EQ(reg().scanCount, 0);
  EXPECT_FALSE(clock.isActive(TimerId::TimerConfig));
  EXPECT_TRUE(clock.isActive(TimerId::ScanningDialog));
  EXPECT_FALSE(core->trace().lines().contains("Recibo X de 127.0.0.1"));
}

TEST_F(ScanTest, MoreThanAHundredAnswersFillTheTablesAndNoMore) {
  for (int i = 1; i <= 105; ++i) fleet.add(QStringLiteral("10.77.2.%1").arg(i));
  ASSERT_TRUE(scan().startScan());
  ASSERT_TRUE(fleet.runUntil([&] { return settled(); }, 60000));
  // 105 amplifiers answer, but only 100 are kept. Address 101 is not in the registry, and the
  // trace names 105 as an ignored address.
  EXPECT_EQ(reg().scanCount, 100);
  EXPECT_EQ(reg().ampCount, 100);
  EXPECT_EQ(scan().settledCount(), 100);
  EXPECT_EQ(reg().amp(100).ipAddress, "10.77.2.100");
  EXPECT_EQ(reg().findPosition("10.77.2.101"), 0);
  EXPECT_EQ(looks().scanning().count, "( 100 Amps)");
  EXPECT_TRUE(core->trace().lines().contains("Scan list full (100), ignored 10.77.2.105"));
}

TEST_F(ScanTest, AnAnswerAfterTheSettleChangesNothing) {
  fleet.add("10.77.1.1");
  ASSERT_TRUE(scan().startScan());
  ASSERT_TRUE(fleet.runUntil([&] { return settled(); }, 60000));
  // An answer arriving after the settle changes neither count and does not restart TimerConfig.
  ASSERT_TRUE(link.inject(Endpoint::Scan, "10.77.1.7", "AMP"));
  EXPECT_EQ(reg().scanCount, 1);
  EXPECT_EQ(reg().ampCount, 1);
  EXPECT_FALSE(clock.isActive(TimerId::TimerConfig));
}

TEST_F(ScanTest, TheDialogAloneCollectsAnswersLikeAFullScan) {
  // "Add Amp": the configuration dialog saved its rows (the snapshot) and shows the dialog only.
  placeAmps({"10.77.1.1"});
  reg().amp(1).id = "Stage";
  reg().amp(1).control.zone = 3;
  // Only the snapshot carries amplifier 1's data into the dialog-only scan; it reappears as
  // carried over at position 1.
  reg().takeSnapshot();
  fleet.add("10.77.1.1");
  fleet.add("10.77.1.2");

  scan().showScanningDialog();
  ASSERT_TRUE(fleet.runUntil([&] { return settled(); }, 60000)) << prompts.messages.join(", ").toStdString();
  EXPECT_TRUE(prompts.messages.isEmpty());
  EXPECT_EQ(positions(), QStringList({"10.77.1.1", "10.77.1.2"}));
  EXPECT_TRUE(reg().amp(1).carriedOver);
  EXPECT_EQ(reg().amp(1).id, "Stage");
  EXPECT_EQ(reg().amp(1).control.zone, 3);
  EXPECT_FALSE(reg().amp(2).carriedOver);
  EXPECT_EQ(looks().scanning().count, "( 2 Amps)");
  EXPECT_TRUE(clock.isActive(TimerId::TimerMaster0));
}

TEST_F(ScanTest, AScanLetsEachEndpointFailureBeShownAgain) {
  placeAmps({"10.77.1.1"});
  struct Case {
    quint16 port;
    bool failOpen;
    const char* message;
  };
  // For each failure kind, the second failing send is silent until startScan re-arms the message,
  // which then appears once more.
  for (const Case& c : {Case{26000, true, "Unable to open UDP port no. 26000"},
                        Case{26000, false, "Unable to use UDP port no. 26000"}}) {
    SCOPED_TRACE(c.message);
    prompts.messages.clear();
    link.failOpenPorts.clear();
    link.failSendPorts.clear();
    (c.failOpen ? link.failOpenPorts : link.failSendPorts) = {c.port};
    core->link().sendCommand(1, Command::RequestZone);
    core->link().sendCommand(1, Command::RequestZone);
    EXPECT_EQ(prompts.messages, QStringList({c.message}));

    ASSERT_TRUE(scan().startScan());
    core->link().sendCommand(1, Command::RequestZone);
    core->link().sendCommand(1, Command::RequestZone);
    EXPECT_EQ(prompts.messages, QStringList({c.message, c.message}));
    // Back to idle for the next case: the scan gives up without answers.
    link.failOpenPorts.clear();
    link.failSendPorts.clear();
    // Failures are cleared before the clock advances 7500 ms, letting the scan give up and return
    // to Idle for the next case.
    clock.advance(7500);
    ASSERT_EQ(scan().state(), DiscoveryScan::State::Idle);
  }
}

TEST_F(ScanTest, ProgressStaysEmptyDuringDiscovery) {
  fleet.add("10.77.1.1");
  fleet.add("10.77.1.2");
  ASSERT_TRUE(scan().startScan());
  ASSERT_TRUE(fleet.runUntil([&] { return settled(); }, 60000));
  EXPECT_EQ(looks().scanning().progressMaximum, 12);
  // After settling, the progress position is 10 - 13, that is -3, against a maximum of 12.
  EXPECT_EQ(looks().scanning().progressPosition, 10 - 13);
}

}  // namespace
}  // namespace corvane

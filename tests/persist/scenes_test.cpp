// Scene commands: saves, quick-preset and dialog loads, the claim of the amplifiers, the
// timed restore, captions and the start-up option.
#include "persist/scenes.h"
#include "persist_helpers.h"
#include "support/bytes.h"
#include "support/fake_link.h"
#include "support/fake_prompts.h"
#include "support/virtual_clock.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace scenekeys;
using test::configureFleet;
using test::fileBytes;
using test::hex;

// Records every step the load and the restore ask of the other subsystems.
class RecordingHost : public SceneHost {
 public:
  // Every override appends one text line to `calls`, so a test can compare the exact order of host
  // steps as a string list; booleans print as 1 or 0, as in "showUpdating 1".
  void releaseForLoad() override { calls << "releaseForLoad"; }
  void showUpdating(bool shown) override { calls << QStringLiteral("showUpdating %1").arg(shown); }
  void setScanAmpsEnabled(bool on) override { calls << QStringLiteral("scanAmps %1").arg(on); }
  void clearTree() override { calls << "clearTree"; }
  void clearWindow() override { calls << "clearWindow"; }
  void detachHandlers(int p) override { calls << QStringLiteral("detach %1").arg(p); }
  void buildBlock(int p) override { calls << QStringLiteral("buildBlock %1").arg(p); }
  void rebuildZonesAndTree() override { calls << "rebuildZonesAndTree"; }
  void applyTreeSelection() override { calls << "applyTreeSelection"; }
  void attachHandlers() override { calls << "attachHandlers"; }
  void sendTabKey() override { calls << "tab"; }
  void enableAfterLoad(bool haveAmps) override {
    calls << QStringLiteral("enableAfterLoad %1").arg(haveAmps);
  }
  void resetSupervision(int p) override { calls << QStringLiteral("resetSupervision %1").arg(p); }
  void requestTelemetry(int p) override { calls << QStringLiteral("telemetry %1").arg(p); }
  // Hands back the `meter` field, so a test can seed what the scene manager reads; meterMode 5 set
  // before a load comes back as the first number of the "meters" line at the end of the restore.
  [[nodiscard]] MeterSettings meterSettings() const override { return meter; }
  void applySceneMeters(const MeterSettings& m, int signal) override {
    calls << QStringLiteral("meters %1 %2 %3 %4 %5 signal %6")
                 .arg(m.meterMode)
                 .arg(m.levelScale)
                 .arg(m.voutScale)
                 .arg(m.currentScale)
                 .arg(m.powerScale)
                 .arg(signal);
  }
  // Report options round-trip through the `report` field without adding a line to `calls`.
  [[nodiscard]] ReportOptions reportOptions() const override { return report; }
  void setReportOptions(const ReportOptions& r) override { report = r; }
  void showPower(int p, bool on) override { calls << QStringLiteral("power %1 %2").arg(p).arg(on); }
  void putFader(int p, int ch, int pos) override {
    calls << QStringLiteral("putFader %1 %2 %3").arg(p).arg(ch).arg(pos);
  }
  void putZoneFader(int z, int pos) override {
    calls << QStringLiteral("putZoneFader %1 %2").arg(z).arg(pos);
  }
  void muteClicked(int p, int ch) override { calls << QStringLiteral("mute %1 %2").arg(p).arg(ch); }
  void soloClicked(int p, int ch) override { calls << QStringLiteral("solo %1 %2").arg(p).arg(ch); }
  void faderClicked(int p, int ch) override { calls << QStringLiteral("fader %1 %2").arg(p).arg(ch); }
  void showZoneMute(int z) override { calls << QStringLiteral("showZoneMute %1").arg(z); }
  void showZoneSolo(int z) override { calls << QStringLiteral("showZoneSolo %1").arg(z); }
  void zoneSoloClicked(int z) override { calls << QStringLiteral("zoneSolo %1").arg(z); }
  void zoneFaderClicked(int z) override { calls << QStringLiteral("zoneFader %1").arg(z); }
  void toggleOnLine(int p) override { calls << QStringLiteral("onLine %1").arg(p); }

  // Returns the recorded steps and empties the list, so each later check sees only the steps since
  // the previous take.
  QStringList take() { return std::exchange(calls, {}); }

  QStringList calls;
  MeterSettings meter;
  ReportOptions report;
};

class ScenesTest : public ::testing::Test {
 protected:
  ScenesTest() {
    folder = dir.path() + "/";
    link.clock = [this] { return clock.nowMs(); };
    reg.initialiseRegistry("10.77.0.1");
    scenes.setHost(&host);
    scenes.setProgramFolder(folder);
    scenes.setReleaseLoose([this] { host.calls << "releaseLoose"; });
    scenes.setModeText([] { return QStringLiteral("Manager Mode"); });
    scenes.installTimers();
  }

  // A saved preset of `n` amplifiers; afterwards the registry is as after a fresh start.
  void savePreset(int slot, int n, const QString& alias = {}) {
    configureFleet(reg, n);
    // Only slots 0 to 5 carry an alias here; a slot such as 7 is saved without touching the alias
    // list.
    if (slot <= 5) scenes.aliases().at(std::size_t(slot)) = alias;
    ASSERT_TRUE(scenes.saveSlot(slot));
    // Resetting the registry after the save means a later load has to rebuild every amplifier from
    // the file; the link records and host calls are cleared so checks count only what the load
    // does.
    reg.initialiseRegistry("10.77.0.1");
    if (slot <= 5) scenes.aliases().at(std::size_t(slot)).clear();
    link.clearRecords();
    host.calls.clear();
  }
  // Counts the datagrams sent to one address whose payload equals `data` exactly.
  int sentTo(const QString& address, const QByteArray& data) { return link.countSent(address, data); }

  QTemporaryDir dir;
  QString folder;
  test::FakeUdpLink link;
  test::VirtualClock clock;
  test::FakePrompts prompts;
  AmpRegistry reg;
  // Members are built in declaration order, so `reg`, `link` and `prompts` exist before `lk` takes
  // them, and the store and settings exist before `scenes`; `host` comes later but is only handed
  // over by pointer in the constructor body.
  Link lk{reg, link, prompts};
  DiskFileStore store;
  AppSettings settings;
  SceneManager scenes{reg, lk, clock, prompts, store, settings};
  RecordingHost host;
};

// A slot save writes Presets/S<n>.SCN holding the bare file name, the slot's alias, the amplifier
// count and per-amplifier sections such as the bridge entry for amplifier 3.
TEST_F(ScenesTest, SaveIntoASlotWritesTheFullFormUnderItsOwnName) {
  configureFleet(reg, 3);
  scenes.aliases().at(2) = "Stage";
  EXPECT_TRUE(scenes.saveSlot(2));
  EXPECT_EQ(scenes.slotPath(2), folder + "Presets/S2.SCN");
  const ProfileDocument d = loadProfile(store, scenes.slotPath(2));
  EXPECT_EQ(d.readString(kLastFile, kName, ""), "S2.SCN");
  EXPECT_EQ(d.readString(kAlias, kName, ""), "Stage");
  EXPECT_EQ(d.readString(kCount, kTotal, ""), "3");
  EXPECT_TRUE(d.value(kBridge, "3").has_value());
  EXPECT_TRUE(prompts.messages.isEmpty());

  // With no amplifiers the save reports failure and leaves no file behind.
  reg.ampCount = 0;  // nothing is written for an empty registry
  EXPECT_FALSE(scenes.saveSlot(3));
  EXPECT_FALSE(QFile::exists(scenes.slotPath(3)));
}

// The dialog save records the full chosen path rather than the bare name, and writes no alias
// section.
TEST_F(ScenesTest, SaveThroughTheDialogWritesTheShortForm) {
  configureFleet(reg, 2);
  const QString path = folder + "show.SCN";
  prompts.fileAnswers = {path};
  scenes.saveThroughDialog();
  ASSERT_EQ(prompts.fileDialogs.size(), 1);
  const FileDialogRequest& dialog = prompts.fileDialogs.first();
  EXPECT_EQ(dialog.title, "Save to File");
  EXPECT_EQ(dialog.filter, "Preset Files (*.SCN) |*.SCN");
  EXPECT_EQ(dialog.defaultExtension, "SCN");
  EXPECT_EQ(dialog.initialFolder, folder + "Scenes/");
  EXPECT_EQ(dialog.fileName, "");
  EXPECT_TRUE(dialog.save);
  const ProfileDocument d = loadProfile(store, path);
  EXPECT_EQ(d.readString(kLastFile, kName, ""), path);
  EXPECT_EQ(d.readString(kPower, "1", ""), "0");
  EXPECT_FALSE(d.value(kAlias, kName).has_value());

  // After a cancel the next dialog is pre-filled with the path chosen before, and no message is
  // shown.
  prompts.fileAnswers = {std::nullopt};  // cancelled: the last path is offered, nothing written
  scenes.saveThroughDialog();
  EXPECT_EQ(prompts.fileDialogs.last().fileName, path);
  EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(ScenesTest, FailedSavesKeepThePreviousFile) {
  configureFleet(reg, 2);
  const QString path = folder + "show.SCN";
  ASSERT_TRUE(test::writeBytes(path, "[NUM_DE_ETAPAS]\r\nTotal=9\r\n"));
  // The store hook fails every write partway, so each save must fail while leaving the older file
  // byte for byte.
  store.midWrite = [](const QString&) { return false; };
  prompts.fileAnswers = {path};
  scenes.saveThroughDialog();
  EXPECT_EQ(prompts.messages, QStringList{"It's impossible to save the file"});
  EXPECT_EQ(fileBytes(path), "[NUM_DE_ETAPAS]\r\nTotal=9\r\n");

  prompts.messages.clear();
  QDir().mkpath(folder + "Presets");
  ASSERT_TRUE(test::writeBytes(scenes.slotPath(0), "[NUM_DE_ETAPAS]\r\nTotal=7\r\n"));
  EXPECT_FALSE(scenes.saveSlot(0));
  ASSERT_EQ(prompts.messages.size(), 1);
  // A slot save failure is reported as "Cannot write <path>: " followed by a reason.
  EXPECT_TRUE(prompts.messages.first().startsWith("Cannot write " + scenes.slotPath(0) + ": "));
  EXPECT_EQ(fileBytes(scenes.slotPath(0)), "[NUM_DE_ETAPAS]\r\nTotal=7\r\n");

  // A "Presets" that is no folder: the message, and nothing else breaks.
  store.midWrite = nullptr;
  prompts.messages.clear();
  // A plain file named Presets stands where the folder should be, so the slot save cannot create
  // its file; one message is shown.
  QDir(folder + "Presets").removeRecursively();
  ASSERT_TRUE(test::writeBytes(folder + "Presets", "x"));
  EXPECT_FALSE(scenes.saveSlot(1));
  EXPECT_EQ(prompts.messages.size(), 1);
}

// A missing preset leaves registry, host, link, status bar and loading flags as they were, but the
// path is still remembered as the last scene path.
TEST_F(ScenesTest, LoadingAMissingPresetChangesNothing) {
  configureFleet(reg, 2);
  scenes.refreshCaptions(" ");
  const StatusBarLook before = scenes.statusBar();
  scenes.loadQuickPreset(3);
  EXPECT_EQ(prompts.messages, QStringList{"The file does not exist"});
  EXPECT_EQ(reg.ampCount, 2);
  EXPECT_EQ(reg.amp(2).id, "Amp2");
  EXPECT_TRUE(host.calls.isEmpty());
  EXPECT_TRUE(link.sent.empty());
  EXPECT_EQ(scenes.statusBar(), before);
  EXPECT_FALSE(scenes.sceneLoading());
  EXPECT_FALSE(scenes.scenePresent());
  EXPECT_EQ(scenes.lastScenePath(), scenes.slotPath(3));
}

// A scene naming the subnet's broadcast address once claimed, renamed and unmuted every
// amplifier of the segment. Such an address is refused, with its file line, and never sent to.
TEST_F(ScenesTest, ABroadcastOrOwnAddressInASceneIsRefusedWithItsLine) {
  reg.localNetmask = "255.255.0.0";
  ASSERT_TRUE(QDir().mkpath(folder + "Presets"));
  ASSERT_TRUE(
      test::writeBytes(scenes.slotPath(3),
                       "[NUM_DE_ETAPAS]\r\nTotal=3\r\n[IP's]\r\n1=010.077.001.001\r\n"
                       "2=10.77.255.255\r\n3=10.77.0.1\r\n[UBICACION ETAPA]\r\n1=1\r\n2=1\r\n3=1\r\n"));
  scenes.loadQuickPreset(3);
  ASSERT_EQ(prompts.messages.size(), 1) << prompts.messages.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(prompts.messages[0].startsWith("These amplifier addresses of S3.SCN were refused"))
      << prompts.messages[0].toStdString();
  EXPECT_TRUE(prompts.messages[0].endsWith("\nline 5: 10.77.255.255\nline 6: 10.77.0.1"))
      << prompts.messages[0].toStdString();
  EXPECT_EQ(reg.amp(1).ipAddress, "10.77.1.1");
  EXPECT_GT(sentTo("10.77.1.1", "L"), 0);
  for (const auto& s : link.sent) {
    EXPECT_NE(s.dest, "10.77.255.255");
    EXPECT_NE(s.dest, "10.77.0.1");
    EXPECT_NE(s.dest, "8.63.1.1");
  }
}

// The third status-bar field shows the report mark while it is set, even across caption refreshes.
TEST_F(ScenesTest, TheStatusBarMarksAFailingReport) {
  scenes.refreshCaptions(" ");
  EXPECT_EQ(scenes.statusBar().third, "");
  scenes.setReportFailing(true);
  EXPECT_EQ(scenes.statusBar().third, "Report failing");
  scenes.refreshCaptions(" ");  // a caption refresh keeps the mark
  EXPECT_EQ(scenes.statusBar().third, "Report failing");
  scenes.setReportFailing(false);
  EXPECT_EQ(scenes.statusBar().third, "");
}

TEST_F(ScenesTest, QuickPresetLoadClaimsTellsAndRestores) {
  host.meter.meterMode = 5;
  savePreset(2, 2, "Stage");
  // Timer2 runs before the load; the load stops it and the Delay2 step starts it again.
  clock.start(TimerId::Timer2);
  int restoreEnds = 0;
  scenes.setRestoreEnded([&restoreEnds] { ++restoreEnds; });

  scenes.loadQuickPreset(2);
  // Set between the load and the timed restore, standing in for the power state telemetry would
  // report in that window.
  reg.amp(1).monitor.reportedOn = true;  // what telemetry will have said by the restore
  EXPECT_TRUE(scenes.sceneLoading());
  EXPECT_TRUE(scenes.scenePresent());
  EXPECT_EQ(scenes.aliases().at(2), "Stage");
  EXPECT_EQ(reg.ampCount, 2);
  EXPECT_EQ(reg.amp(2).ipAddress, "10.77.1.2");
  EXPECT_EQ(reg.zone(1).zoneMemberCount, 1);
  EXPECT_EQ(reg.activeZoneCount, 2);
  // Per amplifier the block is built and its supervision reset in turn, after all handlers are
  // detached; the tree selection is applied twice here, against once for a scene without
  // amplifiers.
  EXPECT_EQ(host.take(), (QStringList{"releaseLoose", "releaseForLoad", "showUpdating 1", "scanAmps 0",
                                      "clearTree", "clearWindow", "detach 1", "detach 2", "buildBlock 1",
                                      "resetSupervision 1", "buildBlock 2", "resetSupervision 2",
                                      "rebuildZonesAndTree", "applyTreeSelection", "applyTreeSelection"}));
  EXPECT_EQ(scenes.statusBar(), (StatusBarLook{"Manager Mode", "Stage", ""}));
  EXPECT_EQ(scenes.presetCaption(2), "Load Stage");

  // Three claims a second apart, then zone and names five times each.
  EXPECT_EQ(clock.nowMs(), 3000);
  for (const char* a : {"10.77.1.1", "10.77.1.2"}) {
    EXPECT_EQ(sentTo(a, "L"), 3) << a;
    EXPECT_EQ(sentTo(a, "SDI10.77.0.1"), 3);
  }
  EXPECT_EQ(sentTo("10.77.1.2", hex("AD 3E 02 00 00 00 DA")), 5);
  EXPECT_EQ(
      sentTo("10.77.1.1", hex("AD 0E 41 6D 70 31 20 20 20 20 30 20 4C 31 20 20 20 20 20 20 20 20 52 31 20 20 "
                              "20 20 20 20 20 20 DA")),
      5);
  // The scan endpoint is closed after the load; the reply endpoint opens only on the Delay2 step.
  EXPECT_FALSE(lk.isOpen(Endpoint::Scan));
  EXPECT_FALSE(clock.isActive(TimerId::Timer2));
  for (TimerId t :
       {TimerId::Delay2, TimerId::Timer_Eventos, TimerId::Timer_Umbrales_Z, TimerId::TimerApagadas}) {
    EXPECT_TRUE(clock.isActive(t)) << timerDef(t).name;
  }

  // Time 5000: Delay2 asks telemetry of each amplifier and hands over to Timer2. Another 500 ms
  // fires Timer_Eventos, which reattaches the handlers.
  clock.advance(2000);  // Delay2: telemetry, reception, supervision
  EXPECT_EQ(host.take(), (QStringList{"telemetry 1", "telemetry 2"}));
  EXPECT_TRUE(lk.isOpen(Endpoint::Reply));
  EXPECT_TRUE(clock.isActive(TimerId::Timer2));
  EXPECT_FALSE(clock.isActive(TimerId::Delay2));
  clock.advance(500);  // Timer_Eventos
  EXPECT_EQ(host.take(), QStringList{"attachHandlers"});

  // The restore of faders, power, mute and solo runs 50 ms after Delay3 starts; zone faders come
  // first, then each amplifier in number order, then each zone.
  clock.start(TimerId::Delay3);  // as the attenuation reconciliation does while loading
  clock.advance(50);
  // Fleet: amp 1 zone 1, fader A -1, B -3, solo A; amp 2 zone 2, fader A -2, B -6, mute A,
  // solo B. Zone 2 muted; zone faders at minus their number.
  EXPECT_EQ(host.take(),
            (QStringList{"putZoneFader 1 -1", "putZoneFader 2 -2", "power 1 1", "putFader 1 1 -1",
                         "putFader 1 2 -3", "solo 1 1", "fader 1 1", "fader 1 2", "power 2 0",
                         "putFader 2 1 -2", "putFader 2 2 -6", "mute 2 1", "solo 2 2", "fader 2 1",
                         "fader 2 2", "zoneFader 1", "showZoneMute 2", "zoneFader 2"}));
  EXPECT_TRUE(reg.amp(1).control.powerOn);
  EXPECT_TRUE(reg.zone(2).zoneMute);
  EXPECT_TRUE(clock.isActive(TimerId::Retardo));
  EXPECT_EQ(restoreEnds, 0);

  // Retardo, 100 ms later, ends the load: the tab key, scene meters, hiding the update notice and
  // enabling controls, with the restore-ended callback called exactly once.
  clock.advance(100);  // Retardo
  EXPECT_FALSE(scenes.sceneLoading());
  EXPECT_EQ(restoreEnds, 1);  // told once, at the last step
  EXPECT_EQ(host.take(),
            (QStringList{"tab", "meters 5 4 1 2 2 signal 1", "showUpdating 0", "enableAfterLoad 1"}));
  EXPECT_TRUE(clock.isActive(TimerId::TimerMax_Vum));
  EXPECT_FALSE(clock.isActive(TimerId::Retardo));
}

// An off-line amplifier is first marked on line so that the host's toggle, "onLine 3", takes it
// off the same way an operator would; on-line amplifiers get no toggle.
TEST_F(ScenesTest, RestoreTakesOffLineAmplifiersOffTheRegularWay) {
  savePreset(1, 3);  // amplifier 3 is off line in the fleet
  scenes.loadQuickPreset(1);
  EXPECT_FALSE(reg.amp(3).control.onLine);
  clock.start(TimerId::Delay3);
  clock.advance(50);
  host.calls.clear();
  clock.advance(100);
  EXPECT_TRUE(reg.amp(3).control.onLine);  // set, for the toggle to take it off
  EXPECT_TRUE(host.calls.contains("onLine 3"));
  EXPECT_FALSE(host.calls.contains("onLine 1"));
}

// Once blocks are drawn the load sends no claim rounds, so the clock stays at 0, yet the zone
// message still goes out five times.
TEST_F(ScenesTest, ClaimRoundsOnlyBeforeBlocksAreDrawn) {
  savePreset(1, 2);
  scenes.setBlocksDrawn();
  scenes.loadQuickPreset(1);
  EXPECT_EQ(clock.nowMs(), 0);
  EXPECT_EQ(sentTo("10.77.1.1", "L"), 0);
  EXPECT_EQ(sentTo("10.77.1.1", hex("AD 3E 01 00 00 00 DA")), 5);
}

// Flags of amplifier 2 lie beyond the old count of one. The load clears them in the registry,
// while the restore values keep the saved pressed mute of true, so the restore starts from cleared
// flags.
TEST_F(ScenesTest, StaleFlagsBeyondTheOldCountDoNotTurnPressesIntoReleases) {
  savePreset(1, 2);
  reg.ampCount = 1;
  reg.amp(2).control.a.pressedMute = true;  // left over from an older set-up
  reg.amp(2).control.b.solo = true;
  scenes.loadQuickPreset(1);
  EXPECT_FALSE(reg.amp(2).control.a.pressedMute);
  EXPECT_FALSE(reg.amp(2).control.b.solo);
  EXPECT_EQ(scenes.restoreValues().amps.at(2).a.pressedMute, true);
}

// With every amplifier outside any zone, no block is built, no zone message is sent, no zone
// counts as active and blocks stay undrawn.
TEST_F(ScenesTest, AllAmplifiersWithoutZoneGiveAnEmptyWindow) {
  configureFleet(reg, 2);
  reg.amp(1).control.zone = 0;
  reg.amp(2).control.zone = 0;
  for (int z = 1; z <= kMaxZones; ++z) reg.zone(z).zoneActive = false;
  ASSERT_TRUE(scenes.saveSlot(4));
  reg.initialiseRegistry("10.77.0.1");
  link.clearRecords();
  scenes.loadQuickPreset(4);
  for (const QString& c : host.calls) EXPECT_FALSE(c.startsWith("buildBlock")) << c.toStdString();
  EXPECT_EQ(sentTo("10.77.1.1", hex("AD 3E 00 00 00 00 DA")), 0);
  EXPECT_EQ(reg.activeZoneCount, 0);
  EXPECT_FALSE(scenes.blocksDrawn());
}

// Before a dialog load replaces the current three-amplifier set-up, that set-up is saved to slot
// 0; the file's alias is not taken, and the scene text shows the file name until the next caption
// refresh.
TEST_F(ScenesTest, DialogLoadSavesTheLastSceneFirstAndKeepsAliases) {
  savePreset(4, 2, "Four");
  // The operator's current set-up, with blocks shown.
  configureFleet(reg, 3);
  scenes.setBlocksDrawn();
  scenes.aliases().at(4) = "Mine";
  prompts.fileAnswers = {scenes.slotPath(4)};
  scenes.loadThroughDialog();
  EXPECT_EQ(prompts.fileDialogs.last().title, "Load From File");
  EXPECT_FALSE(prompts.fileDialogs.last().save);
  EXPECT_EQ(loadProfile(store, scenes.slotPath(0)).readString(kCount, kTotal, ""), "3");  // saved first
  EXPECT_EQ(reg.ampCount, 2);
  EXPECT_EQ(scenes.aliases().at(4), "Mine");  // a dialog load changes no alias
  EXPECT_EQ(scenes.presetSlot(), kDialogSlot);
  EXPECT_EQ(scenes.statusBar().sceneText, "S4.SCN");
  scenes.refreshCaptions(" ");
  EXPECT_EQ(scenes.statusBar().sceneText, " ");

  // Load Last Scene returns to the set-up that was shown.
  scenes.loadQuickPreset(0);
  EXPECT_EQ(reg.ampCount, 3);
  EXPECT_EQ(scenes.statusBar().sceneText, "");
  // The quick-preset load reads the alias of its own slot.
  scenes.loadQuickPreset(4);
  EXPECT_EQ(scenes.aliases().at(4), "Four");
}

// A cancelled dialog leaves the last scene path empty and shows nothing; a vanished file brings
// the not-exist message with the registry kept.
TEST_F(ScenesTest, DialogCancelledOrFileGone) {
  configureFleet(reg, 1);
  prompts.fileAnswers = {std::nullopt};
  scenes.loadThroughDialog();
  EXPECT_EQ(scenes.lastScenePath(), "");
  EXPECT_TRUE(prompts.messages.isEmpty());
  EXPECT_EQ(reg.ampCount, 1);

  prompts.fileAnswers = {folder + "gone.SCN"};
  scenes.loadThroughDialog();
  EXPECT_EQ(prompts.messages, QStringList{"The file does not exist"});
  EXPECT_EQ(reg.ampCount, 1);
  EXPECT_EQ(prompts.fileDialogs.size(), 2);
}

// Even when slot 0 is missing, the loose release runs and the status bar is refreshed with the
// mode text.
TEST_F(ScenesTest, LoadLastSceneAlwaysReleasesAndRefreshes) {
  clock.start(TimerId::Timer2);
  scenes.loadQuickPreset(0);  // no S0 yet
  EXPECT_EQ(host.calls, QStringList{"releaseLoose"});
  EXPECT_EQ(prompts.messages, QStringList{"The file does not exist"});
  EXPECT_EQ(scenes.statusBar().modeText, "Manager Mode");

  // A last scene without amplifiers loads, keeps Timer2 and applies no extra tree selection.
  QDir().mkpath(folder + "Presets");
  // A file with a total of zero still loads: Timer2 keeps running, the tree selection is applied
  // once and a scene counts as present.
  ASSERT_TRUE(test::writeBytes(scenes.slotPath(0), "[NUM_DE_ETAPAS]\r\nTotal=0\r\n"));
  host.calls.clear();
  scenes.loadQuickPreset(0);
  EXPECT_TRUE(clock.isActive(TimerId::Timer2));
  EXPECT_EQ(host.calls.count("applyTreeSelection"), 1);
  EXPECT_TRUE(scenes.scenePresent());
}

// Rows: a slot 2 load without alias shows "S2 Loaded"; with alias it shows the alias; a slot 0
// load shows no scene text; a slot 7 load shows none and leaves the slot 2 caption on its default.
TEST_F(ScenesTest, Captions) {
  const struct {
    int slot;
    QString alias;
    QString scene;
    QString caption;
  } table[] = {
      {2, "", "S2 Loaded", "Load Preset S2"},
      {2, "Stage", "Stage", "Load Stage"},
      {0, "Stage", "", "Load Stage"},
      {7, "", "", "Load Preset S2"},
  };
  for (const auto& row : table) {
    savePreset(row.slot, 1, row.alias);
    scenes.aliases().at(2) = row.alias;
    scenes.loadQuickPreset(row.slot);
    EXPECT_EQ(scenes.statusBar().sceneText, row.scene) << row.slot;
    EXPECT_EQ(scenes.presetCaption(2), row.caption) << row.slot;
    EXPECT_EQ(scenes.presetHint(2), row.caption) << row.slot;
    EXPECT_EQ(scenes.presetCaption(5), "Load Preset S5");
  }
}

// The dialog starts with nothing chosen, which saves to slot 0; the name is cut to ten characters,
// "Front of House" becoming "Front of H". Choice index 1 saves to slot 2.
TEST_F(ScenesTest, SavePresetsDialog) {
  configureFleet(reg, 1);
  SavePresetsDialog d;
  d.open();
  EXPECT_EQ(d.chosen, -1);
  d.name = "Front of House";
  scenes.acceptSavePresets(d);  // no slot chosen: slot 0
  EXPECT_EQ(scenes.aliases().at(0), "Front of H");
  EXPECT_EQ(loadProfile(store, scenes.slotPath(0)).readString(kAlias, kName, ""), "Front of H");
  d.chosen = 1;
  d.name = "";
  scenes.acceptSavePresets(d);
  EXPECT_TRUE(QFile::exists(scenes.slotPath(2)));
  EXPECT_EQ(SavePresetsDialog::kItems.size(), 5);
  EXPECT_EQ(SavePresetsDialog::kTitle, "Save Presets");
}

// After the 1000 ms of Retardo2, option n from 2 to 6 loads slot n-1 and option 7 loads slot 0;
// options 0 and 1 load nothing.
TEST_F(ScenesTest, StartupOption) {
  const std::pair<int, int> cases[] = {{2, 1}, {6, 5}, {7, 0}};
  for (const auto& [option, slot] : cases) {
    savePreset(slot, 1);
    settings.startupOption = option;
    clock.start(TimerId::Retardo2);
    clock.advance(1000);
    EXPECT_FALSE(clock.isActive(TimerId::Retardo2));
    EXPECT_EQ(scenes.presetSlot(), slot) << option;
    EXPECT_EQ(reg.ampCount, 1) << option;
  }
  for (int option : {0, 1}) {
    reg.initialiseRegistry("10.77.0.1");
    settings.startupOption = option;
    scenes.runStartupOption();
    EXPECT_EQ(reg.ampCount, 0);
  }
  // Option numbers are list index plus one: "Load S3" sits at index 3 for option 4, ok() turns
  // index 6 into 7, cancel gives 0, and open(3) selects index 2.
  EXPECT_EQ(StartupOptionDialog::kItems.indexOf("Load S3") + 1, 4);
  EXPECT_EQ(StartupOptionDialog::kItems.size(), 7);
  StartupOptionDialog d;
  d.open(0);
  EXPECT_EQ(d.chosen, -1);
  d.chosen = 6;  // "Load Last Scene"
  EXPECT_EQ(d.ok(), 7);
  EXPECT_EQ(d.cancel(), 0);
  d.open(3);
  EXPECT_EQ(StartupOptionDialog::kItems.at(d.chosen), "Load S2");
}

// The exit save writes slot 0 only once a scene is marked present, even with amplifiers
// configured.
TEST_F(ScenesTest, ExitSavesTheLastSceneOnlyWithASceneAndAmplifiers) {
  configureFleet(reg, 2);
  scenes.saveOnExit();
  EXPECT_FALSE(QFile::exists(scenes.slotPath(0)));
  scenes.setScenePresent(true);
  scenes.saveOnExit();
  EXPECT_TRUE(QFile::exists(scenes.slotPath(0)));
}

// Saving three amplifiers over a five-amplifier file leaves five address entries in it, yet the
// load reads the count and builds three in the registry, display and scan lists.
TEST_F(ScenesTest, SavingFewerOverMoreLoadsFewer) {
  savePreset(3, 5);
  configureFleet(reg, 3);
  ASSERT_TRUE(scenes.saveSlot(3));
  EXPECT_EQ(loadProfile(store, scenes.slotPath(3)).keys(kIp).size(), 5);
  reg.initialiseRegistry("10.77.0.1");
  scenes.loadQuickPreset(3);
  EXPECT_EQ(reg.ampCount, 3);
  EXPECT_EQ(reg.displayCount, 3);
  EXPECT_EQ(reg.scanCount, 3);
}

}  // namespace
}  // namespace corvane

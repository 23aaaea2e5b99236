// Persistence inside the application core: the settings file's name and place, start-up
// access control, enabling by mode, and a scene restored in User Mode through the control.
#include "app/app_core.h"
#include "persist_helpers.h"
#include "support/fake_link.h"
#include "support/fake_prompts.h"
#include "support/virtual_clock.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace corvane {
namespace {

using test::configureFleet;

class CorePersistence : public ::testing::Test {
 protected:
  void start(const QString& program = QStringLiteral("Corvane.exe"), const DataFolder& files = {}) {
    folder = dir.path() + "/";
    link.clock = [this] { return clock.nowMs(); };
    core = std::make_unique<AppCore>(
        link, clock, prompts, CoreOptions{folder + program, QStringLiteral("10.77.0.1"), "255.255.0.0"},
        files);
    core->setTerminate([this] { ++terminated; });
    core->initialise();
  }
  Persistence& persist() { return core->persistence(); }

  QTemporaryDir dir;
  QString folder;
  test::FakeUdpLink link;
  test::VirtualClock clock;
  test::FakePrompts prompts;
  std::unique_ptr<AppCore> core;
  int terminated = 0;
};

TEST_F(CorePersistence, SettingsFileFollowsTheProgramName) {
  ASSERT_TRUE(test::writeBytes(dir.path() + "/amps.ini", "[Iniciar Aplicacion]\r\nValor=4\r\n"));
  start("Amps.exe");
  EXPECT_EQ(persist().settingsFile().path(), folder + "amps.ini");
  EXPECT_EQ(persist().settings().startupOption, 4);
  persist().saveAtExit();
  EXPECT_TRUE(QFile::exists(folder + "amps.ini"));
  EXPECT_FALSE(QFile::exists(folder + "corvane.ini"));
  EXPECT_EQ(loadProfile(persist().fileStore(), folder + "amps.ini").readInt("Iniciar Aplicacion", "Valor", 0),
            4);
}

// An installed program whose folder cannot be written keeps everything in the per-user folder
// and says so once, on the line after the start banner.
TEST_F(CorePersistence, APerUserFolderHoldsEveryFileAndIsNamedAfterTheStartBanner) {
  QTemporaryDir home;
  const QString perUser = home.path() + "/share/Corvane/";
  ASSERT_TRUE(QDir().mkpath(perUser));
  ASSERT_TRUE(test::writeBytes(perUser + "corvane.ini", "[Report Activado]\r\nValor=1\r\n"));
  start("Corvane", {perUser, DataFolderKind::PerUser, perUser});
  EXPECT_EQ(core->dataFolder(), perUser);
  EXPECT_EQ(persist().settingsFile().path(), perUser + "corvane.ini");
  EXPECT_TRUE(core->report().filePath().startsWith(perUser + "Reports/"));
  EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('|').toStdString();

  QFile report(core->report().filePath());
  ASSERT_TRUE(report.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(report.readAll()).split("\r\n", Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << lines.join('|').toStdString();
  const QRegularExpression stamp(R"(^\[\d\d:\d\d:\d\d\]: )");
  EXPECT_EQ(QString(lines[0]).remove(stamp), "***** Start Corvane *****");
  EXPECT_EQ(QString(lines[1]).remove(stamp), "***** Files in the per-user folder " + perUser + " *****");

  persist().saveAtExit();
  EXPECT_TRUE(QFile::exists(perUser + "corvane.ini"));
  // Nothing lands beside the program.
  EXPECT_TRUE(QDir(folder).isEmpty());
}

TEST_F(CorePersistence, NoWritableFolderIsToldBeforeTheFirstFailure) {
  QTemporaryDir home;
  const QString perUser = home.path() + "/nowhere/";
  const QString program = dir.path() + "/";
  start("Corvane", {program, DataFolderKind::Unwritable, perUser});
  ASSERT_FALSE(prompts.messages.isEmpty());
  EXPECT_EQ(
      prompts.messages.front(),
      "Neither the program folder " + program + " nor the per-user folder " + perUser +
          " can be written: the settings, scenes, quick presets and the event report will not be saved.");
}

TEST_F(CorePersistence, ProtectionWithoutPasswordsAcceptsAnEmptyEntry) {
  ASSERT_TRUE(test::writeBytes(dir.path() + "/corvane.ini", "[Act]\r\nValor=1\r\n"));
  start();
  prompts.passwordAnswers = {QString()};
  ASSERT_TRUE(persist().startUp());
  EXPECT_EQ(core->mode, OperatingMode::Manager);
  EXPECT_EQ(prompts.passwordPrompts.first().title, "Password ");
  EXPECT_TRUE(clock.isActive(TimerId::Retardo2));  // the start-up option follows
  EXPECT_EQ(persist().scenes().statusBar().modeText, "Manager Mode");
}

TEST_F(CorePersistence, RejectedPasswordClosesBeforeAnyAmplifierIsContacted) {
  ASSERT_TRUE(test::writeBytes(dir.path() + "/corvane.ini",
                               "[Act]\r\nValor=1\r\n[Iniciar Aplicacion]\r\nValor=2\r\n"));
  start();
  prompts.passwordAnswers = {QStringLiteral("guess")};
  EXPECT_FALSE(persist().startUp());
  EXPECT_EQ(prompts.messages, QStringList{"Incorrect password, the application will be closed."});
  EXPECT_EQ(terminated, 1);
  EXPECT_TRUE(link.sent.empty());
  EXPECT_FALSE(clock.isActive(TimerId::Retardo2));
}

TEST_F(CorePersistence, ModesEnableTheControls) {
  start();
  persist().access().setProtection(true);
  persist().access().setPassword(PasswordKind::User, StoredPassword::fromEntry("crew", 1));
  prompts.passwordAnswers = {QStringLiteral("crew")};
  ASSERT_TRUE(persist().startUp());
  EXPECT_EQ(core->mode, OperatingMode::User);
  EXPECT_TRUE(core->looks().amp(1).power.enabled);
  EXPECT_FALSE(core->looks().amp(1).a.fader.enabled);
  EXPECT_FALSE(core->looks().amp(1).b.mute.enabled);
  EXPECT_FALSE(core->looks().zone(2).solo.enabled);
  EXPECT_TRUE(core->looks().zone(2).off.enabled);
  EXPECT_FALSE(core->looks().master().mute.enabled);

  persist().access().controlLock();
  EXPECT_EQ(core->mode, OperatingMode::Locked);
  EXPECT_FALSE(core->looks().amp(1).power.enabled);
  EXPECT_TRUE(persist().access().enabling().lockToolButton);
  EXPECT_EQ(persist().scenes().statusBar().modeText, "Locked Mode");
}

TEST_F(CorePersistence, APasswordChangeIsWrittenAtOnce) {
  start();
  persist().access().setIterations(1);
  ASSERT_TRUE(persist().startUp());
  const auto out = persist().access().submitPasswordChange(PasswordKind::Manager, "", "boss", "boss");
  ASSERT_TRUE(out.accepted);
  const ProfileDocument d = loadProfile(persist().fileStore(), folder + "corvane.ini");
  EXPECT_EQ(d.sectionNames(), QStringList{"Usuario1"});
  EXPECT_TRUE(StoredPassword::digestOnly(d.readString("Usuario1", "Valor", "")).matches("boss"));
}

TEST_F(CorePersistence, AliasesReadFromAPresetAreWrittenAtExit) {
  start();
  configureFleet(core->registry(), 1);
  persist().scenes().aliases().at(4) = "Four";
  ASSERT_TRUE(persist().scenes().saveSlot(4));
  persist().scenes().aliases().at(4).clear();
  persist().scenes().loadQuickPreset(4);
  persist().saveAtExit();
  const ProfileDocument d = loadProfile(persist().fileStore(), folder + "corvane.ini");
  EXPECT_EQ(d.readString("ALIAS", "4", ""), "Four");
  EXPECT_TRUE(QFile::exists(persist().scenes().slotPath(0)));  // the settings save writes slot 0
}

TEST_F(CorePersistence, CloseQueryAsksFirstThenWritesTheSettingsThenTheLastScene) {
  struct Case {
    const char* name;
    bool blocksShown;
    bool scenePresent;
    int amps;
    int answer;  // 0 "Yes", 1 "Cancel"
    bool asked;
    bool mayClose;
    QStringList writes;
  };
  // The settings save writes slot 0 whenever amplifiers exist; a scene worth keeping writes
  // it once more.
  const QStringList all = {"corvane.ini", "S0.SCN", "S0.SCN"};
  const Case cases[] = {
      {"shown, Yes", true, true, 2, 0, true, true, all},
      {"shown, Cancel", true, true, 2, 1, true, false, {}},
      {"nothing shown", false, true, 2, 1, false, true, all},
      {"no scene", false, false, 2, 0, false, true, {"corvane.ini", "S0.SCN"}},
      {"no amplifier", false, true, 0, 0, false, true, {"corvane.ini"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    configureFleet(core->registry(), c.amps);
    persist().scenes().setScenePresent(c.scenePresent);
    core->looks().updateAmp(1, [&](AmpBlockLook& l) { l.visible = c.blocksShown; });
    prompts.questions.clear();
    prompts.answers = {c.answer};
    link.clearRecords();
    QStringList writes;
    persist().fileStore().midWrite = [&](const QString& path) {
      // The question comes before anything is written.
      EXPECT_EQ(prompts.questions.size(), c.asked ? 1 : 0);
      writes << QFileInfo(path).fileName();
      return true;
    };
    EXPECT_EQ(core->requestClose(), c.mayClose);
    EXPECT_EQ(prompts.questions,
              c.asked ? QStringList{"Confirm: The current scene data will be lost.\nDo you want to continue?"}
                      : QStringList{});
    EXPECT_EQ(writes, c.writes);
    EXPECT_TRUE(link.sent.empty());  // the close sequence releases the amplifiers, not the query
    EXPECT_EQ(terminated, 0);
    core.reset();
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
  }
}

// A stop by signal saved nothing. It writes what the close query writes after "Yes", without
// asking even with blocks shown, and all of it before the first Disconnect leaves.
TEST_F(CorePersistence, AStopFromOutsideSavesWithoutAskingBeforeTheRelease) {
  start();
  core->mode = OperatingMode::Manager;
  configureFleet(core->registry(), 2);
  persist().scenes().setScenePresent(true);
  core->looks().updateAmp(1, [](AmpBlockLook& l) { l.visible = true; });
  link.clearRecords();
  QStringList events;
  persist().fileStore().midWrite = [&](const QString& path) {
    events << QFileInfo(path).fileName();
    return true;
  };
  link.onSend = [&](const test::SentDatagram& d) {
    if (d.data == frames::buildCommand(frames::Command::Disconnect) && !events.contains("Disconnect"))
      events << "Disconnect";
  };
  core->stopFromOutside();
  EXPECT_TRUE(prompts.questions.isEmpty());
  EXPECT_EQ(events, (QStringList{"corvane.ini", "S0.SCN", "S0.SCN", "Disconnect"}));
  EXPECT_EQ(terminated, 1);
}

// In User Mode the restore shows the stored faders but sends none of the Manager's actions.
TEST_F(CorePersistence, RestoreInUserModeShowsButDoesNotSend) {
  start();
  core->mode = OperatingMode::Manager;
  configureFleet(core->registry(), 2);
  ASSERT_TRUE(persist().scenes().saveSlot(1));
  core->registry().initialiseRegistry("10.77.0.1");
  core->mode = OperatingMode::User;
  persist().scenes().loadQuickPreset(1);
  clock.advance(2500);  // Delay2 and Timer_Eventos
  link.clearRecords();
  clock.start(TimerId::Delay3);
  clock.advance(50);
  EXPECT_EQ(core->looks().amp(2).a.fader.position, -2);
  EXPECT_EQ(core->looks().zone(2).fader.position, -2);
  EXPECT_FALSE(core->registry().amp(2).control.a.pressedMute);  // stored, but neither shown nor sent
  for (const auto& s : link.sent) {
    EXPECT_FALSE(s.data.size() > 1 && quint8(s.data.at(1)) == quint8(frames::Command::SetAttenuation));
  }
  clock.advance(100);
  EXPECT_FALSE(persist().scenes().sceneLoading());
}

// In Manager Mode the same restore sends the stored bytes.
TEST_F(CorePersistence, RestoreInManagerModeSendsTheStoredBytes) {
  start();
  core->mode = OperatingMode::Manager;
  configureFleet(core->registry(), 2);
  ASSERT_TRUE(persist().scenes().saveSlot(1));
  core->registry().initialiseRegistry("10.77.0.1");
  persist().scenes().loadQuickPreset(1);
  clock.advance(2500);
  link.clearRecords();
  clock.start(TimerId::Delay3);
  clock.advance(150);
  const AmpRegistry& r = core->registry();
  EXPECT_TRUE(r.amp(2).control.a.pressedMute);
  EXPECT_TRUE(r.amp(1).control.a.solo);
  EXPECT_EQ(r.amp(2).control.a.faderPosition, -2);
  // Amplifier 2's mute A went out with its fader code (a muted byte carries no zone code).
  const ChannelControl& a = r.amp(2).control.a;
  const ChannelControl& b = r.amp(2).control.b;
  EXPECT_EQ(a.lastSent, 0x80 | 2);
  EXPECT_GT(link.countSent("10.77.1.2", frames::buildSetAttenuation(a.lastSent, b.lastSent)), 0);
}

// A refused scene address stayed in the registry as a blank address and was still polled: its
// sends failed, the desk showed a false "Unable to use UDP port no. 26000", and the once-only
// flag then hid every real send failure. Such a position is never contacted.
TEST_F(CorePersistence, ARefusedSceneAddressIsNeverPolledCommandedOrReleased) {
  start();
  core->mode = OperatingMode::Manager;
  configureFleet(core->registry(), 3);
  ASSERT_TRUE(persist().scenes().saveSlot(1));
  const QString path = persist().scenes().slotPath(1);
  QList<QByteArray> lines = test::fileBytes(path).split('\n');
  bool inAddresses = false;
  for (QByteArray& line : lines) {
    if (line.startsWith('[')) inAddresses = line.startsWith("[IP's]");
    if (inAddresses && line.startsWith("2=")) line = "2=10.77.255.255\r";
  }
  ASSERT_TRUE(test::writeBytes(path, lines.join('\n')));
  core->registry().initialiseRegistry("10.77.0.1");
  persist().scenes().loadQuickPreset(1);
  ASSERT_EQ(prompts.messages.size(), 1);
  EXPECT_TRUE(prompts.messages.first().startsWith("These amplifier addresses of S1.SCN were refused"));
  clock.advance(20000);  // the restore, then forty supervision ticks
  core->closeApplication();

  EXPECT_EQ(prompts.messages.size(), 1) << prompts.messages.join(QLatin1Char('|')).toStdString();
  EXPECT_FALSE(core->registry().linkFailures.sendShown);
  EXPECT_EQ(std::count_if(link.sent.begin(), link.sent.end(),
                          [](const test::SentDatagram& d) { return d.dest.trimmed().isEmpty(); }),
            0);
  const QByteArray disconnect = frames::buildCommand(frames::Command::Disconnect);
  EXPECT_EQ(link.countSent("10.77.1.1", disconnect), 5);
  EXPECT_EQ(link.countSent("10.77.1.3", disconnect), 5);
  EXPECT_GT(link.sentTo(QStringLiteral("10.77.1.3")).size(), 5U);  // polled, not only released
}

// Amplifier 1 alone in zone 1 with the given mutes and solos, saved into slot 1.
class SceneLoad : public CorePersistence {
 protected:
  void saveOne(int amps, bool bridged) {
    start();
    core->mode = OperatingMode::Manager;
    configureFleet(core->registry(), amps);
    for (int p = 1; p <= amps; ++p) {
      ControlState& c = core->registry().amp(p).control;
      c.zone = 1;
      c.bridged = p == 1 && bridged;
      c.a.inducedMute = c.b.inducedMute = false;
      c.a.solo = c.b.solo = false;
      c.a.pressedMute = c.b.pressedMute = false;
    }
    for (int z = 1; z <= kMaxZones; ++z) {
      core->registry().zone(z).zoneMute = false;
      core->registry().zone(z).zoneSolo = false;
      core->registry().zone(z).zoneActive = z == 1;
    }
    core->control().zones().rebuildMembership();
  }
  // The SetAttenuation bytes (A, B) sent to amplifier 1.
  std::vector<std::pair<int, int>> attenuationsToOne() {
    std::vector<std::pair<int, int>> out;
    for (const auto& s : link.sentTo(QStringLiteral("10.77.1.1"))) {
      if (s.data.size() == 5 && quint8(s.data.at(1)) == quint8(frames::Command::SetAttenuation))
        out.emplace_back(quint8(s.data.at(2)), quint8(s.data.at(3)));
    }
    return out;
  }
  void restore() {
    clock.advance(2500);  // Delay2 and Timer_Eventos
    link.clearRecords();
    clock.start(TimerId::Delay3);
    clock.advance(50);
  }
};

// Loading a scene that mutes both channels of an amplifier that is muted now: neither the
// release before the load nor the restore sends it a byte without the mute bit, and the
// restore sends as many attenuations as ever.
TEST_F(SceneLoad, ALoadNeverUnmutesAChannelTheSceneMutes) {
  saveOne(1, false);
  ControlState& c = core->registry().amp(1).control;
  c.a.pressedMute = c.b.pressedMute = true;
  ASSERT_TRUE(persist().scenes().saveSlot(1));
  link.clearRecords();
  persist().scenes().loadQuickPreset(1);
  const auto release = attenuationsToOne();
  ASSERT_FALSE(release.empty());
  for (auto [a, b] : release) {
    EXPECT_GE(a, 0x80);
    EXPECT_GE(b, 0x80);
  }
  restore();
  const auto restored = attenuationsToOne();
  // Mute A, mute B, fader A, fader B, then the zone fader.
  EXPECT_EQ(restored.size(), 5U);
  for (auto [a, b] : restored) {
    EXPECT_GE(a, 0x80);
    EXPECT_GE(b, 0x80);
  }
  EXPECT_TRUE(c.a.pressedMute);
  EXPECT_TRUE(c.b.pressedMute);
  EXPECT_FALSE(c.a.holdMute || c.b.holdMute);
  // Released afterwards, the channel goes out unmuted again.
  core->control().mutes().toggleChannelMute(1, 2);
  EXPECT_LT(attenuationsToOne().back().second, 0x80);
}

// A bridged amplifier soloed on A is stored with both solos; the restore gives it both back
// and keeps the rest of its zone muted.
TEST_F(SceneLoad, SoloOfABridgedAmplifierIsRestored) {
  saveOne(2, true);
  core->control().mutes().toggleChannelSolo(1, 1);
  ASSERT_TRUE(core->registry().amp(1).control.b.solo);
  ASSERT_TRUE(persist().scenes().saveSlot(1));
  core->control().mutes().toggleChannelSolo(1, 1);  // released before the load
  persist().scenes().loadQuickPreset(1);
  restore();
  const AmpRegistry& r = core->registry();
  EXPECT_TRUE(r.amp(1).control.a.solo);
  EXPECT_TRUE(r.amp(1).control.b.solo);
  EXPECT_TRUE(r.zone(1).zoneChannelSolo);
  EXPECT_FALSE(r.amp(1).control.a.inducedMute);
  EXPECT_TRUE(r.amp(2).control.a.inducedMute);
  EXPECT_TRUE(r.amp(2).control.b.inducedMute);
}

}  // namespace
}  // namespace corvane

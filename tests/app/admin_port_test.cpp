// Remote administration through the application's port: the scan and its progress, Config
// Amps' "OK" from a page against the dialog's own edits, scenes and their names, quick
// presets, the start-up option and the report, all without a question on the desk.
#include "app/admin_adapter.h"
#include "app/amps_config.h"
#include "app/app_core.h"
#include "app/window_rules.h"
#include "link/fake_fleet.h"
#include "link/frames/frames.h"
#include "support/fake_link.h"
#include "support/fake_prompts.h"
#include "support/virtual_clock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace corvane {
namespace {

using remote::ConfigEdit;
namespace admin_text = remote::admin_text;

// The application as the service runs it: the core, the window's rules without a window and
// Config Amps without a dialog, in a data folder of its own, started in Manager Mode.
struct AdminFixture {
  AdminFixture() {
    folder = dir.path() + "/";
    link.clock = [this] { return clock.nowMs(); };
    core = std::make_unique<AppCore>(link, clock, prompts,
                                     CoreOptions{folder + "Corvane", "10.77.0.1", "255.255.0.0"},
                                     DataFolder{folder, DataFolderKind::Program, {}});
    core->initialise();
    rules = std::make_unique<WindowRules>(*core);
    config = std::make_unique<AmpsConfig>(*core, *rules);
    admin = std::make_unique<AppAdminPort>(*core, *rules, *config);
    core->persistence().startUp();  // no password set: Manager Mode
  }

  // Amplifiers 1..n as a finished scan leaves them, with serial fields the dialog decodes.
  void placeAmps(int n) {
    AmpRegistry& r = core->registry();
    r.ampCount = 0;
    r.scanCount = 0;
    for (int p = 1; p <= n; ++p) {
      const QString address = QStringLiteral("10.77.0.%1").arg(10 + p);
      r.appendScanAddress(address);
      r.amp(++r.ampCount).ipAddress = address;
      r.displayOrder.at(std::size_t(p)) = p;
      r.amp(p).serialField = QStringLiteral("000012343  0    ");
      r.amp(p).id = QStringLiteral("Amp");
    }
    r.displayCount = n;
  }

  // The configuration applied: the three seconds after "OK".
  void waitForApply() { clock.advance(3000); }

  QTemporaryDir dir;
  QString folder;
  test::FakeUdpLink link;
  test::VirtualClock clock;
  test::FakePrompts prompts;
  std::unique_ptr<AppCore> core;
  std::unique_ptr<WindowRules> rules;
  std::unique_ptr<AmpsConfig> config;
  std::unique_ptr<AppAdminPort> admin;
};

ConfigEdit::Row row(int position, const QString& name, int zone, bool bridge = false) {
  return {position, name, QStringLiteral("L%1").arg(position), QStringLiteral("R%1").arg(position),
          bridge,   zone};
}

// A page scans an empty desk: no question, the progress climbs, and Config Amps waits with
// every amplifier found; its "OK" names and zones all eight, and a zone switched on reaches them.
TEST(AdminPort, ScanFromAPageShowsItsProgressThenConfiguresEightAmplifiers) {
  AdminFixture f;
  test::FakeFleet fleet(f.link, f.clock);
  for (int i = 1; i <= 8; ++i) fleet.add(QStringLiteral("10.77.0.%1").arg(20 + i));

  EXPECT_FALSE(f.admin->scanProgress().running);
  ASSERT_EQ(f.admin->startScan(false), "");
  EXPECT_TRUE(f.admin->scanProgress().running);
  EXPECT_EQ(f.admin->startScan(true), admin_text::ScanRunning);

  int mostFound = 0;
  int lastPercent = 0;
  bool percentFell = false;
  const bool pending = fleet.runUntil(
      [&] {
        const remote::ScanProgress p = f.admin->scanProgress();
        mostFound = std::max(mostFound, p.found);
        if (p.running && p.percent < lastPercent) percentFell = true;
        if (p.running) lastPercent = p.percent;
        return p.configPending;
      },
      120000);
  ASSERT_TRUE(pending);
  EXPECT_EQ(mostFound, 8);
  EXPECT_FALSE(percentFell);
  const remote::ScanProgress done = f.admin->scanProgress();
  EXPECT_FALSE(done.running);
  EXPECT_EQ(done.count, "( 8 Amps)");
  EXPECT_TRUE(f.prompts.questions.isEmpty());

  const remote::Configuration c = f.admin->configuration();
  ASSERT_TRUE(c.open);
  EXPECT_FALSE(c.cancellable);  // after a scan only "OK" closes it
  ASSERT_EQ(c.rows.size(), 8U);
  EXPECT_EQ(c.rows[0].address, "10.77.0.21");

  ConfigEdit edit;
  EXPECT_EQ(c.zoneNames.size(), 18);  // "Group 1".."Group 18" before any is named
  for (int p = 1; p <= 8; ++p) edit.rows.push_back(row(p, QStringLiteral("Amp %1").arg(p), p <= 4 ? 1 : 2));
  edit.zoneNames = QStringList{"Front", "Stage"};
  ASSERT_EQ(f.admin->applyConfiguration(edit), "");
  EXPECT_TRUE(f.admin->configuration().applying);
  // The amplifiers keep the zone written to them and report it when asked (the fake fleet
  // answers with what it holds).
  for (int i = 0; i < 8; ++i) fleet.amps[std::size_t(i)].zone = i < 4 ? 1 : 2;
  fleet.run(3000);
  EXPECT_FALSE(f.admin->configuration().open);
  EXPECT_FALSE(f.admin->scanProgress().configPending);

  const AmpRegistry& r = f.core->registry();
  for (int p = 1; p <= 8; ++p) {
    EXPECT_EQ(r.amp(p).id, QStringLiteral("Amp %1").arg(p)) << p;
    EXPECT_EQ(r.amp(p).control.zone, p <= 4 ? 1 : 2) << p;
    EXPECT_EQ(f.link.countSent(r.amp(p).ipAddress,
                               frames::buildWriteIdentifiers(QStringLiteral("Amp %1").arg(p).toLatin1(),
                                                             QStringLiteral("L%1").arg(p).toLatin1(),
                                                             QStringLiteral("R%1").arg(p).toLatin1(), false)),
              6)
        << p;
  }
  EXPECT_EQ(r.zone(1).zoneName, "Front");
  EXPECT_EQ(r.zone(2).zoneName, "Stage");
  EXPECT_TRUE(f.core->looks().anyAmpShown());

  // The zone's "On" from the remote port: one amplifier a second, as the window does it.
  f.link.clearRecords();
  f.core->remotePort().startZoneOn(2);
  fleet.run(4500);
  for (int p = 5; p <= 8; ++p) EXPECT_TRUE(r.amp(p).control.powerOn) << p;
  for (int p = 1; p <= 4; ++p) EXPECT_FALSE(r.amp(p).control.powerOn) << p;
}

// With a scene shown the window asks "Confirm" before a scan; the page asks it itself, so the
// port refuses until the command says it was confirmed, and never asks on the desk.
TEST(AdminPort, AScanOverAShownSceneNeedsThePagesConfirmation) {
  AdminFixture f;
  f.placeAmps(2);
  f.core->looks().updateAmp(1, [](AmpBlockLook& b) { b.visible = true; });

  EXPECT_EQ(f.admin->startScan(false), admin_text::ConfirmSceneLoss);
  EXPECT_FALSE(f.admin->scanProgress().running);
  EXPECT_EQ(f.admin->startScan(true), "");
  EXPECT_TRUE(f.admin->scanProgress().running);
  EXPECT_TRUE(f.prompts.questions.isEmpty());

  // The window's own "Scan Amps" still asks.
  AdminFixture desk;
  desk.placeAmps(2);
  desk.core->looks().updateAmp(1, [](AmpBlockLook& b) { b.visible = true; });
  desk.prompts.answers = {1};  // "Cancel"
  EXPECT_FALSE(desk.rules->scanAmps());
  EXPECT_EQ(desk.prompts.questions.size(), 1);
}

// The page's "OK" leaves the registry and the wire exactly as the dialog's edits and "OK" do.
TEST(AdminPort, ConfigurationFromAPageIsTheDialogsOk) {
  AdminFixture dialog;
  AdminFixture page;
  for (AdminFixture* f : {&dialog, &page}) {
    f->placeAmps(3);
    f->core->registry().zoneCount = 2;  // as a scene of two zones leaves it: "more..." can create
    f->config->openAfterScan();
    f->link.clearRecords();
  }

  dialog.config->hooks().createZone = [&dialog] {
    return dialog.core->control().zones().createZone(QStringLiteral("Delay"));
  };
  dialog.config->setName(0, NameCell::Id, QStringLiteral("Main L"));
  dialog.config->setName(0, NameCell::Id1, QStringLiteral("Top"));
  dialog.config->setName(0, NameCell::Id2, QStringLiteral("Low"));
  dialog.config->setName(1, NameCell::Id, QStringLiteral("Sub"));
  dialog.config->setName(1, NameCell::Id1, QStringLiteral("Both"));
  dialog.config->setName(1, NameCell::Id2, QStringLiteral(""));
  dialog.config->bridgeClicked(1, true);
  dialog.config->zoneItemChosen(1, int(dialog.config->look().zoneItems.size()) - 1);  // "more..."
  dialog.config->setName(2, NameCell::Id, QStringLiteral("Fill"));
  dialog.config->setName(2, NameCell::Id1, QStringLiteral("A"));
  dialog.config->setName(2, NameCell::Id2, QStringLiteral("B"));
  dialog.config->zoneItemChosen(2, 1);  // Group 2
  dialog.config->confirm();

  const int listed = int(page.admin->configuration().zoneNames.size());
  ConfigEdit edit;
  edit.rows = {{1, "Main L", "Top", "Low", false, 1},
               {2, "Sub", "Both", "", true, listed + 1},
               {3, "Fill", "A", "B", false, 2}};
  edit.newZones = QStringList{"Delay"};
  ASSERT_EQ(page.admin->applyConfiguration(edit), "");

  dialog.waitForApply();
  page.waitForApply();

  for (int p = 1; p <= 3; ++p) {
    const AmpRecord& d = dialog.core->registry().amp(p);
    const AmpRecord& w = page.core->registry().amp(p);
    EXPECT_EQ(w.id, d.id) << p;
    EXPECT_EQ(w.id1, d.id1) << p;
    EXPECT_EQ(w.id2, d.id2) << p;
    EXPECT_EQ(w.control.bridged, d.control.bridged) << p;
    EXPECT_EQ(w.control.zone, d.control.zone) << p;
  }
  EXPECT_TRUE(page.core->registry().amp(2).control.bridged);
  EXPECT_EQ(page.core->registry().zone(page.core->registry().amp(2).control.zone).zoneName, "Delay");
  ASSERT_EQ(page.link.sent.size(), dialog.link.sent.size());
  for (std::size_t i = 0; i < dialog.link.sent.size(); ++i) {
    EXPECT_EQ(page.link.sent[i].dest, dialog.link.sent[i].dest) << i;
    EXPECT_EQ(page.link.sent[i].data, dialog.link.sent[i].data) << i;
    EXPECT_EQ(page.link.sent[i].atMs, dialog.link.sent[i].atMs) << i;
  }
  EXPECT_TRUE(page.prompts.messages.isEmpty());
}

// Closed Config Amps opens from the menu as the window's "Amps Config" does (the amplifiers
// released, then claimed again after "OK"); its "Cancel" is the dialog's.
TEST(AdminPort, ClosedConfigAmpsOpensFromTheMenuAndCancels) {
  AdminFixture f;
  f.placeAmps(2);
  f.config->openAfterScan();
  f.config->confirm();
  f.waitForApply();
  f.link.clearRecords();
  const remote::Configuration closed = f.admin->configuration();
  EXPECT_FALSE(closed.open);
  ASSERT_EQ(closed.rows.size(), 2U);
  EXPECT_EQ(closed.rows[0].model, "KRM 5.1");
  EXPECT_EQ(f.admin->cancelConfiguration(), admin_text::ConfigNotOpen);

  ConfigEdit edit;
  edit.rows = {row(2, "Rear", 1)};
  ASSERT_EQ(f.admin->applyConfiguration(edit), "");
  const QByteArray disconnect = frames::buildCommand(frames::Command::Disconnect);
  EXPECT_EQ(f.link.countSent("10.77.0.12", disconnect), 5);
  EXPECT_TRUE(f.admin->configuration().cancellable);
  EXPECT_EQ(f.admin->cancelConfiguration(), admin_text::ConfigBusy);
  f.waitForApply();
  EXPECT_EQ(f.core->registry().amp(2).id, "Rear");
  EXPECT_FALSE(f.admin->configuration().open);
}

// Bad edits are refused as a whole, with the reason, and nothing changes.
TEST(AdminPort, ConfigurationEditsAreCheckedBeforeAnythingChanges) {
  struct Case {
    const char* what;
    ConfigEdit edit;
    QString refusal;
  };
  const std::vector<Case> cases = {
      {"unknown position", {{row(9, "X", 1)}, {}, {}}, admin_text::ConfigNoRow.arg(9)},
      {"position twice", {{row(1, "X", 1), row(1, "Y", 1)}, {}, {}}, admin_text::ConfigTwice.arg(1)},
      {"name too long", {{row(1, "NineChars", 1)}, {}, {}}, admin_text::ConfigName.arg(1).arg(8)},
      {"control character", {{row(1, "A\tB", 1)}, {}, {}}, admin_text::ConfigName.arg(1).arg(8)},
      {"beyond Latin-1",
       {{row(1, QString::fromUtf8("\u4e2d"), 1)}, {}, {}},
       admin_text::ConfigName.arg(1).arg(8)},
      {"zone 0", {{row(1, "X", 0)}, {}, {}}, admin_text::ConfigZone.arg(1).arg(0)},
      {"zone not listed", {{row(1, "X", 3)}, {}, {}}, admin_text::ConfigZone.arg(1).arg(3)},
      {"zone neither listed nor new", {{row(1, "X", 4)}, {"New"}, {}}, admin_text::ConfigZone.arg(1).arg(4)},
      {"new zone unnamed", {{row(1, "X", 3)}, {""}, {}}, admin_text::ZoneName.arg(3).arg(15)},
      {"new zone name too long",
       {{row(1, "X", 3)}, {"Sixteen chars 16"}, {}},
       admin_text::ZoneName.arg(3).arg(15)},
      {"group name too long", {{row(1, "X", 1)}, {}, {"NineChars"}}, admin_text::ZoneName.arg(1).arg(8)},
      {"nineteen group names",
       {{row(1, "X", 1)}, {}, QStringList(19, "Z")},
       admin_text::ZoneName.arg(19).arg(8)},
      {"nineteen zones", {{row(1, "X", 1)}, QStringList(17, "Z"), {}}, NewZoneDialog::kAllInUse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AdminFixture f;
    f.placeAmps(2);
    f.core->registry().zoneCount = 2;
    f.config->openAfterScan();
    EXPECT_EQ(f.admin->applyConfiguration(c.edit), c.refusal);
    EXPECT_TRUE(f.config->look().buttonsEnabled);
    f.waitForApply();
    EXPECT_TRUE(f.config->look().visible);
    EXPECT_EQ(f.core->registry().amp(1).id, "Amp");
    EXPECT_EQ(f.core->registry().zoneCount, 2);
    EXPECT_EQ(f.core->registry().zone(1).zoneName, "Group 1");
  }
}

TEST(AdminPort, HostileSceneNamesAreRefused) {
  const char* refused[] = {"",     "..",    "../x",  "..\\x",  "a/b",   "/etc/passwd", "a\\b", ".hidden",
                           "a..b", "name.", " lead", "trail ", "C:x",   "x\ny",        "a*b",  "a?b",
                           "a|b",  "<a>",   "\"a\"", "a;b",    "$HOME", "~root"};
  AdminFixture f;
  f.placeAmps(1);
  for (const char* name : refused) {
    EXPECT_FALSE(safeSceneName(QString::fromUtf8(name))) << name;
    EXPECT_EQ(f.admin->saveScene(QString::fromUtf8(name), true), admin_text::SceneName.arg(kMaxSceneName))
        << name;
    EXPECT_EQ(f.admin->loadScene(QString::fromUtf8(name)), admin_text::SceneName.arg(kMaxSceneName)) << name;
  }
  EXPECT_FALSE(safeSceneName(QString(65, 'a')));
  EXPECT_FALSE(safeSceneName(QStringLiteral("caf\u00E9")));
  EXPECT_FALSE(safeSceneName(QString::fromUtf8("a\0b", 3)));
  for (const char* name : {"Show 1", "a.b", "Live_(2)", "x-y"}) EXPECT_TRUE(safeSceneName(name)) << name;
  EXPECT_TRUE(safeSceneName(QString(64, 'a')));
  // Nothing was written anywhere but where the accepted names would go.
  EXPECT_FALSE(QFile::exists(f.folder + "x.SCN"));
  EXPECT_FALSE(QDir(f.folder + "Scenes").exists() && !QDir(f.folder + "Scenes").isEmpty());
}

// Saved by name, listed, and loaded back by name without a file dialog on the desk.
TEST(AdminPort, SceneSaveAndLoadRoundTrip) {
  AdminFixture f;
  f.placeAmps(2);
  ConfigEdit edit;
  edit.rows = {row(1, "Left", 1), row(2, "Right", 2)};
  edit.zoneNames = QStringList{"Stalls", "Balcony"};
  f.config->openAfterScan();
  ASSERT_EQ(f.admin->applyConfiguration(edit), "");
  f.waitForApply();

  ASSERT_EQ(f.admin->saveScene("Show A", false), "");
  EXPECT_TRUE(QFile::exists(f.folder + "Scenes/Show A.SCN"));
  EXPECT_EQ(f.admin->sceneNames(), QStringList{"Show A"});
  EXPECT_EQ(f.admin->saveScene("Show A", false), admin_text::ConfirmReplace.arg("Show A"));
  EXPECT_EQ(f.admin->saveScene("Show A", true), "");

  AmpRegistry& r = f.core->registry();
  r.amp(1).id = "Changed";
  r.amp(2).control.zone = 1;
  EXPECT_EQ(f.admin->loadScene("Show B"), admin_text::SceneMissing.arg("Show B"));
  ASSERT_EQ(f.admin->loadScene("Show A"), "");
  f.clock.advance(10000);
  EXPECT_EQ(r.amp(1).id.trimmed(), "Left");
  EXPECT_EQ(r.amp(2).id.trimmed(), "Right");
  EXPECT_EQ(r.amp(2).control.zone, 2);
  EXPECT_EQ(r.zone(2).zoneName, "Balcony");
  EXPECT_EQ(f.core->persistence().scenes().statusBar().sceneText, "Show A.SCN");
  EXPECT_TRUE(f.prompts.fileDialogs.isEmpty());
  EXPECT_TRUE(f.prompts.questions.isEmpty());
  EXPECT_TRUE(f.prompts.messages.isEmpty()) << f.prompts.messages.join('|').toStdString();
}

TEST(AdminPort, QuickPresetsSaveAsTheSavePresetsDialog) {
  AdminFixture f;
  EXPECT_EQ(f.admin->savePreset(2, "Empty"), scenetexts::kCannotSave);  // nothing to save yet
  f.placeAmps(1);
  EXPECT_EQ(f.admin->savePreset(6, "X"), admin_text::PresetSlot.arg(6));
  EXPECT_EQ(f.admin->savePreset(-1, "X"), admin_text::PresetSlot.arg(-1));
  EXPECT_EQ(f.admin->savePreset(2, "Eleven char"), admin_text::PresetName.arg(10));
  ASSERT_EQ(f.admin->savePreset(2, "Matinee"), "");
  const std::vector<remote::PresetSlotInfo> presetSlots = f.admin->presets();
  ASSERT_EQ(presetSlots.size(), 6U);
  EXPECT_EQ(presetSlots[2], (remote::PresetSlotInfo{2, true, "Matinee"}));
  EXPECT_FALSE(presetSlots[3].exists);
  EXPECT_TRUE(QFile::exists(f.folder + "Presets/S2.SCN"));
  EXPECT_EQ(f.core->persistence().scenes().presetCaption(2), "Load Preset S2");  // captions follow a load
}

TEST(AdminPort, StartupOptionIsWrittenAtOnce) {
  AdminFixture f;
  EXPECT_EQ(f.admin->startupOptionItems().size(), 7);
  for (int bad : {0, 8, -1})
    EXPECT_EQ(f.admin->setStartupOption(bad), admin_text::StartupValue.arg(7)) << bad;
  ASSERT_EQ(f.admin->setStartupOption(7), "");
  EXPECT_EQ(f.admin->startupOption(), 7);
  const ProfileDocument doc = loadProfile(f.core->persistence().fileStore(), f.folder + "corvane.ini");
  EXPECT_EQ(doc.readInt("Iniciar Aplicacion", "Valor", 0), 7);
}

TEST(AdminPort, ReportLinesAndTheirExport) {
  AdminFixture f;
  f.core->report().setEnabled(true);
  for (int i = 1; i <= 5; ++i) f.core->report().reportEvent(0, 0, QStringLiteral("Event %1").arg(i));
  const QStringList last = f.admin->reportLines(2);
  ASSERT_EQ(last.size(), 2);
  EXPECT_TRUE(last[0].endsWith("Event 4")) << last[0].toStdString();
  EXPECT_TRUE(last[1].endsWith("Event 5")) << last[1].toStdString();
  EXPECT_TRUE(f.admin->reportLines(0).isEmpty());

  const QDate today = QDate::currentDate();
  const remote::ReportExport out = f.admin->exportReport(today, today);
  ASSERT_EQ(out.error, "");
  EXPECT_FALSE(out.fileName.contains('/'));
  EXPECT_GE(out.rows, 5);
  QFile csv(f.folder + "Reports/" + out.fileName);
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(csv.readAll());
  EXPECT_TRUE(text.startsWith("date,time,zone,amplifier,channel,class,text")) << text.left(80).toStdString();
  EXPECT_TRUE(text.contains("Event 5"));

  EXPECT_EQ(f.admin->exportReport(today, today.addDays(-1)).error, "Invalid date range");
}

}  // namespace
}  // namespace corvane

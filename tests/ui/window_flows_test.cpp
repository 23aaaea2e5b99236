// The window after the operator's flows: a configuration, a quick-preset load, an empty scan,
// zone pages brought to the front, the modes. What each flow leaves is checked on the window's
// own widgets and actions, and where it is a colour or a lit meter, in the grabbed pixels.
#include "app/amps_config.h"
#include "app/window_rules.h"
#include "link/frames/frames.h"
#include "support/fake_link.h"
#include "support/fake_prompts.h"
#include "support/pixels.h"
#include "support/virtual_clock.h"
#include "ui/blocks/control_names.h"
#include "ui/dialogs/config_amps_dialog.h"
#include "ui/widgets/fader.h"
#include "ui/widgets/led_bar.h"
#include "ui/widgets/panel_button.h"
#include "ui/window/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace corvane::ui {
namespace {

QByteArray telemetryRequest(frames::Command c) {
  const char constant[1] = {char(frames::kTelemetryConstant)};
  return frames::buildCommand(c, QByteArrayView(constant, 1));
}

const QByteArray kVoutRequest = telemetryRequest(frames::Command::RequestTelemetry5A);
const QByteArray kStatusRequest = telemetryRequest(frames::Command::RequestStatus);

// The colour that covers most of what the widget shows on screen: its face, not its caption.
QColor shownColour(QWidget* w) { return test::pixels::dominantColour(test::pixels::shot(w)); }

QString address(int p) { return QStringLiteral("10.77.0.%1").arg(10 + p); }

// The program's core on the fake link and the virtual clock, with its files in a folder of its
// own, and the window after its show step and access control (Manager Mode).
struct Flow {
  Flow() {
    link.clock = [this] { return clock.nowMs(); };
    const QString folder = dir.path() + QLatin1Char('/');
    core = std::make_unique<AppCore>(link, clock, prompts,
                                     CoreOptions{folder + QStringLiteral("Corvane"),
                                                 QStringLiteral("10.77.0.1"), QStringLiteral("255.255.0.0")},
                                     DataFolder{folder, DataFolderKind::Program, {}});
    core->initialise();
    rules = std::make_unique<WindowRules>(*core);
    window = std::make_unique<MainWindow>(*core, *rules);
    window->show();
    window->finishShowStep();
    EXPECT_TRUE(core->persistence().startUp());
    window->refreshCommands();
  }

  // Amplifiers of model 3 in the given zones, as a scan leaves them.
  void amps(const std::vector<int>& zones) {
    AmpRegistry& r = core->registry();
    r.ampCount = 0;
    r.scanCount = 0;
    for (std::size_t i = 0; i < zones.size(); ++i) {
      const int p = int(i) + 1;
      r.appendScanAddress(address(p));
      r.amp(++r.ampCount).ipAddress = address(p);
      r.displayOrder.at(std::size_t(p)) = p;
      AmpRecord& a = r.amp(p);
      a.id = QStringLiteral("Amp%1").arg(p);
      a.serialField = QStringLiteral("0000123") + QString::number(p) + QStringLiteral("3  0    ");
      a.monitor.model = 3;
      a.monitor.connected = true;
      a.control.zone = zones[i];
    }
    r.displayCount = r.ampCount;
  }
  // The window rebuilt as a configuration's apply or a load rebuilds it.
  void rebuild() {
    SceneHost& host = core->persistence().sceneHost();
    host.clearWindow();
    for (int p = 1; p <= core->registry().ampCount; ++p) host.buildBlock(p);
    host.rebuildZonesAndTree();
    host.applyTreeSelection();
    QApplication::processEvents();
  }
  // The end of a scan: "Config Amps" with the amplifiers' zones, "OK" and its three seconds.
  void configure() {
    core->scanHooks().openConfigDialog();
    QApplication::processEvents();
    ConfigAmpsForm* form = nullptr;
    for (ConfigAmpsForm* f : window->findChildren<ConfigAmpsForm*>(QStringLiteral("Form_Config")))
      if (f->isVisible()) form = f;
    ASSERT_NE(form, nullptr);
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("Button_OK")), Qt::LeftButton);
    clock.advance(3000);
    QApplication::processEvents();
  }
  // Manager Mode, then User Mode through "Manager/User M&ode...", then Locked Mode.
  void toUserMode() {
    core->persistence().access().setProtection(true);
    core->persistence().access().changeMode();
    ASSERT_EQ(core->mode, OperatingMode::User);
    QApplication::processEvents();
  }
  void toLockedMode() {
    window->toolAction(CommandId::ControlLock)->trigger();
    ASSERT_EQ(core->mode, OperatingMode::Locked);
    QApplication::processEvents();
  }
  template <typename W = QWidget>
  W* find(const QString& name) const {
    W* w = window->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
  }
  QAction* menu(MenuId id) const {
    const QList<QAction*> bar = window->menuBar()->actions();
    return bar.at(qsizetype(id));
  }
  // The zone of the tree's selected node (its top-level ancestor), 0 for none.
  int treeZone() const {
    auto* tree = window->findChild<QTreeWidget*>(QStringLiteral("Arbol_Zonas"));
    const QList<QTreeWidgetItem*> chosen = tree->selectedItems();
    if (chosen.size() != 1) return 0;
    const QTreeWidgetItem* top =
        chosen.first()->parent() != nullptr ? chosen.first()->parent() : chosen.first();
    return top->data(0, Qt::UserRole).toInt() - 1000;
  }
  void expectZoneShown(int zone, int others) const {
    EXPECT_EQ(rules->shownZone(), zone);
    EXPECT_TRUE(window->page(View::Complete, zone)->isVisible());
    EXPECT_FALSE(window->page(View::Complete, others)->isVisible());
    EXPECT_EQ(treeZone(), zone);
    // The zone's name panel dark blue (0, 0, 200), the other light blue (196, 196, 255).
    EXPECT_EQ(shownColour(find(controlName(prefix::ZoneName, zone))), QColor(0, 0, 200));
    EXPECT_EQ(shownColour(find(controlName(prefix::ZoneName, others))), QColor(196, 196, 255));
  }

  QTemporaryDir dir;
  test::FakeUdpLink link;
  test::VirtualClock clock;
  test::FakePrompts prompts;
  std::unique_ptr<AppCore> core;
  std::unique_ptr<WindowRules> rules;
  std::unique_ptr<MainWindow> window;
};

// "Vout", the start mode: three seconds after the configuration the blocks' meters have its
// range and labels and light up with the output the amplifier reports.
TEST(WindowFlowMeters, TheMetersShowTheOutputAfterAScanAndItsConfiguration) {
  Flow f;
  f.amps({1, 1});
  f.configure();
  auto* bar = f.find<LedBar>(controlName(prefix::MeterA, 1));
  f.clock.advance(3000);
  QApplication::processEvents();
  EXPECT_EQ(bar->minimum(), -80);
  EXPECT_EQ(bar->maximum(), 0);
  EXPECT_EQ(f.find(controlName(prefix::MeterTop, 1))->property("text").toString(), " 0 ");
  EXPECT_EQ(f.find(controlName(prefix::MeterBottom, 1))->property("text").toString(), "-40");

  Monitor& monitor = f.core->monitor();
  f.core->registry().amp(1).monitor.railVoltage = 120;
  int vout = 1;
  while (vout < 4000 && monitor.outputHeadroom(1, vout) < -40) ++vout;
  ASSERT_GT(monitor.outputHeadroom(1, vout), -60);
  monitor.showOutputHeadroom(1, vout, vout);
  QApplication::processEvents();
  EXPECT_GT(test::pixels::litSegments(bar), 0);
  EXPECT_LT(test::pixels::litSegments(bar), test::pixels::drawnSegments(bar));  // low on the scale
}

// Every row of the meter modes' table, as the legend and a block show it.
TEST(WindowFlowMeters, EveryMeterModeShowsItsLegendRangeAndLabels) {
  struct Row {
    int mode;
    int voutScale;    // 0: not a "Vout" row
    int mainsRegion;  // 0: keep
    const char* quantity;
    const char* unit;
    const char* scale;  // nullptr: hidden, and its button too
    double minimum;     // NAN: set by the refresh
    double maximum;
    const char* top;  // nullptr: set by the refresh
    const char* bottom;
  };
  const Row rows[] = {
      {3, 1, 0, "Vout", " (dB)", "0,-40", -80, 0, " 0 ", "-40"},
      {3, 2, 0, "Vout", " (dB)", "0,-30", -60, 0, " 0 ", "-30"},
      {3, 3, 0, "Vout", " (dB)", "0,-12", -24, 0, " 0 ", "-12"},
      {4, 0, 0, "Temp", "(%)", nullptr, 0, 230, "100", "0"},
      {8, 0, 2, "Mains", "( V )", nullptr, 200, 250, "250", "200"},
      {8, 0, 1, "Mains", "( V )", nullptr, 200, 260, "130", "100"},
      {1, 0, 0, "Vpre", "(dBu)", "Auto", NAN, NAN, nullptr, nullptr},
      {2, 0, 0, "Vpost", "(dBu)", "Auto", NAN, NAN, nullptr, nullptr},
      {5, 0, 0, "Pout", "( W )", "Auto", NAN, NAN, nullptr, " 0"},
      {7, 0, 0, "Iout", "( A )", "Auto", NAN, NAN, nullptr, " 0"},
  };
  Flow f;
  f.amps({1});
  f.rebuild();
  Monitor& monitor = f.core->monitor();
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.quantity) + " " + std::to_string(r.voutScale) + std::to_string(r.mainsRegion));
    if (r.mainsRegion != 0) f.core->registry().amp(1).monitor.mainsRegion = r.mainsRegion;
    monitor.selectMeterMode(r.mode);
    if (r.voutScale != 0) monitor.selectScale(ScaleKind::Vout, r.voutScale);
    QApplication::processEvents();
    EXPECT_EQ(f.find(controlName(prefix::LegendQuantity, 1))->property("text").toString(), r.quantity);
    EXPECT_EQ(f.find(controlName(prefix::LegendUnit, 1))->property("text").toString(), r.unit);
    QWidget* scale = f.find(controlName(prefix::LegendScale, 1));
    QWidget* scaleButton = f.find(controlName(prefix::LegendScaleButton, 1));
    EXPECT_EQ(scale->isVisible(), r.scale != nullptr);
    EXPECT_EQ(scaleButton->isVisible(), r.scale != nullptr);
    if (r.scale != nullptr) {
      EXPECT_EQ(scale->property("text").toString(), r.scale);
    }
    auto* bar = f.find<LedBar>(controlName(prefix::MeterA, 1));
    if (!std::isnan(r.minimum)) {
      EXPECT_EQ(bar->minimum(), r.minimum);
      EXPECT_EQ(bar->maximum(), r.maximum);
      EXPECT_EQ(f.find<LedBar>(controlName(prefix::MeterB, 1))->minimum(), r.minimum);
    }
    if (r.top != nullptr) {
      EXPECT_EQ(f.find(controlName(prefix::MeterTop, 1))->property("text").toString(), r.top);
    }
    if (r.bottom != nullptr) {
      EXPECT_EQ(f.find(controlName(prefix::MeterBottom, 1))->property("text").toString(), r.bottom);
    }
  }
}

// Defect flow: a scan that found nothing, then "Load Preset S1" of a scene with zones 2 and 5.
struct LoadFlow : Flow {
  LoadFlow() {
    amps({2, 2, 5});
    EXPECT_TRUE(core->persistence().scenes().saveSlot(1));
    amps({});
    EXPECT_TRUE(core->scan().startScan());
    clock.advance(7500);  // five probes without an answer: the scan gives up
    QApplication::processEvents();
    EXPECT_TRUE(prompts.messages.contains(QStringLiteral("There is no AMP's at Local Network")));
    link.clearRecords();
    window->menuAction(CommandId::LoadPreset1)->trigger();
    QApplication::processEvents();
  }
};

TEST(WindowFlowLoad, AQuickPresetLoadSelectsTheFirstZoneAndAsksItsAmplifiersInFull) {
  LoadFlow f;
  ASSERT_EQ(f.core->registry().ampCount, 3);
  f.expectZoneShown(2, 5);
  auto* tree = f.find<QTreeWidget>(QStringLiteral("Arbol_Zonas"));
  EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
  // Without a tree click: the shown zone's amplifiers in full, the other one its status.
  EXPECT_TRUE(f.core->registry().amp(1).monitor.fullTelemetry);
  EXPECT_FALSE(f.core->registry().amp(3).monitor.fullTelemetry);
  EXPECT_GE(f.link.countSent(address(1), kVoutRequest), 5);
  EXPECT_GE(f.link.countSent(address(2), kVoutRequest), 5);
  EXPECT_EQ(f.link.countSent(address(3), kVoutRequest), 0);
  EXPECT_GE(f.link.countSent(address(3), kStatusRequest), 5);
}

TEST(WindowFlowLoad, TheMenusAnEmptyScanLeftOffComeBackWithTheLoad) {
  LoadFlow f;
  for (MenuId m :
       {MenuId::File, MenuId::Presets, MenuId::View, MenuId::Config, MenuId::Passwords, MenuId::Report})
    EXPECT_TRUE(f.menu(m)->isEnabled()) << f.menu(m)->text().toStdString();
}

TEST(WindowFlowLoad, ScanAmpsCanBeTriggeredOnceTheRestoreHasEnded) {
  LoadFlow f;
  EXPECT_FALSE(f.window->toolAction(CommandId::ScanAmps)->isEnabled());  // during the restore
  // The restore's last steps: `Delay3`, which the reconciliation starts, then `Retardo`.
  f.core->persistence().scenes().onDelay3();
  f.clock.advance(100);
  QApplication::processEvents();
  ASSERT_FALSE(f.core->persistence().scenes().sceneLoading());
  EXPECT_TRUE(f.window->toolAction(CommandId::ScanAmps)->isEnabled());
  EXPECT_TRUE(f.window->menuAction(CommandId::ScanAmps)->isEnabled());
  f.prompts.answers = {0};  // "Yes" to losing the scene
  f.window->toolAction(CommandId::ScanAmps)->trigger();
  EXPECT_TRUE(f.core->looks().scanning().visible);
}

// A page brought to the front by a zone's buttons or a switch-on becomes the current zone
// everywhere; the master mute brings none. Zone 1 is shown first.
TEST(WindowFlowZones, APageBroughtToTheFrontIsTheCurrentZoneEverywhere) {
  struct Case {
    const char* what;
    std::function<void(Flow&)> act;
    int shown;
  };
  const Case cases[] = {
      {"zone M", [](Flow& f) { QTest::mouseClick(f.find(controlName(prefix::ZoneMute, 3)), Qt::LeftButton); },
       3},
      {"zone S", [](Flow& f) { QTest::mouseClick(f.find(controlName(prefix::ZoneSolo, 3)), Qt::LeftButton); },
       3},
      {"zone On", [](Flow& f) { QTest::mouseClick(f.find(controlName(prefix::ZoneOn, 3)), Qt::LeftButton); },
       3},
      {"switch-on", [](Flow& f) { f.core->control().power().togglePower(3); }, 3},
      {"master M", [](Flow& f) { QTest::mouseClick(f.find(master_name::Mute), Qt::LeftButton); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Flow f;
    f.amps({1, 1, 3});
    f.rebuild();
    f.expectZoneShown(1, 3);
    f.link.clearRecords();
    c.act(f);
    QApplication::processEvents();
    const int other = c.shown == 1 ? 3 : 1;
    f.expectZoneShown(c.shown, other);
    const int shownAmp = c.shown == 1 ? 1 : 3;
    const int otherAmp = c.shown == 1 ? 3 : 1;
    EXPECT_TRUE(f.core->registry().amp(shownAmp).monitor.fullTelemetry);
    EXPECT_FALSE(f.core->registry().amp(otherAmp).monitor.fullTelemetry);
    if (c.shown == 3) {
      EXPECT_GE(f.link.countSent(address(3), kVoutRequest), 5);
      // The zone that was shown before answers a click on its name again.
      QTest::mouseClick(f.find(controlName(prefix::ZoneName, 1)), Qt::LeftButton);
      QApplication::processEvents();
      f.expectZoneShown(1, 3);
    }
  }
}

TEST(WindowFlowZones, AClickOnAZoneNameMovesTheTree) {
  Flow f;
  f.amps({1, 4, 4});
  f.rebuild();
  f.expectZoneShown(1, 4);
  f.link.clearRecords();
  QTest::mouseClick(f.find(controlName(prefix::ZoneName, 4)), Qt::LeftButton);
  QApplication::processEvents();
  f.expectZoneShown(4, 1);
  // Asked once, five times each: the zone's amplifiers in full, the other for its status.
  EXPECT_EQ(f.link.countSent(address(2), kVoutRequest), 5);
  EXPECT_EQ(f.link.countSent(address(1), kStatusRequest), 5);
}

// User Mode: a click on "L" does nothing, a double-click toggles it.
TEST(WindowFlowModes, TheLockIsToggledByADoubleClickInUserMode) {
  Flow f;
  f.amps({1});
  f.configure();
  f.clock.advance(3000);  // the blocks' handlers are back
  f.toUserMode();
  auto* lock = f.find<PanelButton>(controlName(prefix::Lock, 1));
  ASSERT_TRUE(lock->isEnabled());
  QTest::mouseClick(lock, Qt::LeftButton);
  EXPECT_FALSE(f.core->registry().amp(1).control.faderLock);
  QTest::mouseDClick(lock, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_TRUE(f.core->registry().amp(1).control.faderLock);
  EXPECT_EQ(shownColour(lock), QColor(255, 255, 0));
  QTest::mouseDClick(lock, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_FALSE(f.core->registry().amp(1).control.faderLock);
}

// The Manager-only controls and commands, each disabled in User Mode and in Locked Mode on the
// window itself; the three view buttons enabled in every mode.
TEST(WindowFlowModes, ManagerOnlyControlsAreOffOutsideManagerModeAndTheViewButtonsNever) {
  Flow f;
  f.amps({1, 1});
  f.configure();
  f.clock.advance(3000);
  const QStringList widgets = {
      master_name::Mute,
      controlName(prefix::FaderA, 1),
      controlName(prefix::FaderB, 1),
      controlName(prefix::MuteA, 1),
      controlName(prefix::MuteB, 1),
      controlName(prefix::SoloA, 1),
      controlName(prefix::SoloB, 1),
      prefix::Reduced + controlName(prefix::MuteA, 1),
      prefix::Reduced + controlName(prefix::MuteB, 1),
      controlName(prefix::ZoneFader, 1),
      controlName(prefix::ZoneMute, 1),
      controlName(prefix::ZoneSolo, 1),
  };
  const CommandId entries[] = {CommandId::Load,           CommandId::LoadLastScene, CommandId::Save,
                               CommandId::ScanAmps,       CommandId::StartupOption, CommandId::SavePreset,
                               CommandId::PasswordEnabled};
  const CommandId tools[] = {CommandId::Load,        CommandId::Save,        CommandId::SavePreset,
                             CommandId::LoadPreset1, CommandId::LoadPreset2, CommandId::LoadPreset3,
                             CommandId::LoadPreset4, CommandId::LoadPreset5, CommandId::AmpsConfig,
                             CommandId::ScanAmps};
  const CommandId views[] = {CommandId::CompleteView, CommandId::ReducedView, CommandId::ReportView};
  const auto check = [&](const char* mode, bool manager) {
    SCOPED_TRACE(mode);
    for (const QString& name : widgets) EXPECT_EQ(f.find(name)->isEnabled(), manager) << name.toStdString();
    for (CommandId id : entries) EXPECT_EQ(f.window->menuAction(id)->isEnabled(), manager) << int(id);
    for (CommandId id : tools) EXPECT_EQ(f.window->toolAction(id)->isEnabled(), manager) << int(id);
    for (MenuId m : {MenuId::Presets, MenuId::Config})
      EXPECT_EQ(f.menu(m)->isEnabled(), manager) << f.menu(m)->text().toStdString();
    for (CommandId id : views) EXPECT_TRUE(f.window->toolAction(id)->isEnabled()) << int(id);
  };
  check("Manager Mode", true);
  f.toUserMode();
  check("User Mode", false);
  f.toLockedMode();
  check("Locked Mode", false);
  EXPECT_TRUE(f.window->toolAction(CommandId::ControlLock)->isEnabled());
}

// "Report Enabled" ticked in "Report Configuration": the menu entry shows it checked when the
// "Report" menu opens.
TEST(WindowFlowReport, TheReportMenuChecksTheEntryFromTheReportFlag) {
  Flow f;
  f.window->menuAction(CommandId::ReportConfig)->trigger();
  QApplication::processEvents();
  auto* dialog = f.find<QDialog>(QStringLiteral("UConfig_Report"));
  ASSERT_TRUE(dialog->isVisible());
  dialog->findChild<QCheckBox*>(QStringLiteral("Check_Report_Enabled"))->setChecked(true);
  dialog->accept();
  QApplication::processEvents();
  ASSERT_TRUE(f.core->report().enabled());
  QMenu* report = f.menu(MenuId::Report)->menu();
  report->popup(f.window->mapToGlobal(QPoint(300, 20)));
  QApplication::processEvents();
  EXPECT_TRUE(f.window->menuAction(CommandId::ReportEnabled)->isChecked());
  report->close();
}

// The window's commands act only once its show step has ended: a menu action triggered while
// the blocks are still being built does nothing.
TEST(WindowFlowStartUp, ActionsTriggeredWhileTheWindowIsBuiltDoNothing) {
  test::FakeUdpLink link;
  test::VirtualClock clock;
  test::FakePrompts prompts;
  QTemporaryDir dir;
  AppCore core(link, clock, prompts,
               CoreOptions{dir.path() + QStringLiteral("/Corvane"), QStringLiteral("10.77.0.1"),
                           QStringLiteral("255.255.0.0")},
               DataFolder{dir.path() + QLatin1Char('/'), DataFolderKind::Program, {}});
  core.initialise();
  WindowRules rules(core);
  int triggered = 0;
  const auto triggerAll = [&triggered](int position) {
    if (position != 50) return;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* building = qobject_cast<MainWindow*>(top);
      if (building == nullptr) continue;
      for (QAction* a : building->findChildren<QAction*>()) {
        const auto id = CommandId(a->data().toInt());
        if (id == CommandId::StartupOption || id == CommandId::SavePreset || id == CommandId::AmpsConfig ||
            id == CommandId::ReportConfig || id == CommandId::ManagerPasswordConfig ||
            id == CommandId::Load) {
          a->trigger();
          ++triggered;
        }
      }
    }
  };
  MainWindow window(core, rules, triggerAll);
  EXPECT_GE(triggered, 6);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(prompts.fileDialogs.isEmpty());
  EXPECT_FALSE(core.persistence().scenes().sceneLoading());
}

// "Scan Amps" from the tool bar applies the meter mode again three seconds later.
TEST(WindowFlowMeters, TheToolBarScanAppliesTheMeterModeAgainThreeSecondsLater) {
  Flow f;
  f.window->toolAction(CommandId::ScanAmps)->trigger();
  ASSERT_TRUE(f.core->looks().scanning().visible);
  EXPECT_TRUE(f.core->timers().isActive(TimerId::Timer_Vumetros));
  const int ticks = f.clock.ticks(TimerId::Timer_Vumetros);
  f.clock.advance(3000);
  EXPECT_EQ(f.clock.ticks(TimerId::Timer_Vumetros), ticks + 1);
  EXPECT_FALSE(f.core->timers().isActive(TimerId::Timer_Vumetros));
  // Nothing of what the scan switched off comes back with it.
  QApplication::processEvents();
  EXPECT_FALSE(f.window->toolAction(CommandId::AmpsConfig)->isEnabled());
  EXPECT_FALSE(f.window->toolAction(CommandId::ReportView)->isEnabled());
}

// ---- Handling in a live show: a fader changes only when its pointer is dragged, or by the
// keys and the wheel while it has the focus. ----

// With CORVANE_SHOT_DIR set, saves what the window shows, to look at it.
void shot(QWidget* w, const QString& name) {
  const QByteArray dir = qgetenv("CORVANE_SHOT_DIR");
  if (!dir.isEmpty())
    w->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(name + QStringLiteral(".png")));
}

// One notch of the wheel over a fader (negative: towards the operator, down).
void wheel(QWidget* w, int notches) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  QWheelEvent e(at, w->mapToGlobal(at), {}, QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &e);
  QApplication::processEvents();
}

// A configured window with one zone of two amplifiers in Manager Mode, its handlers attached.
struct FaderFlow : Flow {
  FaderFlow() {
    amps({1, 1});
    configure();
    clock.advance(3000);
    QApplication::processEvents();
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    link.clearRecords();
  }
  // The level the core holds behind each fader: channel A and B of amplifier 1, zone 1.
  [[nodiscard]] int level(const QString& fader) const {
    const AmpRegistry& r = core->registry();
    if (fader == controlName(prefix::ZoneFader, 1)) return r.zone(1).faderPosition;
    return fader == controlName(prefix::FaderA, 1) ? r.amp(1).control.a.faderPosition
                                                   : r.amp(1).control.b.faderPosition;
  }
  [[nodiscard]] QStringList sentAnything() const { return link.sentBesides({}); }
};

const QStringList kFaders = {controlName(prefix::FaderA, 1), controlName(prefix::FaderB, 1),
                             controlName(prefix::ZoneFader, 1)};

TEST(WindowFaderHandling, APressOnTheTrackAwayFromThePointerChangesNothingAndSendsNothing) {
  FaderFlow f;
  for (const QString& name : kFaders) {
    SCOPED_TRACE(name.toStdString());
    auto* fader = f.find<Fader>(name);
    ASSERT_EQ(f.level(name), 0);
    for (const int at : {-34, -20, -6}) {
      QTest::mousePress(fader, Qt::LeftButton, {}, {fader->width() / 2, fader->yOf(at)});
      QTest::mouseRelease(fader, Qt::LeftButton, {}, {fader->width() / 2, fader->yOf(at)});
      QApplication::processEvents();
      EXPECT_EQ(fader->value(), 0);
    }
    EXPECT_EQ(f.level(name), 0);
    EXPECT_EQ(f.sentAnything(), QStringList());
  }
}

TEST(WindowFaderHandling, TheWheelStepsOneRowPerNotchOnlyWhileTheFaderHasTheFocus) {
  FaderFlow f;
  for (const QString& name : kFaders) {
    SCOPED_TRACE(name.toStdString());
    auto* fader = f.find<Fader>(name);
    f.window->setFocus();
    ASSERT_FALSE(fader->hasFocus());
    wheel(fader, -1);
    EXPECT_EQ(f.level(name), 0);
    EXPECT_EQ(f.sentAnything(), QStringList());

    fader->setFocus();
    ASSERT_TRUE(fader->hasFocus());
    shot(fader->parentWidget(), QStringLiteral("focused_") + name);
    wheel(fader, -1);
    EXPECT_EQ(f.level(name), -1);
    EXPECT_EQ(fader->value(), -1);
    EXPECT_FALSE(f.link.sent.empty());
    wheel(fader, -3);
    EXPECT_EQ(f.level(name), -4);
    wheel(fader, 1);
    EXPECT_EQ(f.level(name), -3);
    f.link.clearRecords();
  }
  // Channel A at -3 sends code 3 (1.5 dB): the step reached the amplifier.
  f.find<Fader>(controlName(prefix::FaderA, 1))->setFocus();
  f.link.clearRecords();
  wheel(f.find<Fader>(controlName(prefix::FaderA, 1)), -1);
  EXPECT_GT(f.link.countSent(address(1), frames::buildSetAttenuation(4 + 3, 3 + 3)), 0)
      << f.sentAnything().join(QLatin1Char('\n')).toStdString();
}

TEST(WindowFaderHandling, TheArrowKeysStepTheFocusedFaderAndDraggingThePointerMovesIt) {
  FaderFlow f;
  for (const QString& name : kFaders) {
    SCOPED_TRACE(name.toStdString());
    auto* fader = f.find<Fader>(name);
    // A click on the track gives the focus, the keys then step one row.
    QTest::mouseClick(fader, Qt::LeftButton, {}, {fader->width() / 2, fader->yOf(-30)});
    ASSERT_TRUE(fader->hasFocus());
    QTest::keyClick(fader, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(f.level(name), -1);
    QTest::keyClick(fader, Qt::Key_Up);
    QApplication::processEvents();
    EXPECT_EQ(f.level(name), 0);

    // Tab reaches it too (after the power and on-line buttons in a block).
    if (name != controlName(prefix::ZoneFader, 1)) {
      f.find(controlName(prefix::OnLine, 1))->setFocus();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      EXPECT_EQ(QApplication::focusWidget()->objectName(), controlName(prefix::FaderA, 1));
    }

    // Held a little below its centre, the pointer keeps that hold while dragged.
    const int x = fader->width() / 2;
    QTest::mousePress(fader, Qt::LeftButton, {}, {x, fader->yOf(0) + 2});
    QMouseEvent move(QEvent::MouseMove, QPointF(x, fader->yOf(-10) + 2),
                     fader->mapToGlobal(QPointF(x, fader->yOf(-10) + 2)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(fader, &move);
    QTest::mouseRelease(fader, Qt::LeftButton, {}, {x, fader->yOf(-10) + 2});
    QApplication::processEvents();
    EXPECT_EQ(f.level(name), -10);
    EXPECT_EQ(fader->value(), -10);
  }
}

// ---- Finding an amplifier: Ctrl+F, a few letters, Enter. ----

TEST(WindowFind, CtrlFAndANameBringTheZoneScrollTheBlockIntoViewAndSelectIt) {
  Flow f;
  std::vector<int> zones(14, 2);
  zones[0] = 1;
  f.amps(zones);  // zone 1: amplifier 1; zone 2: amplifiers 2 to 14, more than its page shows
  f.core->registry().amp(13).id = QStringLiteral("STAGE L");
  f.configure();
  f.clock.advance(3000);
  QApplication::processEvents();
  f.window->activateWindow();
  QApplication::setActiveWindow(f.window.get());
  ASSERT_EQ(f.rules->shownZone(), 1);
  f.link.clearRecords();

  QTest::keyClick(f.window.get(), Qt::Key_F, Qt::ControlModifier);
  auto* box = f.find<QWidget>(QStringLiteral("Panel_Buscar"));
  auto* edit = f.find<QLineEdit>(QStringLiteral("Edit_Buscar"));
  ASSERT_TRUE(box->isVisible());
  ASSERT_TRUE(edit->hasFocus());
  QTest::keyClicks(edit, QStringLiteral("stage"));
  auto* list = f.find<QListWidget>(QStringLiteral("Lista_Buscar"));
  ASSERT_EQ(list->count(), 1);
  EXPECT_TRUE(list->item(0)->text().startsWith(QStringLiteral("STAGE L   10.77.0.23")));
  shot(f.window.get(), QStringLiteral("find_typed"));
  QTest::keyClick(edit, Qt::Key_Return);
  QApplication::processEvents();
  shot(f.window.get(), QStringLiteral("find_found"));

  EXPECT_FALSE(box->isVisible());
  EXPECT_EQ(f.rules->shownZone(), 2);
  EXPECT_TRUE(f.window->page(View::Complete, 2)->isVisible());
  EXPECT_FALSE(f.window->page(View::Complete, 1)->isVisible());
  EXPECT_EQ(f.rules->selected(), 13);
  EXPECT_EQ(f.treeZone(), 2);
  EXPECT_EQ(f.rules->treePosition(), 13);
  // Selected: its model panel dark blue (0, 0, 200), the others light blue (196, 196, 255).
  EXPECT_EQ(shownColour(f.find(controlName(prefix::Model, 13))), QColor(0, 0, 200));
  EXPECT_EQ(shownColour(f.find(controlName(prefix::Model, 2))), QColor(196, 196, 255));
  // Its block lies wholly inside the page's visible part.
  QScrollArea* page = f.window->page(View::Complete, 2);
  QWidget* block = f.find(controlName(prefix::Block, 13));
  const QRect shown(block->mapTo(page->viewport(), QPoint(0, 0)), block->size());
  EXPECT_TRUE(page->viewport()->rect().contains(shown)) << shown.x() << " " << page->viewport()->width();
  // The page shown asks its amplifiers for the full telemetry, as after a tree click.
  EXPECT_EQ(f.link.countSent(address(13), kVoutRequest), 5);
}

TEST(WindowFind, TheBoxFindsByAddressSerialAndPositionAndEscapeClosesIt) {
  Flow f;
  f.amps({1, 1, 1});
  f.configure();
  f.clock.advance(3000);
  QApplication::processEvents();
  f.window->activateWindow();
  QApplication::setActiveWindow(f.window.get());
  auto* box = f.find<QWidget>(QStringLiteral("Panel_Buscar"));
  auto* edit = f.find<QLineEdit>(QStringLiteral("Edit_Buscar"));
  auto* list = f.find<QListWidget>(QStringLiteral("Lista_Buscar"));
  auto* none = f.find<QLabel>(QStringLiteral("Label_Sin_Resultado"));
  struct Case {
    QString typed;
    int first;  // position of the first match; 0: none
  };
  const Case cases[] = {{QStringLiteral("10.77.0.12"), 2},
                        {QStringLiteral("51T00001233"), 3},
                        {QStringLiteral("#1"), 1},
                        {QStringLiteral("Balcony"), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    QTest::keyClick(f.window.get(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(edit->hasFocus());
    QTest::keyClicks(edit, c.typed);  // replaces the selected last text
    EXPECT_EQ(edit->text(), c.typed);
    if (c.first == 0) {
      EXPECT_FALSE(list->isVisible());
      EXPECT_TRUE(none->isVisible());
    } else {
      ASSERT_GE(list->count(), 1);
      EXPECT_TRUE(list->item(0)->text().contains(QStringLiteral("#%1").arg(c.first)));
      EXPECT_FALSE(none->isVisible());
    }
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(f.rules->selected(), 0);
  }
}

TEST(WindowFind, TheTreeTooltipNamesAddressAndSerial) {
  Flow f;
  f.amps({1, 1});
  f.configure();
  auto* tree = f.find<QTreeWidget>(QStringLiteral("Arbol_Zonas"));
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  ASSERT_EQ(tree->topLevelItem(0)->childCount(), 2);
  const QString tip = tree->topLevelItem(0)->child(1)->toolTip(0);
  EXPECT_TRUE(tip.contains(QStringLiteral("IP: 10.77.0.12"))) << tip.toStdString();
  EXPECT_TRUE(tip.contains(QStringLiteral("Serial: 51T00001232"))) << tip.toStdString();
}

}  // namespace
}  // namespace corvane::ui

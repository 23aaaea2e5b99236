// Commands of the main window that open a dialog or another view: "Amps Config" end to end
// through its form, the report view with its export, and "History..." of a block.
#include "app/amps_config.h"
#include "app/window_rules.h"
#include "link/frames/frames.h"
#include "persist/settings_file.h"
#include "support/core_fixture.h"
#include "ui/blocks/control_names.h"
#include "ui/corvane_app.h"
#include "ui/dialogs/config_amps_dialog.h"
#include "ui/window/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace corvane::ui {
namespace {

struct CommandsFixture {
  CommandsFixture() {
    window = std::make_unique<MainWindow>(*f.core, rules);
    window->show();
    window->finishShowStep();
    EXPECT_TRUE(f.core->persistence().startUp());  // no password: Manager Mode
    window->refreshCommands();
    f.placeAmps({QStringLiteral("10.77.0.11"), QStringLiteral("10.77.0.12")});
    AmpRegistry& r = f.core->registry();
    for (int p = 1; p <= 2; ++p) {
      r.amp(p).id = QStringLiteral("Amp%1").arg(p);
      r.amp(p).serialField = QStringLiteral("0000123") + QString::number(p) + QStringLiteral("3  0    ");
      r.amp(p).monitor.connected = true;
    }
  }
  // What the end of a scan does, then "OK" and the three seconds of the apply step.
  void configureAfterScan(const std::function<void(ConfigAmpsForm&)>& edit = {}) {
    // As a scan leaves the commands: its menus and tool buttons switched off.
    f.core->looks().updateCommands([](CommandsLook& c) {
      c.disabledMenus.insert(DiscoveryScan::disabledMenus());
      c.disabledTools.insert(DiscoveryScan::disabledTools());
    });
    f.core->scanHooks().openConfigDialog();
    QApplication::processEvents();
    ConfigAmpsForm* form = this->form();
    ASSERT_NE(form, nullptr);
    if (edit) edit(*form);
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("Button_OK")), Qt::LeftButton);
    f.clock.advance(3000);
    QApplication::processEvents();
  }
  [[nodiscard]] ConfigAmpsForm* form() const {
    // A closed form may still wait for its deferred deletion.
    for (ConfigAmpsForm* f : window->findChildren<ConfigAmpsForm*>(QStringLiteral("Form_Config")))
      if (f->isVisible()) return f;
    return nullptr;
  }
  template <typename W>
  W* find(const QString& name) const {
    return window->findChild<W*>(name);
  }

  test::CoreFixture f;
  WindowRules rules{*f.core};
  std::unique_ptr<MainWindow> window;
};

TEST(ConfigAmpsForm, TheScanEndsInTheFormAndOkPlacesTheNamedBlocks) {
  CommandsFixture w;
  w.configureAfterScan([](ConfigAmpsForm& form) {
    EXPECT_EQ(form.windowTitle(), "Config Amps");
    EXPECT_FALSE(form.findChild<QPushButton*>(QStringLiteral("Button_Cancel"))->isVisible());
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("Label_Model_1"))->text(), "KRM 5.1");
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("Label_IP_2"))->text(), "10.77.0.12");
    auto* id = form.findChild<QLineEdit*>(QStringLiteral("Edit_ID_2"));
    id->selectAll();
    QTest::keyClicks(id, QStringLiteral("FOH Left!"));  // nine typed, eight kept
    QTest::mouseClick(form.findChild<QCheckBox*>(QStringLiteral("Ckeck_Bridge_1")), Qt::LeftButton);
    EXPECT_FALSE(form.findChild<QLineEdit*>(QStringLiteral("Edit_ID2_1"))->isEnabled());
    auto* zone = form.findChild<QComboBox*>(QStringLiteral("Edit_Zona_2"));
    EXPECT_EQ(zone->count(), 19);
    EXPECT_EQ(zone->itemText(18), "more...");
    zone->setCurrentIndex(1);
    emit zone->activated(1);  // what a choice with the mouse emits
  });
  EXPECT_EQ(w.form(), nullptr);
  const AmpRegistry& r = w.f.core->registry();
  EXPECT_EQ(r.amp(2).id, "FOH Left");
  EXPECT_EQ(r.amp(2).control.zone, 2);
  EXPECT_EQ(r.amp(1).id, "Amp1    1");
  EXPECT_TRUE(w.window->page(View::Complete, 1)->isVisibleTo(w.window.get()));
  auto* tree = w.find<QTreeWidget>(QStringLiteral("Arbol_Zonas"));
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(1)->child(0)->text(0), "FOH Left");
  EXPECT_EQ(w.f.core->looks().amp(1).model.text, "KRM 5.1");
  // The menus the scan switched off are back.
  for (QAction* m : w.window->menuBar()->actions()) EXPECT_TRUE(m->isEnabled()) << m->text().toStdString();
}

TEST(ConfigAmpsForm, TheMenuEntryOffersCancelAndEscapeDropsTheEdits) {
  CommandsFixture w;
  w.configureAfterScan();
  w.window->menuAction(CommandId::AmpsConfig)->trigger();
  QApplication::processEvents();
  ConfigAmpsForm* form = w.form();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->findChild<QPushButton*>(QStringLiteral("Button_Cancel"))->isVisible());
  auto* id = form->findChild<QLineEdit*>(QStringLiteral("Edit_ID_1"));
  QTest::keyClicks(id, QStringLiteral("X"));
  QTest::keyClick(form, Qt::Key_Escape);
  EXPECT_FALSE(form->findChild<QPushButton*>(QStringLiteral("Button_OK"))->isEnabled());
  w.f.clock.advance(3000);
  QApplication::processEvents();
  EXPECT_EQ(w.form(), nullptr);
  EXPECT_EQ(w.f.core->registry().amp(1).id, "Amp1");
}

// More rows than the dialog shows: the column header stays above them while they scroll, over
// its columns, and is what the dialog shows there.
TEST(ConfigAmpsForm, TheColumnHeaderStaysAboveTheRowsWhenTheyScroll) {
  CommandsFixture w;
  QStringList addresses;
  for (int p = 1; p <= 20; ++p) addresses << QStringLiteral("10.77.0.%1").arg(p + 10);
  w.f.placeAmps(addresses);
  w.f.core->scanHooks().openConfigDialog();
  QApplication::processEvents();
  ConfigAmpsForm* form = w.form();
  ASSERT_NE(form, nullptr);
  auto* scroll = form->findChild<QScrollArea*>(QStringLiteral("ScrollBox_Config"));
  auto* header = form->findChild<QLabel*>(QStringLiteral("Header_5"));  // "ID"
  auto* firstId = form->findChild<QLineEdit*>(QStringLiteral("Edit_ID_1"));
  auto* lastId = form->findChild<QLineEdit*>(QStringLiteral("Edit_ID_20"));
  ASSERT_TRUE(scroll && header && firstId && lastId);
  ASSERT_EQ(header->text(), "ID");
  QWidget* viewport = scroll->viewport();
  const auto at = [viewport](QWidget* child) {
    return QRect(child->mapTo(viewport, QPoint(0, 0)), child->size());
  };
  const QRect headerAt = at(header);
  EXPECT_GE(headerAt.top(), 0);
  EXPECT_EQ(headerAt.left(), at(firstId).left());  // over its column
  EXPECT_EQ(headerAt.width(), at(firstId).width());
  EXPECT_GT(at(firstId).top(), headerAt.bottom());

  QScrollBar* bar = scroll->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum());
  QApplication::processEvents();
  EXPECT_EQ(at(header), headerAt);
  EXPECT_TRUE(header->isVisible());
  EXPECT_LT(at(firstId).top(), headerAt.bottom());  // scrolled away under the header
  const QRect lastAt = at(lastId);
  EXPECT_GT(lastAt.top(), headerAt.bottom());
  EXPECT_LE(lastAt.bottom(), viewport->height());
  const QImage shown = viewport->grab().toImage();
  EXPECT_EQ(shown.copy(headerAt), header->grab().toImage().convertToFormat(shown.format()));
}

TEST(MainWindowViews, TheReportViewShowsTheReportAndGrowsWithIt) {
  CommandsFixture w;
  w.configureAfterScan();
  EventReport& report = w.f.core->report();
  QTemporaryDir dir;
  report.formFileName(dir.path() + QLatin1Char('/'));
  report.setEnabled(true);
  report.reportEvent(0, 0, QStringLiteral("Before the view"));
  w.window->toolAction(CommandId::ReportView)->trigger();
  QApplication::processEvents();
  auto* text = w.find<QPlainTextEdit>(QStringLiteral("Memo_Report"));
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->isVisibleTo(w.window.get()));
  EXPECT_TRUE(text->toPlainText().contains("Before the view"));
  EXPECT_TRUE(w.find<QPushButton>(QStringLiteral("Button_Export_CSV"))->isVisibleTo(w.window.get()));
  EXPECT_TRUE(w.window->toolAction(CommandId::ReportView)->isChecked());
  report.reportEvent(0, 0, QStringLiteral("While shown"));
  EXPECT_TRUE(text->toPlainText().endsWith("While shown"));
  // Back to the complete view: the report page goes, the zone's blocks come back.
  w.window->menuAction(CommandId::CompleteView)->trigger();
  QApplication::processEvents();
  EXPECT_FALSE(text->isVisibleTo(w.window.get()));
  EXPECT_TRUE(w.window->page(View::Complete, 1)->isVisibleTo(w.window.get()));
}

TEST(MainWindowViews, HistoryFromABlocksContextMenu) {
  CommandsFixture w;
  w.configureAfterScan();
  auto* block = w.find<QWidget>(controlName(prefix::Block, 2));
  ASSERT_NE(block, nullptr);
  emit block->customContextMenuRequested(QPoint(10, 10));
  auto* menu = w.find<QMenu>(QStringLiteral("Menu_History"));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions().first()->text(), "History...");
  menu->actions().first()->trigger();
  menu->close();
  QApplication::processEvents();
  auto* history = w.find<QWidget>(QStringLiteral("History_2"));
  ASSERT_NE(history, nullptr);
  EXPECT_TRUE(history->isVisible());
  history->close();
}

// Each menu entry with a dialog of its own opens that dialog; Escape (or closing) leaves it.
TEST(MainWindowDialogs, EveryDialogEntryOpensItsDialog) {
  struct Case {
    CommandId id;
    const char* dialog;
  };
  const Case cases[] = {
      {CommandId::StartupOption, "U_Config_Incio_App"},
      {CommandId::SavePreset, "U_Salvar_Presets"},
      {CommandId::ManagerPasswordConfig, "U_Config_Password"},
      {CommandId::UserPasswordConfig, "U_Config_Password"},
      {CommandId::ReportConfig, "UConfig_Report"},
  };
  CommandsFixture w;
  w.configureAfterScan();
  for (const Case& c : cases) {
    QString seen;
    // A modal dialog runs its own loop: look at it from inside, then leave it.
    QTimer::singleShot(0, [&seen] {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* d = qobject_cast<QDialog*>(top);
        if (d == nullptr || !d->isVisible()) continue;
        seen = d->objectName();
        d->reject();
      }
    });
    QAction* entry = w.window->menuAction(c.id);
    ASSERT_NE(entry, nullptr) << c.dialog;
    EXPECT_TRUE(entry->isEnabled()) << c.dialog;
    entry->trigger();
    QApplication::processEvents();
    EXPECT_EQ(seen, QString::fromLatin1(c.dialog));
  }
}

// Locked Mode: "Control &Lock " shows pressed, the configuration is out of reach and the
// blocks' controls are disabled in the looks the widgets draw.
TEST(MainWindowDialogs, LockedModeDisablesTheControlsAndShowsTheLockPressed) {
  CommandsFixture w;
  w.configureAfterScan();
  w.window->toolAction(CommandId::ControlLock)->trigger();
  QApplication::processEvents();
  EXPECT_EQ(w.f.core->mode, OperatingMode::Locked);
  EXPECT_TRUE(w.window->toolAction(CommandId::ControlLock)->isChecked());
  EXPECT_FALSE(w.window->toolAction(CommandId::AmpsConfig)->isEnabled());
  EXPECT_FALSE(w.window->menuAction(CommandId::AmpsConfig)->isEnabled());
  const AmpBlockLook& b = w.f.core->looks().amp(1);
  EXPECT_FALSE(b.power.enabled);
  EXPECT_FALSE(b.a.fader.enabled);
  EXPECT_FALSE(b.a.mute.enabled);
  EXPECT_FALSE(w.f.core->looks().zone(1).on.enabled);
  EXPECT_FALSE(w.f.core->looks().master().mute.enabled);
}

// The legend's quantity button opens the meter popup, its scale button the scale menu of the
// current quantity; a choice reaches the core, whose legend the column then draws.
TEST(MainWindowMeters, LegendButtonsOpenTheMeterAndScaleMenus) {
  CommandsFixture w;
  w.configureAfterScan();
  const auto menuNamed = [&w](const char* name) {
    QMenu* found = nullptr;
    for (QMenu* m : w.window->findChildren<QMenu*>(QString::fromLatin1(name)))
      if (m->isVisible()) found = m;
    return found;
  };
  const auto choose = [](QMenu* menu, const QString& caption) {
    for (QAction* a : menu->actions()) {
      if (a->text() != caption) continue;
      a->trigger();
      menu->close();
      return true;
    }
    return false;
  };
  QTest::mouseClick(w.find<QWidget>(controlName(prefix::LegendQuantity, 1)), Qt::LeftButton);
  QMenu* meters = menuNamed("MenuVumetro");
  ASSERT_NE(meters, nullptr);
  QStringList captions;
  QString checked;
  for (QAction* a : meters->actions()) {
    captions << a->text();
    if (a->isChecked()) checked = a->text();
  }
  EXPECT_EQ(captions, (QStringList{"Vpre", "Vpost", "Vout", "Iout", "Pout", "Temp", "Mains"}));
  EXPECT_EQ(checked, "Vout");

  // "Vout": three ranges; the chosen one is the legend's scale box.
  QTest::mouseClick(w.find<QWidget>(controlName(prefix::LegendScaleButton, 1)), Qt::LeftButton);
  QMenu* vout = menuNamed("MenuVout");
  ASSERT_NE(vout, nullptr);
  ASSERT_TRUE(choose(vout, QStringLiteral("0,-12 dB")));
  EXPECT_EQ(w.f.core->looks().zone(1).legend.scale, "0,-12");

  // "Pout": "Auto" and the fixed ranges under "Fix".
  QTest::mouseClick(w.find<QWidget>(controlName(prefix::LegendQuantity, 1)), Qt::LeftButton);
  ASSERT_TRUE(choose(menuNamed("MenuVumetro"), QStringLiteral("Pout")));
  EXPECT_EQ(w.f.core->looks().zone(1).legend.quantity, "Pout");
  QTest::mouseClick(w.find<QWidget>(controlName(prefix::LegendScaleButton, 1)), Qt::LeftButton);
  QMenu* power = menuNamed("MenuPotencia");
  ASSERT_NE(power, nullptr);
  QMenu* fix = power->findChild<QMenu*>(QStringLiteral("MenuPotencia_Fix"));
  ASSERT_NE(fix, nullptr);
  ASSERT_TRUE(choose(fix, QStringLiteral("5.0k W")));
  power->close();
  EXPECT_EQ(w.f.core->monitor().settings.powerScale, 5);
  EXPECT_EQ(w.f.core->looks().zone(1).legend.scale, "Fix ");

  // "Temp" has no scale menu.
  QTest::mouseClick(w.find<QWidget>(controlName(prefix::LegendQuantity, 1)), Qt::LeftButton);
  ASSERT_TRUE(choose(menuNamed("MenuVumetro"), QStringLiteral("Temp")));
  EXPECT_FALSE(w.f.core->looks().zone(1).legend.scaleVisible);
}

// The zoom: a sub-menu of View with one checked entry, kept in the settings file at once and
// applied by the next start.
TEST(MainWindowZoom, TheEntryIsKeptInTheSettingsFileForTheNextStart) {
  CommandsFixture w;
  QTemporaryDir dir;
  w.f.core->persistence().settingsFile().setLocation(dir.path() + "/", "corvane.ini");
  const QString file = dir.path() + "/corvane.ini";
  auto* zoom = w.find<QMenu>(QStringLiteral("Menu_Zoom"));
  ASSERT_NE(zoom, nullptr);
  QMenu* view = nullptr;
  for (QAction* a : w.window->menuBar()->actions())
    if (a->text() == "View") view = a->menu();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->actions().contains(zoom->menuAction()));
  QStringList captions;
  for (QAction* a : zoom->actions()) {
    captions << a->text();
    EXPECT_TRUE(a->isCheckable());
    EXPECT_EQ(a->isChecked(), a->text() == "100 %") << a->text().toStdString();
  }
  EXPECT_EQ(captions, (QStringList{"100 %", "125 %", "150 %", "200 %"}));

  w.f.prompts.messages.clear();
  w.window->menuAction(CommandId::Zoom150)->trigger();
  QApplication::processEvents();
  EXPECT_EQ(w.f.core->persistence().settings().zoomPercent, 150);
  DiskFileStore store;
  EXPECT_EQ(readZoomPercent(store, file), 150);
  EXPECT_EQ(w.f.prompts.messages, QStringList{"The zoom of 150 % takes effect at the next start."});
  EXPECT_TRUE(w.window->menuAction(CommandId::Zoom150)->isChecked());
  EXPECT_FALSE(w.window->menuAction(CommandId::Zoom100)->isChecked());

  // The zoom held already: nothing written, nothing said.
  w.window->menuAction(CommandId::Zoom150)->trigger();
  EXPECT_EQ(w.f.prompts.messages.size(), 1);
  w.window->menuAction(CommandId::Zoom100)->trigger();
  EXPECT_EQ(readZoomPercent(store, file), 100);
}

// The start reads the zoom before the application exists and turns it into the scale factor;
// a factor the environment sets itself is left alone.
TEST(MainWindowZoom, TheStartAppliesTheSavedZoom) {
  const QByteArray before = qgetenv("QT_SCALE_FACTOR");
  const bool wasSet = qEnvironmentVariableIsSet("QT_SCALE_FACTOR");
  const QString appName = QApplication::applicationName();
  QTemporaryDir dir;
  const QString exe = dir.path() + "/Corvane";
  struct Case {
    QByteArray file;
    int zoom;
    const char* factor;  // nullptr: QT_SCALE_FACTOR stays unset
  };
  const Case cases[] = {
      {"[Zoom]\r\nValor=200\r\n", 200, "2"},     {"[Zoom]\r\nValor=125\r\n", 125, "1.25"},
      {"[Zoom]\r\nValor=150\r\n", 150, "1.5"},   {"[Zoom]\r\nValor=100\r\n", 100, nullptr},
      {"[Zoom]\r\nValor=300\r\n", 100, nullptr}, {"", 100, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    QFile f(dir.path() + "/corvane.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.file);
    f.close();
    qunsetenv("QT_SCALE_FACTOR");
    EXPECT_EQ(applySavedZoom(exe), c.zoom);
    if (c.factor == nullptr)
      EXPECT_FALSE(qEnvironmentVariableIsSet("QT_SCALE_FACTOR"));
    else
      EXPECT_EQ(qgetenv("QT_SCALE_FACTOR"), QByteArray(c.factor));
  }
  QFile f(dir.path() + "/corvane.ini");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("[Zoom]\r\nValor=200\r\n");
  f.close();
  qputenv("QT_SCALE_FACTOR", "1.1");
  EXPECT_EQ(applySavedZoom(exe), 200);
  EXPECT_EQ(qgetenv("QT_SCALE_FACTOR"), QByteArray("1.1"));
  QApplication::setApplicationName(appName);
  if (wasSet)
    qputenv("QT_SCALE_FACTOR", before);
  else
    qunsetenv("QT_SCALE_FACTOR");
}

}  // namespace
}  // namespace corvane::ui

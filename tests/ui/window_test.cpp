// The main window: menus and tool bar after the show step, zone pages and placement, the
// rebuild after a configuration, and a block's gesture reaching the amplifier.
#include "app/window_rules.h"
#include "link/frames/frames.h"
#include "link/net/qt_timer_service.h"
#include "support/core_fixture.h"
#include "ui/blocks/control_names.h"
#include "ui/widgets/panel_button.h"
#include "ui/window/main_window.h"
#include "ui/window_on_core.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace corvane::ui {
namespace {

using WindowFixture = test_window::WindowOnCore;

QStringList entriesOf(QMenu* m) {
  QStringList out;
  for (QAction* a : m->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return out;
}

TEST(MainWindow, CaptionGeometryAndStatusBeforeTheFirstRefresh) {
  WindowFixture w;
  EXPECT_EQ(w.window->objectName(), "FPrincipal_Corvane");
  EXPECT_TRUE(w.window->windowTitle().startsWith("Corvane Control  "));
  EXPECT_EQ(w.window->windowTitle().count(QLatin1Char('.')), 2);  // the last part left out
  EXPECT_EQ(w.window->width(), 1024);
  EXPECT_EQ(w.window->height(), 768);
  auto* memo = w.find<QWidget>(QStringLiteral("Memo_Resultados"));
  ASSERT_NE(memo, nullptr);
  EXPECT_FALSE(memo->isVisibleTo(w.window.get()));
  EXPECT_EQ(memo->geometry(), QRect(576, 88, 289, 241));
  EXPECT_EQ(w.find<QLabel>(QStringLiteral("StatusPanel1"))->text(), "Control User");
  QScrollArea* page = w.window->page(View::Complete, 3);
  EXPECT_EQ(page->geometry(), QRect(148, MainWindow::kPageTop, 874, 475));
  EXPECT_EQ(w.find<QWidget>(QStringLiteral("Panel_Grupos"))->geometry(), QRect(0, 505, 1022, 170));
}

TEST(MainWindow, MenusInOrderWithAccelerators) {
  WindowFixture w;
  QStringList titles;
  std::vector<QMenu*> menus;
  for (QAction* a : w.window->menuBar()->actions()) {
    titles << a->text();
    menus.push_back(a->menu());
  }
  EXPECT_EQ(titles, (QStringList{"&File", "&Presets", "View", "Config", "Passwords", "Report", "Help  "}));
  const QStringList expected[] = {
      {"&Load...", "Load Last Scene", "&Save...", "-", "&Scan Amps...", "-", "Start-up Option...", "-",
       "E&xit..."},
      {"&Save Preset...", "-", "Load Preset S1", "Load Preset S2", "Load Preset S3", "Load Preset S4",
       "Load Preset S5"},
      // The zoom's sub-menu follows the views.
      {"&Complete", "&Reduced", "R&eport", "-", "&Zoom"},
      {"&Amps Config..."},
      {"&Manager Password Config...", "&User Password Config...", "-", "Manager/User M&ode...", "-",
       "Password &Enabled", "-", "Control &Lock "},
      {"Report &Config...", "Report &Enabled", "-", "Report &View..."},
      {"&Help (PDF)", "-", "&About"},
  };
  ASSERT_EQ(menus.size(), std::size(expected));
  for (std::size_t i = 0; i < menus.size(); ++i) EXPECT_EQ(entriesOf(menus[i]), expected[i]) << i;
}

TEST(MainWindow, ToolBarHintsAndStatesAfterTheShowStep) {
  WindowFixture w;
  w.showStep();
  auto* bar = w.window->findChild<QToolBar*>();
  ASSERT_NE(bar, nullptr);
  QStringList hints;
  QStringList disabled;
  for (QAction* a : bar->actions()) {
    if (a->isSeparator()) continue;
    hints << a->toolTip();
    if (!a->isEnabled()) disabled << a->toolTip();
  }
  EXPECT_EQ(hints, (QStringList{"Load", "Save", "Save Preset", "Load Preset S1", "Load Preset S2",
                                "Load Preset S3", "Load Preset S4", "Load Preset S5", "Complete View",
                                "Reduced View", "Report View", "Amps Config", "Control Lock", "Scan Amps"}));
  EXPECT_EQ(disabled, (QStringList{"Save", "Save Preset", "Complete View", "Reduced View", "Report View",
                                   "Amps Config", "Control Lock"}));
  // The current view's button shows pressed; the lock is released outside Locked Mode.
  EXPECT_TRUE(w.window->toolAction(CommandId::CompleteView)->isChecked());
  EXPECT_FALSE(w.window->toolAction(CommandId::ReducedView)->isChecked());
  EXPECT_FALSE(w.window->toolAction(CommandId::ControlLock)->isChecked());
  EXPECT_FALSE(w.window->menuAction(CommandId::Save)->isEnabled());
  EXPECT_FALSE(w.window->menuAction(CommandId::SavePreset)->isEnabled());
  EXPECT_TRUE(w.window->menuAction(CommandId::Load)->isEnabled());
  EXPECT_TRUE(w.window->menuAction(CommandId::ScanAmps)->isEnabled());
  EXPECT_TRUE(w.window->menuAction(CommandId::CompleteView)->isChecked());

  // The rebuild's closing of the "Updating" notice brings them back ("Amps Config": Manager).
  w.rebuildWith({1});
  EXPECT_TRUE(w.window->toolAction(CommandId::Save)->isEnabled());
  EXPECT_TRUE(w.window->toolAction(CommandId::AmpsConfig)->isEnabled());
  EXPECT_TRUE(w.window->menuAction(CommandId::SavePreset)->isEnabled());
}

TEST(MainWindow, RebuildShowsEveryConfiguredBlockOnItsZonePage) {
  WindowFixture w;
  w.showStep();
  w.rebuildWith({2, 2, 2, 2, 2, 2});
  QScrollArea* page = w.window->page(View::Complete, 2);
  EXPECT_TRUE(page->isVisibleTo(w.window.get()));
  int shown = 0;
  for (int p = 1; p <= kMaxAmps; ++p) {
    auto* b = w.find<QWidget>(controlName(prefix::Block, p));
    ASSERT_NE(b, nullptr);
    if (b->isVisibleTo(w.window.get())) {
      ++shown;
      EXPECT_EQ(b->parentWidget(), page->widget());
      EXPECT_EQ(b->pos(), QPoint(p * 70 - 23, 2));
    }
  }
  EXPECT_EQ(shown, 6);
  // Reduced twins in two rows: odd upper, even lower, two per column.
  EXPECT_EQ(w.find<QWidget>(reducedName(prefix::Block, 1))->pos(), QPoint(48, 14));
  EXPECT_EQ(w.find<QWidget>(reducedName(prefix::Block, 2))->pos(), QPoint(48, 244));
  EXPECT_EQ(w.find<QWidget>(reducedName(prefix::Block, 5))->pos(), QPoint(188, 14));
  auto* tree = w.find<QTreeWidget>(QStringLiteral("Arbol_Zonas"));
  EXPECT_TRUE(tree->isVisibleTo(w.window.get()));
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  ASSERT_EQ(tree->topLevelItem(0)->childCount(), 6);
  // Members in membership order, each captioned with its name.
  EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), "Amp1");
  EXPECT_EQ(tree->topLevelItem(0)->child(5)->text(0), "Amp6");
  EXPECT_TRUE(w.find<QWidget>(controlName(prefix::ZoneStrip, 2))->isVisibleTo(w.window.get()));
  EXPECT_FALSE(w.find<QWidget>(controlName(prefix::ZoneStrip, 1))->isVisibleTo(w.window.get()));
}

TEST(MainWindow, PresetAliasesRenameTheirEntriesAndTheScanStillSwitchesThemOff) {
  WindowFixture w;
  w.showStep();
  SceneManager& scenes = w.f.core->persistence().scenes();
  scenes.aliases()[2] = QStringLiteral("Band");
  scenes.refreshCaptions({});
  w.window->refreshCommands();
  EXPECT_EQ(w.window->menuAction(CommandId::LoadPreset2)->text(), "Load Band");
  EXPECT_EQ(w.window->toolAction(CommandId::LoadPreset2)->toolTip(), "Load Band");
  EXPECT_EQ(w.window->toolAction(CommandId::LoadPreset1)->toolTip(), "Load Preset S1");
  EXPECT_TRUE(w.window->toolAction(CommandId::LoadPreset2)->isEnabled());

  // Enabling goes by command, not by the caption the alias changed.
  ASSERT_TRUE(w.f.core->scan().startScan());
  QApplication::processEvents();
  EXPECT_FALSE(w.window->toolAction(CommandId::LoadPreset2)->isEnabled());
  for (QAction* m : w.window->menuBar()->actions()) {
    if (m->text() == QLatin1String("&Presets")) {
      EXPECT_FALSE(m->isEnabled());
    }
  }
}

TEST(MainWindow, TheUpdatingNoticeCoversThePagesAndTheGroupBarUntilItCloses) {
  WindowFixture w;
  w.showStep();
  w.rebuildWith({2, 2});
  SceneHost& host = w.f.core->persistence().sceneHost();
  host.showUpdating(true);
  QApplication::processEvents();
  auto* cover = w.find<QWidget>(QStringLiteral("Pagina_Completa_0"));
  auto* panel = w.find<QWidget>(QStringLiteral("Panel_Cubierta"));
  ASSERT_NE(cover, nullptr);
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(cover->isVisible());
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->geometry(), w.find<QWidget>(QStringLiteral("Panel_Grupos"))->geometry());
  // In front: the topmost child at the page's and the bar's centre is the cover.
  QWidget* area = cover->parentWidget();
  auto inFront = [area](QWidget* w) {
    QWidget* hit = area->childAt(w->geometry().center());
    return hit == w || w->isAncestorOf(hit);
  };
  EXPECT_TRUE(inFront(cover));
  EXPECT_TRUE(inFront(panel));
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);

  host.applyTreeSelection();  // the rebuild's end closes it
  QApplication::processEvents();
  EXPECT_FALSE(cover->isVisible());
  EXPECT_FALSE(panel->isVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(w.window->page(View::Complete, 2)->isVisible());
}

TEST(MainWindow, TwelfthBlockOfAZoneLiesBeyondThePagesRightEdge) {
  WindowFixture w;
  w.showStep();
  w.rebuildWith(std::vector<int>(12, 1));
  QScrollArea* page = w.window->page(View::Complete, 1);
  const int visibleWidth = page->width();
  auto* eleventh = w.find<QWidget>(controlName(prefix::Block, 11));
  auto* twelfth = w.find<QWidget>(controlName(prefix::Block, 12));
  EXPECT_LE(eleventh->geometry().right(), visibleWidth);
  EXPECT_GT(twelfth->geometry().right(), visibleWidth);
  // Reached by scrolling: the page's content is wider than the page.
  EXPECT_GT(page->widget()->width(), twelfth->geometry().right());
  EXPECT_GT(page->horizontalScrollBar()->maximum(), 0);
}

// The part of `w` that its page's viewport shows, in viewport coordinates.
QRect shownIn(QScrollArea* page, QWidget* w) {
  return QRect(w->mapTo(page->viewport(), QPoint(0, 0)), w->size()).intersected(page->viewport()->rect());
}

// A zone wider than the page: a tree click on its 13th amplifier scrolls that block into view,
// and the legend stays at the page's left edge, drawn over the blocks that scrolled under it.
TEST(MainWindow, ATreeClickScrollsItsBlockIntoViewBesideTheFixedLegend) {
  WindowFixture w;
  w.showStep();
  w.rebuildWith(std::vector<int>(13, 1));
  QScrollArea* page = w.window->page(View::Complete, 1);
  auto* legend = w.find<QWidget>(controlName(prefix::LegendColumn, 1));
  auto* last = w.find<QWidget>(controlName(prefix::Block, 13));
  auto* first = w.find<QWidget>(controlName(prefix::Block, 1));
  ASSERT_NE(legend, nullptr);
  ASSERT_NE(last, nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(page->isVisible());
  const QRect legendAt = shownIn(page, legend);
  ASSERT_EQ(legendAt.left(), 0);
  ASSERT_LT(shownIn(page, last).width(), last->width());  // beyond the right edge at first

  auto* tree = w.find<QTreeWidget>(QStringLiteral("Arbol_Zonas"));
  const auto click = [&](int member) {
    QTreeWidgetItem* item = tree->topLevelItem(0)->child(member);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    QApplication::processEvents();
  };
  click(12);
  EXPECT_EQ(w.rules.selected(), 13);
  EXPECT_GT(page->horizontalScrollBar()->value(), 0);
  // Whole, and clear of the legend.
  const QRect lastAt = shownIn(page, last);
  EXPECT_EQ(lastAt.size(), last->size());
  EXPECT_GT(lastAt.left(), legendAt.right());
  // The legend did not move and is what the page shows at its place: on top of the blocks.
  EXPECT_EQ(shownIn(page, legend), legendAt);
  EXPECT_TRUE(legend->isVisible());
  const QImage shown = page->viewport()->grab().toImage();
  const auto device = [&shown](const QRect& r) {  // grabs hold device pixels
    const qreal d = shown.devicePixelRatio();
    return QRect(r.topLeft() * d, r.size() * d);
  };
  EXPECT_EQ(shown.copy(device(legendAt)), legend->grab().toImage().convertToFormat(shown.format()));
  EXPECT_EQ(shown.copy(device(lastAt)), last->grab().toImage().convertToFormat(shown.format()));
  // The first block lies under the legend now; its own tree click brings it back beside it.
  EXPECT_LT(shownIn(page, first).left(), legendAt.right());
  click(0);
  EXPECT_EQ(page->horizontalScrollBar()->value(), 0);
  EXPECT_GT(shownIn(page, first).left(), legendAt.right());
}

// The blocks of zone 1's complete page that its viewport shows whole.
int wholeBlocksShown(const WindowFixture& w, int blocks) {
  QScrollArea* page = w.window->page(View::Complete, 1);
  int whole = 0;
  for (int p = 1; p <= blocks; ++p) {
    auto* block = w.find<QWidget>(controlName(prefix::Block, p));
    if (block != nullptr && shownIn(page, block).size() == block->size()) ++whole;
  }
  return whole;
}

// Enlarged, the window gives the pages what it gains: a zone of 16 shows more blocks before its
// page scrolls, the group bar stays at the bottom, the tree grows with the pages and nothing
// overlaps. Back at 1024 by 768 the layout is the original one to the pixel.
TEST(MainWindow, AnEnlargedWindowShowsMoreBlocksAndKeepsTheGroupBarAtTheBottom) {
  WindowFixture w;
  w.showStep();
  w.rebuildWith(std::vector<int>(16, 1));
  QScrollArea* page = w.window->page(View::Complete, 1);
  auto* bar = w.find<QWidget>(QStringLiteral("Panel_Grupos"));
  auto* tree = w.find<QWidget>(QStringLiteral("Arbol_Zonas"));
  ASSERT_TRUE(page->isVisible());
  ASSERT_TRUE(bar->isVisible());
  QWidget* area = page->parentWidget();
  const QRect pageAt(148, MainWindow::kPageTop, 874, 475);
  const QRect treeAt(0, MainWindow::kPageTop, 148, 475);
  const QRect barAt(0, 505, 1022, 170);
  ASSERT_EQ(page->geometry(), pageAt);
  const int atDefault = wholeBlocksShown(w, 16);
  EXPECT_EQ(atDefault, 11);
  const int gapBelowBar = area->height() - barAt.bottom();
  EXPECT_GE(gapBelowBar, 1);
  EXPECT_EQ(w.window->minimumSize(), QSize(1024, 768));

  w.window->resize(1600, 1000);
  QApplication::processEvents();
  ASSERT_EQ(w.window->size(), QSize(1600, 1000));
  EXPECT_EQ(page->geometry(), QRect(148, MainWindow::kPageTop, 1600 - 150, 475 + 232));
  EXPECT_GT(wholeBlocksShown(w, 16), atDefault);
  EXPECT_EQ(wholeBlocksShown(w, 16), 16);
  EXPECT_EQ(page->horizontalScrollBar()->maximum(), 0);  // all of them: nothing to scroll
  EXPECT_EQ(tree->geometry(), QRect(0, MainWindow::kPageTop, 148, 475 + 232));
  EXPECT_EQ(bar->geometry(), QRect(0, 505 + 232, 1022 + 576, 170));
  EXPECT_EQ(area->height() - bar->geometry().bottom(), gapBelowBar);  // at the bottom as before
  EXPECT_LE(page->geometry().right(), area->width() - 1);
  EXPECT_FALSE(page->geometry().intersects(tree->geometry()));
  EXPECT_FALSE(page->geometry().intersects(bar->geometry()));
  EXPECT_FALSE(tree->geometry().intersects(bar->geometry()));
  // The other views' pages and the cover over the bar follow as well.
  EXPECT_EQ(w.window->page(View::Reduced, 1)->geometry(), page->geometry());
  EXPECT_EQ(w.window->page(View::Report, 1)->geometry(), page->geometry());
  {
    SceneHost& host = w.f.core->persistence().sceneHost();
    host.showUpdating(true);
    QApplication::processEvents();
    EXPECT_EQ(w.find<QWidget>(QStringLiteral("Panel_Cubierta"))->geometry(), bar->geometry());
    EXPECT_EQ(w.find<QWidget>(QStringLiteral("Pagina_Completa_0"))->geometry(), page->geometry());
    host.applyTreeSelection();
    QApplication::processEvents();
  }
  // The report text fills its taller, wider page but for the export strip.
  w.window->run(CommandId::ReportView);
  QApplication::processEvents();
  auto* report = w.find<QWidget>(QStringLiteral("Memo_Report"));
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->geometry(), QRect(1, 1, 1450 - 6, 707 - 35));
  w.window->run(CommandId::CompleteView);
  QApplication::processEvents();

  w.window->resize(1024, 768);
  QApplication::processEvents();
  EXPECT_EQ(page->geometry(), pageAt);
  EXPECT_EQ(page->widget()->height(), 471);
  EXPECT_EQ(tree->geometry(), treeAt);
  EXPECT_EQ(bar->geometry(), barAt);
  EXPECT_EQ(w.find<QWidget>(QStringLiteral("Panel_Cubierta"))->geometry(), barAt);
  EXPECT_EQ(report->geometry(), QRect(1, 1, 868, 440));
  EXPECT_EQ(wholeBlocksShown(w, 16), atDefault);
  EXPECT_GT(page->horizontalScrollBar()->maximum(), 0);
}

TEST(MainWindow, DoubleClickOnThePowerButtonSendsSetPower) {
  WindowFixture w;
  w.showStep();
  w.rebuildWith({1, 1});
  w.f.link.clearRecords();
  auto* on = w.find<PanelButton>(controlName(prefix::Power, 1));
  ASSERT_NE(on, nullptr);
  QTest::mouseDClick(on, Qt::LeftButton);
  const QByteArray setPowerOn("\xAD\x3B\x01\xDA", 4);
  EXPECT_EQ(w.f.link.countSent(QStringLiteral("10.77.0.11"), setPowerOn), 3);
  EXPECT_EQ(w.f.link.countSent(QStringLiteral("10.77.0.12"), setPowerOn), 0);
}

TEST(MainWindow, ModelPanelClickSelectsTheAmplifier) {
  WindowFixture w;
  w.showStep();
  w.rebuildWith({1, 3});
  QTest::mouseClick(w.find<QWidget>(controlName(prefix::Model, 2)), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(w.rules.selected(), 2);
  EXPECT_EQ(w.rules.currentZone, 3);
  EXPECT_EQ(w.f.core->looks().amp(2).model.background, 0x0000C8u);
  EXPECT_EQ(w.f.core->looks().amp(1).model.background, 0xC4C4FFu);
  EXPECT_EQ(w.f.core->looks().amp(2).model.colour, 0xFFFFFFU);
}

// A hold of the core (claims, "Mains" requests) keeps the thread but not the screen: the window
// paints what changed while no timer tick or other event is handled.
TEST(MainWindow, AHoldPaintsTheWindowButRunsNoTimer) {
  WindowFixture w;
  w.showStep();
  w.rebuildWith({1});
  QWidget* name = w.find<QWidget>(controlName(prefix::Name, 1));
  ASSERT_NE(name, nullptr);
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  name->installEventFilter(&counter);
  QApplication::processEvents();

  QtTimerService held;
  int pumps = 0;
  int paintedDuringHold = 0;
  held.setHoldHooks({{},
                     [&] {
                       ++pumps;
                       w.window->paintPending();
                       paintedDuringHold = counter.paints;
                     },
                     {}});
  bool timerRan = false;
  QTimer::singleShot(1, [&timerRan] { timerRan = true; });
  w.f.core->looks().updateAmp(1, [](AmpBlockLook& b) { b.name.text = QStringLiteral("Held"); });
  counter.paints = 0;
  held.hold(200);
  EXPECT_FALSE(timerRan);  // waits for the end of the hold
  EXPECT_GE(pumps, 1);
  EXPECT_GE(paintedDuringHold, 1);
  EXPECT_EQ(name->property("text").toString(), "Held");
  QApplication::processEvents();
  EXPECT_TRUE(timerRan);
}

}  // namespace
}  // namespace corvane::ui

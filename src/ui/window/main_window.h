// The main window of Corvane: menus, tool bar, status bar, the zone pages holding the control
// blocks, the tree, the group panel bar. It draws what the core's looks and the window rules
// say and forwards every command and gesture to the core.
#pragma once

#include "app/window_rules.h"
#include "core/looks.h"
#include "persist/scenes.h"
#include "ui/blocks/control_names.h"

#include <QMainWindow>

#include <array>
#include <functional>
#include <map>
#include <memory>

class QAction;
class QMenu;
class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QTreeWidget;
class QTreeWidgetItem;

namespace corvane {
class AmpsConfig;
class AppAdminPort;
class AppCore;
class Dialogs;
}  // namespace corvane

namespace corvane::ui {

class CompleteBlock;
class FindBox;
class LegendColumn;
class LookBinder;
class MasterStrip;
class ReducedBlock;
class ZoneStrip;

// "Corvane Control  X.Y.Z": the product name, two blanks, the version without its last part.
QString windowCaption();
// The full file version, "X.Y.Z.W".
QString fileVersion();

class MainWindow : public QMainWindow, public WindowPort {
  Q_OBJECT
 public:
  static constexpr int kWidth = 1024;
  static constexpr int kHeight = 768;
  static constexpr int kPageTop = 26;  // within the area under the tool bar
  static constexpr QSize kPageSize{874, 475};
  static constexpr QRect kTree{0, kPageTop, 148, 475};
  static constexpr QRect kGroupBar{0, 505, 1022, 170};

  // `progress` is told each position whose pair of blocks was created (the splash).
  MainWindow(AppCore& core, WindowRules& rules, const std::function<void(int)>& progress = {});
  ~MainWindow() override;

  // The show step's end: view, configuration, lock and saving commands disabled.
  void finishShowStep();
  // Enabled, checked and pressed states of every menu entry and tool button, as the rules say.
  void refreshCommands();
  // The window's part of the core's steps: clearing, laying out the blocks the rules placed
  // (with the tree and the group bar), and showing the page of the current view and zone.
  void clearWindow() override;
  void clearTree() override;
  void layOutBlocks() override;
  void showCurrentPage() override;
  void run(CommandId id);
  // During a hold of the core: draws the looks that changed and repaints, handling no other
  // event (no timer tick, datagram or operator input).
  void paintPending();

  [[nodiscard]] QAction* menuAction(CommandId id) const;
  [[nodiscard]] QAction* toolAction(CommandId id) const;
  [[nodiscard]] QScrollArea* page(View view, int zone) const;
  [[nodiscard]] Dialogs& dialogs() { return *dialogs_; }
  [[nodiscard]] AmpsConfig& ampsConfig() { return *config_; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void buildMenus();
  void buildTools();
  // Keys for the views, Control Lock, Scan Amps, Save and Load, shown beside the menu entries.
  void bindShortcuts();
  void buildPages(QWidget* area);
  void buildBlocks(const std::function<void(int)>& progress);
  void buildGroupBar(QWidget* area);
  void buildTree();
  // The tree's node that the rules hold selected, drawn selected.
  void showTreeSelection();
  void layOutStrips();
  // Pages, tree and group bar sized to the window: the 1024 by 768 layout, grown by what the
  // window has beyond it.
  void fitToWindow();
  // The report text box and its export button on the page that holds them, sized to it.
  void placeReport();
  void refreshStatus();
  void onLookChanged(LookBoard::Kind kind, int index);
  void onTreeClicked(QTreeWidgetItem* item);
  // Ctrl+F: the search box over the pages' top right corner.
  void openFind();
  // A match chosen in the search box: its zone and itself selected as by a click on its tree
  // node, its block scrolled into view.
  void goToAmplifier(int position);
  // A tree click on an amplifier beyond the page's edge brings its block into view.
  void scrollToBlock(int position);
  void clicked(int number, Control c);
  void doubleClicked(int number, Control c);
  void faderTouched(int number, Control c, FaderEvent e, int value);
  void stepped(int number, Control c, int value);
  void showAbout();
  void openManual();
  void showReportPage(QScrollArea* page);
  void reportLinesChanged();
  // The meter popup (`MenuVumetro`) and the scale menu of the current meter mode, opened from a
  // zone legend's buttons.
  void offerMeterMenu();
  void offerScaleMenu();
  // "History..." for the amplifier at `position`, at `global` on the screen.
  void offerHistory(int position, const QPoint& global);
  // The "Updating" notice, the busy cursor and the cover over the pages and the group bar.
  void showCover();

  AppCore& core_;
  WindowRules& rules_;
  std::unique_ptr<AmpsConfig> config_;
  // The web page's administration in Manager Mode, through the same Config Amps.
  std::unique_ptr<AppAdminPort> admin_;
  std::unique_ptr<Dialogs> dialogs_;
  LookBinder* binder_ = nullptr;
  std::map<CommandId, QAction*> menuActions_;
  std::map<CommandId, QAction*> toolActions_;
  std::map<MenuId, QMenu*> menus_;
  std::array<QLabel*, 3> status_{};
  QPlainTextEdit* memo_ = nullptr;
  QPlainTextEdit* reportText_ = nullptr;
  QWidget* reportExport_ = nullptr;  // "Export CSV..." under the report text
  qsizetype reportShown_ = 0;        // lines of the report view drawn
  std::array<std::array<QScrollArea*, 19>, 3> pages_{};
  std::array<std::array<LegendColumn*, 19>, 2> legends_{};
  // Per view and zone, the width the placed blocks need; a page's content is at least that wide.
  std::array<std::array<int, 19>, 2> contentWidth_{};
  std::array<CompleteBlock*, 101> complete_{};
  std::array<ReducedBlock*, 101> reduced_{};
  std::array<ZoneStrip*, 19> strips_{};
  MasterStrip* master_ = nullptr;
  QWidget* groupBar_ = nullptr;
  QWidget* coverPanel_ = nullptr;
  bool busyCursor_ = false;
  QTreeWidget* tree_ = nullptr;
  FindBox* find_ = nullptr;
  QWidget* holder_ = nullptr;  // parent of blocks not placed
  bool refreshQueued_ = false;
  bool ready_ = false;  // the show step has ended: commands act from here on
};

}  // namespace corvane::ui

// The main window's rules that hold no widget: its menus and tool buttons as data, which of
// them are enabled, the view and zone shown, the selection, the looks a rebuild gives each
// block and where each block stands in its zone page. The window only renders these.
#pragma once

#include "app/updating_notice.h"
#include "app/window_port.h"
#include "core/looks.h"
#include "core/registry.h"

#include <QList>
#include <QPoint>
#include <QString>

#include <array>
#include <functional>
#include <memory>

namespace corvane {

class AppCore;

namespace window_text {
inline const QString ProductName = QStringLiteral("Corvane Control");
inline const QString ControlUser = QStringLiteral("Control User");
inline const QString AboutTitle = QStringLiteral("Acerca de");
inline const QString AboutVersion = QStringLiteral("Versión");
inline const QString AboutClose = QStringLiteral("Close");
inline const QString ManualFolder = QStringLiteral("Docs");
inline const QString ManualFile = QStringLiteral("Corvane_Manual.pdf");
inline const QString ManualMissing = QStringLiteral("The manual %1 was not found.");
inline const QString ManualNotOpened = QStringLiteral("The manual %1 could not be opened.");
inline const QString ZoomMenu = QStringLiteral("&Zoom");
inline const QString ZoomNextStart = QStringLiteral("The zoom of %1 % takes effect at the next start.");
}  // namespace window_text

struct CommandEntry {
  QString caption;  // empty for a separator line
  CommandId id = CommandId::None;
  bool checkable = false;
  QString submenu{};  // the caption of the sub-menu that holds it; empty: in the menu itself
  [[nodiscard]] bool separator() const { return caption.isEmpty(); }
};

struct MenuLayout {
  MenuId id = MenuId::File;
  QString caption;
  QList<CommandEntry> entries;
};

struct ToolItem {
  QString hint;
  CommandId id = CommandId::None;
  bool groupStart = false;  // a separator before it
  bool checkable = false;
};

enum class View { Complete = 0, Reduced = 1, Report = 2 };

// Where a block stands inside its zone page.
struct BlockPlace {
  int zone = 0;  // 0: not placed (hidden)
  int n = 0;     // 1-based order inside the zone
};

class WindowRules {
 public:
  explicit WindowRules(AppCore& core);
  ~WindowRules();
  WindowRules(const WindowRules&) = delete;
  WindowRules& operator=(const WindowRules&) = delete;

  // Captions of the menus and their entries, in order; the preset entries follow the aliases.
  [[nodiscard]] QList<MenuLayout> menus() const;
  [[nodiscard]] QList<ToolItem> tools() const;
  // Enabled as the core's commands look and the operating mode allow.
  [[nodiscard]] bool menuEnabled(MenuId menu) const;
  [[nodiscard]] bool entryEnabled(CommandId entry) const;
  [[nodiscard]] bool toolEnabled(CommandId tool) const;
  // Shown pressed: the current view's button, and "Control Lock" in Locked Mode.
  [[nodiscard]] bool toolDown(CommandId id) const;
  [[nodiscard]] bool entryChecked(CommandId id) const;

  // The end of the window's show step: view, configuration, lock and saving commands off
  // until amplifiers exist.
  void disableAtShowStep();
  // The "Updating" notice closed: the commands the show step took away come back ("Amps
  // Config" in Manager Mode only).
  void enableAfterUpdate();
  void setScanAmpsEnabled(bool on);

  // Rebuild: every position's block look from the registry, then the places by zone.
  void buildBlockLook(int p);
  void placeBlocks();
  [[nodiscard]] const BlockPlace& place(int p) const { return places_.at(std::size_t(p)); }
  [[nodiscard]] int placedInZone(int z) const { return placedCount_.at(std::size_t(z)); }
  [[nodiscard]] int firstPlacedZone() const { return firstPlacedZone_; }
  static QPoint completeOrigin(int n) { return {n * 70 - 23, 2}; }
  static QPoint reducedOrigin(int n) { return {((n + 1) / 2) * 70 - 22, n % 2 == 1 ? 14 : 244}; }

  // The zone whose page is shown (the first placed zone while none was chosen).
  [[nodiscard]] int shownZone() const { return currentZone != 0 ? currentZone : firstPlacedZone_; }
  // A click on the model panel: the amplifier becomes the selected one and its zone current.
  void select(int p);
  [[nodiscard]] int selected() const;
  // No amplifier selected (the configuration's apply step).
  void clearSelection();

  // "Complete View", "Reduced View", "Report View": the view, the page shown and the telemetry
  // every amplifier is asked for (full for the shown zone, status otherwise).
  void selectView(View v);
  // A tree node: its zone and, for a member node, its amplifier (0 for a zone node).
  void treeClicked(int zone, int position);
  // The tree's selected node, which the window draws selected: the first zone node after a
  // rebuild, then the last node clicked or moved to. Zone 0: none.
  [[nodiscard]] int treeZone() const { return treeZone_; }
  [[nodiscard]] int treePosition() const { return treePosition_; }
  // A page brought to the front (power switching, a zone mute or solo): unless the report is
  // shown, the zone becomes current everywhere (page, zone panel, tree) and its amplifiers get
  // the full telemetry.
  void showZone(int zone);
  // A zone strip's name clicked: the zone becomes current, its page comes to the front and the
  // tree follows; the shown page's amplifiers get the full telemetry.
  void zoneSelected(int zone);
  // "Scan Amps" from the tool bar or the menu: the scan, and the meter mode applied again three
  // seconds later. `confirmed`: the "Confirm" question was answered elsewhere (a remote page)
  // and is not asked. False when no scan started.
  bool scanAmps(bool confirmed = false);
  // A zoom entry: the percentage is kept in the settings file at once and the operator told
  // that it applies from the next start (the scale is fixed when the program starts).
  void chooseZoom(CommandId zoomEntry);
  // The zoom entry's percentage, 0 for any other command.
  static int zoomPercent(CommandId id);
  // A registry reset: back to the complete view, buttons and check marks with it, no zone.
  void resetView();
  // The "Updating" notice of a load or a configuration.
  UpdatingNotice& updating() { return updating_; }

  // The window's widgets; none (nullptr) leaves the rules running without one.
  void setPort(WindowPort* port) { port_ = port != nullptr ? port : &noWindow_; }

  // A load or a configuration takes the blocks' handlers away while it rebuilds them;
  // `Timer_Eventos` gives them back. Gestures on a block without them do nothing.
  [[nodiscard]] bool handlersAttached(int p) const {
    return !AmpRegistry::validPosition(p) || !detached_.at(std::size_t(p));
  }

  View view = View::Complete;
  int currentZone = 0;

 private:
  void colourModelPanels();
  // The tree's selection moves to the zone's node unless it is on that zone already.
  void moveTreeTo(int zone);
  // Full telemetry for the amplifiers of the shown page, status requests for the others.
  void requestForShownPage();
  void pagesChanged() const { port_->showCurrentPage(); }

  class SceneSteps;
  friend class SceneSteps;

  AppCore& core_;
  UpdatingNotice updating_;
  WindowPort noWindow_;
  WindowPort* port_ = &noWindow_;
  std::unique_ptr<SceneSteps> steps_;
  std::array<bool, 101> detached_{};
  std::array<BlockPlace, 101> places_{};
  std::array<int, 19> placedCount_{};
  int firstPlacedZone_ = 0;
  int treeZone_ = 0;
  int treePosition_ = 0;
};

}  // namespace corvane

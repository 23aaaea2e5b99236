// The main window's rules that hold no widget.
#include "app/window_rules.h"

#include "app/app_core.h"
#include "app/startup.h"
#include "monitor/botones.h"
#include "monitor/meter_tables.h"

#include <algorithm>

namespace corvane {

namespace {

// The model panel is coloured like a zone name: light blue, dark blue when selected.
constexpr Rgb kModelPanel = botones::shade::LightBlue;
constexpr Rgb kSelectedModel = botones::shade::DarkBlue;
constexpr Rgb kNamePanel = 0xFFFFC4;  // pale yellow
// hold() is called once with this value for each amplifier that gets full telemetry in the
// complete view while "Mains" readings are asked, so three such amplifiers give three holds of
// 2000 ms.
constexpr int kMainsWaitMs = 2000;    // after each shown amplifier's "Mains" requests

// The captions of the top-level menus as menus() lays them out; their ids, not these texts, decide
// enabling.
const QString kFile = QStringLiteral("&File");
const QString kPresets = QStringLiteral("&Presets");
const QString kView = QStringLiteral("View");
const QString kConfig = QStringLiteral("Config");
const QString kPasswords = QStringLiteral("Passwords");
const QString kReport = QStringLiteral("Report");
const QString kHelp = QStringLiteral("Help  ");

// The result is LoadPreset1 moved on by n - 1, so n = 3 gives LoadPreset1 + 2. This names
// LoadPresetN only while the five preset ids follow one another in CommandId, and n must stay
// within 1 to 5.
CommandId presetId(int n) { return CommandId(int(CommandId::LoadPreset1) + n - 1); }

// The tool buttons the show step takes away until amplifiers exist ("Amps Config" as well, but
// it comes back in Manager Mode only).
const CommandSet kTakenAtShowStep = {CommandId::CompleteView, CommandId::ReducedView, CommandId::ReportView,
                                     CommandId::ControlLock,  CommandId::SavePreset,  CommandId::Save};

// What the end of a load's restore gives back besides "Scan Amps" and the saving commands.
const MenuSet kBackAfterLoadMenus = {MenuId::File, MenuId::Presets, MenuId::Passwords};
// "Load" and the five preset loads come back together with the menus above; the view and lock
// tools stay with kTakenAtShowStep until enableAfterUpdate.
const CommandSet kBackAfterLoadTools = {CommandId::Load,        CommandId::LoadPreset1,
                                        CommandId::LoadPreset2, CommandId::LoadPreset3,
                                        CommandId::LoadPreset4, CommandId::LoadPreset5};

// needs() returns only Adjust or Nothing; ViewButtons and LockButton are reached only through
// toolEnabled's own cases, and Operate is not returned for any command.
enum class Needs { Nothing, Operate, Adjust, ViewButtons, LockButton };

// What each command needs of the operating mode.
Needs needs(CommandId id) {
  // Only the commands that change the scene, the fleet or the password setting need Adjust. Every
  // other id, ModeChange and the password configuration entries included, needs nothing of the
  // mode and is limited only by the looks.
  switch (id) {
    case CommandId::Load:
    case CommandId::LoadLastScene:
    case CommandId::Save:
    case CommandId::ScanAmps:
    case CommandId::StartupOption:
    case CommandId::SavePreset:
    case CommandId::LoadPreset1:
    case CommandId::LoadPreset2:
    case CommandId::LoadPreset3:
    case CommandId::LoadPreset4:
    case CommandId::LoadPreset5:
    case CommandId::AmpsConfig:
    case CommandId::PasswordEnabled:
      return Needs::Adjust;
    default:
      return Needs::Nothing;
  }
}

// File and Help fall to the default and are always allowed by the mode; the look can still disable
// them.
bool modeAllowsMenu(const ControlEnabling& e, MenuId menu) {
  switch (menu) {
    case MenuId::View:
    case MenuId::Passwords:
    case MenuId::Report:
      return e.operate;
    case MenuId::Presets:
    case MenuId::Config:
      return e.adjust;
    default:
      return true;
  }
}

bool modeAllows(const ControlEnabling& e, Needs n) {
  switch (n) {
    case Needs::Operate:
      return e.operate;
    case Needs::Adjust:
      return e.adjust;
    case Needs::ViewButtons:
      return e.viewToolButtons;
    case Needs::LockButton:
      return e.lockToolButton;
    case Needs::Nothing:
      return true;
  }
  // Reached only for a Needs value outside the enumerators, which is then allowed.
  return true;
}

}  // namespace

// The window's steps of a load or a configuration's rebuild, on the rules and the port.
class WindowRules::SceneSteps final : public SceneHost {
 public:
  explicit SceneSteps(WindowRules& r) : r_(r) {}
  // Hiding here goes through close(), so the end of a rebuild also gives back the commands through
  // enableAfterUpdate, not only the cover.
  void showUpdating(bool shown) override {
    if (shown) {
      r_.updating_.show();
    } else {
      r_.updating_.close();
    }
  }
  void setScanAmpsEnabled(bool on) override { r_.setScanAmpsEnabled(on); }
  void clearTree() override {
    // The registry was reset: the complete view again, and its button and check mark with it.
    r_.resetView();
    // resetView runs first so the view, zone and tree selection are back at their start before the
    // port empties the tree.
    r_.port_->clearTree();
  }
  void clearWindow() override { r_.port_->clearWindow(); }
  // A position outside the registry's range is ignored; attachHandlers later clears every mark at
  // once.
  void detachHandlers(int p) override {
    if (AmpRegistry::validPosition(p)) r_.detached_.at(std::size_t(p)) = true;
  }
  void buildBlock(int p) override { r_.buildBlockLook(p); }
  // Places are worked out before the port lays out, because layOutBlocks reads the places and
  // counts placeBlocks just filled.
  void rebuildZonesAndTree() override {
    r_.placeBlocks();
    r_.port_->layOutBlocks();
  }
  // The tree click on the selected node: after a rebuild the first zone's, so that a zone is
  // current, its panel selected and its amplifiers asked for their full telemetry.
  void applyTreeSelection() override {
    // Closing first gives back the commands before the click selects the zone and sends the
    // telemetry requests.
    r_.updating_.close();
    // treeZone_ is 0 when placeBlocks found no block in any zone; then only the current page is
    // shown and no zone panel is selected.
    if (r_.treeZone_ >= 1 && r_.treeZone_ <= kMaxZones) {
      r_.treeClicked(r_.treeZone_, r_.treePosition_);
    } else {
      r_.port_->showCurrentPage();
    }
  }
  void attachHandlers() override { r_.detached_.fill(false); }
  void enableAfterLoad(bool haveAmps) override {
    // The load took "Scan Amps" away; the restore's end gives it back with the file, preset
    // and password commands, and the saving ones when there is something to save.
    r_.setScanAmpsEnabled(true);
    r_.core_.looks().updateCommands([](CommandsLook& c) {
      c.disabledMenus.remove(kBackAfterLoadMenus);
      c.disabledTools.remove(kBackAfterLoadTools);
    });
    // With no amplifier, the saving commands and the view and lock tools stay taken.
    if (haveAmps) r_.enableAfterUpdate();
  }

 private:
  WindowRules& r_;
};

// updating_ is built before steps_ and registers its UpdatingCheck handler on the core's timers.
// Every hook below captures this, so the destructor must clear each of them before the core can
// call one again.
WindowRules::WindowRules(AppCore& core)
    : core_(core), updating_(core, *this), steps_(std::make_unique<SceneSteps>(*this)) {
  core_.persistence().sceneHost().setWindow(steps_.get());
  ScanHooks& scan = core_.scanHooks();
  scan.hideBlocks = [this] { port_->clearWindow(); };
  scan.selectAmplifier = [this](int p) { select(p); };
  ControlHooks& control = core_.control().hooks();
  control.bringZoneToFront = [this](int z) { showZone(z); };
  control.zoneSelected = [this](int z) { zoneSelected(z); };
  control.restartUpdatingHoldOff = [this] { updating_.restartCheck(); };
  control.closeUpdatingNotice = [this] { updating_.close(); };
  MonitorHooks& monitor = core_.monitor().hooks;
  monitor.restartUpdatingHoldOff = [this] { updating_.restartCheck(); };
  // The meter mode applied again closes the notice of a load or a configuration; in the middle
  // of a scan, with no notice shown, it gives back nothing the scan took away.
  monitor.closeUpdatingNotice = [this] {
    // The visibility test keeps close(), and with it enableAfterUpdate, from running when no
    // notice is shown, as during a scan.
    if (core_.looks().updating().visible) updating_.close();
  };
}

WindowRules::~WindowRules() {
  // The hooks are cleared one by one except the monitor's, which are reset whole; the timer
  // handler UpdatingNotice registered is removed as well, since it holds a reference into this
  // object.
  core_.persistence().sceneHost().setWindow(nullptr);
  ScanHooks& scan = core_.scanHooks();
  scan.hideBlocks = nullptr;
  scan.selectAmplifier = nullptr;
  ControlHooks& control = core_.control().hooks();
  control.bringZoneToFront = nullptr;
  control.zoneSelected = nullptr;
  control.restartUpdatingHoldOff = nullptr;
  control.closeUpdatingNotice = nullptr;
  core_.monitor().hooks = {};
  core_.timers().setHandler(TimerId::UpdatingCheck, {});
}

// Preset captions are read from the scenes on each call, so the menus must be rebuilt to show a
// new caption; an empty caption gives "Load Preset S3" for preset 3.
QList<MenuLayout> WindowRules::menus() const {
  const SceneManager& scenes = core_.persistence().scenes();
  auto preset = [&scenes](int n) {
    const QString c = scenes.presetCaption(n);
    return c.isEmpty() ? QStringLiteral("Load Preset S%1").arg(n) : c;
  };
  QList<MenuLayout> m;
  m.append({MenuId::File,
            kFile,
            {{QStringLiteral("&Load..."), CommandId::Load},
             {QStringLiteral("Load Last Scene"), CommandId::LoadLastScene},
             {QStringLiteral("&Save..."), CommandId::Save},
             {},
             {QStringLiteral("&Scan Amps..."), CommandId::ScanAmps},
             {},
             {QStringLiteral("Start-up Option..."), CommandId::StartupOption},
             {},
             {startup_text::ExitEntry, CommandId::Exit}}});
  MenuLayout presets{
      MenuId::Presets, kPresets, {{QStringLiteral("&Save Preset..."), CommandId::SavePreset}, {}}};
  // Two fixed entries, then presets 1 to 5 in order.
  for (int n = 1; n <= 5; ++n) presets.entries.append({preset(n), presetId(n)});
  m.append(presets);
  m.append({MenuId::View,
            kView,
            {{QStringLiteral("&Complete"), CommandId::CompleteView, true},
             {QStringLiteral("&Reduced"), CommandId::ReducedView, true},
             {QStringLiteral("R&eport"), CommandId::ReportView, true},
             {},
             {QStringLiteral("100 %"), CommandId::Zoom100, true, window_text::ZoomMenu},
             {QStringLiteral("125 %"), CommandId::Zoom125, true, window_text::ZoomMenu},
             {QStringLiteral("150 %"), CommandId::Zoom150, true, window_text::ZoomMenu},
             {QStringLiteral("200 %"), CommandId::Zoom200, true, window_text::ZoomMenu}}});
  m.append({MenuId::Config, kConfig, {{QStringLiteral("&Amps Config..."), CommandId::AmpsConfig}}});
  m.append({MenuId::Passwords,
            kPasswords,
            {{QStringLiteral("&Manager Password Config..."), CommandId::ManagerPasswordConfig},
             {QStringLiteral("&User Password Config..."), CommandId::UserPasswordConfig},
             {},
             {QStringLiteral("Manager/User M&ode..."), CommandId::ModeChange},
             {},
             {accesstexts::kPasswordEnabledEntry, CommandId::PasswordEnabled, true},
             {},
             {accesstexts::kControlLockEntry, CommandId::ControlLock, true}}});
  m.append({MenuId::Report,
            kReport,
            {{QStringLiteral("Report &Config..."), CommandId::ReportConfig},
             {QStringLiteral("Report &Enabled"), CommandId::ReportEnabled, true},
             {},
             {QStringLiteral("Report &View..."), CommandId::ReportView}}});
  m.append(
      {MenuId::Help,
       kHelp,
       {{QStringLiteral("&Help (PDF)"), CommandId::Help}, {}, {QStringLiteral("&About"), CommandId::About}}});
  return m;
}

// A preset with an empty hint falls back to "Load Preset S<n>", as in the menu. The third field is
// true only for the first preset among the five.
QList<ToolItem> WindowRules::tools() const {
  const SceneManager& scenes = core_.persistence().scenes();
  QList<ToolItem> t;
  t.append({QStringLiteral("Load"), CommandId::Load});
  t.append({QStringLiteral("Save"), CommandId::Save});
  t.append({QStringLiteral("Save Preset"), CommandId::SavePreset, true});
  for (int n = 1; n <= 5; ++n) {
    const QString hint = scenes.presetHint(n);
    t.append({hint.isEmpty() ? QStringLiteral("Load Preset S%1").arg(n) : hint, presetId(n), n == 1});
  }
  t.append({QStringLiteral("Complete View"), CommandId::CompleteView, true, true});
  t.append({QStringLiteral("Reduced View"), CommandId::ReducedView, false, true});
  t.append({QStringLiteral("Report View"), CommandId::ReportView, false, true});
  t.append({QStringLiteral("Amps Config"), CommandId::AmpsConfig, true});
  t.append({accesstexts::kControlLockHint, CommandId::ControlLock, true, true});
  t.append({QStringLiteral("Scan Amps"), CommandId::ScanAmps, true});
  return t;
}

// Two conditions must both hold: the look has not disabled the menu, and the operating mode allows
// it.
bool WindowRules::menuEnabled(MenuId menu) const {
  const ControlEnabling& e = core_.persistence().access().enabling();
  return core_.looks().commands().menuEnabled(menu) && modeAllowsMenu(e, menu);
}

bool WindowRules::entryEnabled(CommandId entry) const {
  const ControlEnabling& e = core_.persistence().access().enabling();
  return core_.looks().commands().entryEnabled(entry) && modeAllows(e, needs(entry));
}

// The three view tools and the lock tool are judged by their own mode flags rather than by
// needs(), so "Control Lock" as a menu entry needs nothing of the mode while the tool needs
// lockToolButton.
bool WindowRules::toolEnabled(CommandId tool) const {
  const ControlEnabling& e = core_.persistence().access().enabling();
  if (!core_.looks().commands().toolEnabled(tool)) return false;
  switch (tool) {
    case CommandId::CompleteView:
    case CommandId::ReducedView:
    case CommandId::ReportView:
      return modeAllows(e, Needs::ViewButtons);
    case CommandId::ControlLock:
      return modeAllows(e, Needs::LockButton);
    default:
      return modeAllows(e, needs(tool));
  }
}

// The view buttons follow the view field, so exactly one of them is down; the lock button follows
// the access state.
bool WindowRules::toolDown(CommandId id) const {
  switch (id) {
    case CommandId::CompleteView:
      return view == View::Complete;
    case CommandId::ReducedView:
      return view == View::Reduced;
    case CommandId::ReportView:
      return view == View::Report;
    case CommandId::ControlLock:
      return core_.persistence().access().lockEngaged();
    default:
      return false;
  }
}

bool WindowRules::entryChecked(CommandId id) const {
  switch (id) {
    case CommandId::PasswordEnabled:
      return core_.persistence().access().passwordEnabledChecked();
    case CommandId::ReportEnabled:
      return core_.report().enabled();
    case CommandId::Zoom100:
    case CommandId::Zoom125:
    case CommandId::Zoom150:
    case CommandId::Zoom200:
      return core_.persistence().settings().zoomPercent == zoomPercent(id);
    default:
      // The view entries and the lock entry take their check mark from the same state as the tool
      // buttons.
      return toolDown(id);
  }
}

// 0 marks an id that is no zoom entry; chooseZoom relies on this to do nothing.
int WindowRules::zoomPercent(CommandId id) {
  switch (id) {
    case CommandId::Zoom100:
      return 100;
    case CommandId::Zoom125:
      return 125;
    case CommandId::Zoom150:
      return 150;
    case CommandId::Zoom200:
      return 200;
    default:
      return 0;
  }
}

// The value is stored and written at once, and the message announces it for the next start. Held
// at 100, Zoom150 sets 150, writes it and shows the next-start message with 150. A second choice
// of 150 does nothing.
void WindowRules::chooseZoom(CommandId zoomEntry) {
  const int percent = zoomPercent(zoomEntry);
  int& held = core_.persistence().settings().zoomPercent;
  if (percent == 0 || percent == held) return;
  // The held value changes even when writing the file fails; the failure text is then shown in
  // place of the next-start message.
  held = percent;
  const QString failure = core_.persistence().settingsFile().writeZoom();
  core_.prompts().showMessage(failure.isEmpty() ? window_text::ZoomNextStart.arg(percent) : failure);
}

void WindowRules::disableAtShowStep() {
  core_.looks().updateCommands([](CommandsLook& c) {
    c.disabledTools.insert(kTakenAtShowStep);
    // "Amps Config" is inserted apart from the shared set because enableAfterUpdate removes it
    // again only in Manager mode.
    c.disabledTools.insert(CommandId::AmpsConfig);
    c.disabledEntries.insert({CommandId::Save, CommandId::SavePreset});
  });
}

void WindowRules::enableAfterUpdate() {
  const bool manager = core_.mode == OperatingMode::Manager;
  core_.looks().updateCommands([manager](CommandsLook& c) {
    c.disabledTools.remove(kTakenAtShowStep);
    if (manager) c.disabledTools.remove(CommandId::AmpsConfig);
    c.disabledEntries.remove({CommandId::Save, CommandId::SavePreset});
  });
}

// The tool and the menu entry are switched together, so the two never disagree.
void WindowRules::setScanAmpsEnabled(bool on) {
  core_.looks().updateCommands([on](CommandsLook& c) {
    if (on) {
      c.disabledTools.remove(CommandId::ScanAmps);
      c.disabledEntries.remove(CommandId::ScanAmps);
    } else {
      c.disabledTools.insert(CommandId::ScanAmps);
      c.disabledEntries.insert(CommandId::ScanAmps);
    }
  });
}

void WindowRules::buildBlockLook(int p) {
  const AmpRecord& a = core_.registry().amp(p);
  const int model = a.monitor.model;
  const ModelInfo& info = modelInfo(model);
  // An invalid model gives an empty code, so the hint starts with the serial number alone.
  const QString code = validModel(model) ? QString::fromLatin1(info.serialCode) : QString();
  const QString hint = QStringLiteral("sn: ") + code + a.serialNumber + QStringLiteral("ip: ") + a.ipAddress;
  const QString reducedHint = QStringLiteral("sn: ") + a.serialNumber + QStringLiteral("ip: ") + a.ipAddress;
  const bool bridged = a.control.bridged;
  core_.looks().updateAmp(p, [&](AmpBlockLook& b) {
    b.model.text = QString::fromLatin1(info.name);
    b.model.hint = hint;
    b.reducedHint = reducedHint;
    // At most the first 8 characters of the id fit the name panel.
    b.name.text = a.id.left(8);
    b.name.background = kNamePanel;
    b.name.hint = hint;
    b.bridged = bridged;
    // A bridged amplifier shows a single "BRIDGE" channel and hides channel B's name.
    b.a.name.text = bridged ? QStringLiteral("BRIDGE") : QStringLiteral("CH A");
    b.a.name.hint = a.id1;
    b.b.name.text = QStringLiteral("CH B");
    b.b.name.hint = a.id2;
    b.b.name.visible = !bridged;
  });
  // All panels are recoloured, as the selection colour depends on selectedAmp.
  colourModelPanels();
}

// Blocks are numbered within each zone in position order: positions 1 to 3 with zones 2, 1, 2 give
// (2,1), (1,1), (2,2). firstPlacedZone_ is then 2, the zone of the lowest position, while
// treeZone_ becomes 1, the lowest zone. An amplifier whose zone is outside 1 to kMaxZones keeps an
// empty place and is not counted.
void WindowRules::placeBlocks() {
  places_.fill({});
  placedCount_.fill(0);
  firstPlacedZone_ = 0;
  const AmpRegistry& r = core_.registry();
  const int n = std::clamp(r.ampCount, 0, kMaxAmps);
  for (int p = 1; p <= n; ++p) {
    const int z = r.amp(p).control.zone;
    if (z < 1 || z > kMaxZones) continue;
    places_.at(std::size_t(p)) = {z, ++placedCount_.at(std::size_t(z))};
    if (firstPlacedZone_ == 0) firstPlacedZone_ = z;
  }
  // The rebuilt tree has its first node selected: the lowest zone with blocks.
  treeZone_ = 0;
  treePosition_ = 0;
  for (int z = 1; z <= kMaxZones && treeZone_ == 0; ++z)
    if (placedCount_.at(std::size_t(z)) > 0) treeZone_ = z;
  // The scenes learn that blocks are drawn only when at least one amplifier was placed.
  if (firstPlacedZone_ != 0) core_.persistence().scenes().setBlocksDrawn();
}

// An invalid position changes neither the selection nor the current zone.
void WindowRules::select(int p) {
  if (!AmpRegistry::validPosition(p)) return;
  // The registry's selection is the one "Delete Amp" and the reconnection act on.
  core_.registry().selectedAmp = p;
  currentZone = core_.registry().amp(p).control.zone;
  colourModelPanels();
}

int WindowRules::selected() const { return core_.registry().selectedAmp; }

void WindowRules::clearSelection() {
  core_.registry().selectedAmp = 0;
  colourModelPanels();
}

// Leaving the report view with no current zone falls back to the zone of the first placed block,
// which is 0 when none was placed.
void WindowRules::selectView(View v) {
  view = v;
  core_.registry().viewSelector = int(v);
  if (v != View::Report && currentZone == 0) currentZone = firstPlacedZone_;
  requestForShownPage();
  if (v == View::Report) core_.report().loadView();
  pagesChanged();
}

// An invalid position leaves the selection as it was and puts the tree on the zone node itself
// (position 0).
void WindowRules::treeClicked(int zone, int position) {
  if (!AmpRegistry::validZone(zone)) return;
  treeZone_ = zone;
  treePosition_ = AmpRegistry::validPosition(position) ? position : 0;
  currentZone = zone;
  if (AmpRegistry::validPosition(position) && position != selected()) {
    core_.registry().selectedAmp = position;
    colourModelPanels();
  }
  core_.control().zones().selectZonePanel(zone);
  requestForShownPage();
  pagesChanged();
}

// pagesChanged runs even when the zone is already in front; only the panel, the tree and the
// requests are skipped.
void WindowRules::showZone(int zone) {
  if (view == View::Report || zone < 1 || zone > kMaxZones) return;
  // A sequence switches on one member after another: a page already in front is asked
  // nothing again ("Mains" would hold the window for each).
  const bool changed = zone != currentZone;
  currentZone = zone;
  if (changed) {
    core_.control().zones().selectZonePanel(zone);
    moveTreeTo(zone);
    requestForShownPage();
  }
  pagesChanged();
}

// Unlike showZone, the requests are sent again even when the zone is already current.
void WindowRules::zoneSelected(int zone) {
  if (zone < 1 || zone > kMaxZones) return;
  currentZone = zone;
  moveTreeTo(zone);
  requestForShownPage();
  pagesChanged();
}

// The tree's position is cleared only when the zone changes, so a selected block node survives a
// repeated call for its own zone.
void WindowRules::moveTreeTo(int zone) {
  if (treeZone_ == zone) return;
  treeZone_ = zone;
  treePosition_ = 0;
}

// False when the mode does not allow adjusting or the scan does not start. On success the meter
// timer restarts, and the Updating notice's check waits until it stops.
bool WindowRules::scanAmps(bool confirmed) {
  if (!mayAdjust(core_.mode)) return false;
  DiscoveryScan& scan = core_.scan();
  if (!(confirmed ? scan.startConfirmedScan() : scan.startScan())) return false;
  core_.timers().restart(TimerId::Timer_Vumetros);
  return true;
}

// This view is number 0 in the registry's view selector, matching viewSelector = int(v) in
// selectView.
void WindowRules::resetView() {
  view = View::Complete;
  core_.registry().viewSelector = 0;
  currentZone = 0;
  treeZone_ = 0;
  treePosition_ = 0;
  pagesChanged();
}

void WindowRules::requestForShownPage() {
  AmpRegistry& r = core_.registry();
  Monitor& monitor = core_.monitor();
  const int n = std::clamp(r.ampCount, 0, kMaxAmps);
  // In the report view shown is -1, so no amplifier gets full telemetry and every one still gets a
  // request.
  const int shown = view == View::Report ? -1 : shownZone();
  // The "Mains" readings need the amplifier's full answer before the next one is asked.
  const bool mains = monitor.settings.telemetryRequest == 7;
  for (int p = 1; p <= n; ++p) {
    const bool full = r.amp(p).control.zone == shown && shown > 0;
    r.amp(p).monitor.fullTelemetry = full;
    monitor.sendTelemetryRequest(p);
    // Each amplifier of the shown zone gets a hold while its request is out, only in the complete
    // view and only for "Mains" readings.
    if (full && mains && view == View::Complete) core_.timers().hold(kMainsWaitMs);
  }
}

void WindowRules::colourModelPanels() {
  // Every position up to kMaxAmps is recoloured, not only the first ampCount, so looks of removed
  // amplifiers lose a stale selection colour too.
  for (int p = 1; p <= kMaxAmps; ++p) {
    const bool chosen = p == core_.registry().selectedAmp;
    core_.looks().updateAmp(p, [chosen](AmpBlockLook& b) {
      b.model.background = chosen ? kSelectedModel : kModelPanel;
      // A lost amplifier's grey caption stays until it answers again.
      if (b.model.colour != colour::Gray) b.model.colour = chosen ? colour::White : colour::Black;
    });
  }
}

}  // namespace corvane

// "Config Amps" and its apply step.
#include "app/amps_config.h"

#include "app/app_core.h"
#include "app/window_rules.h"
#include "monitor/meter_tables.h"
#include "persist/scene_file.h"

#include <algorithm>

namespace corvane {

namespace {

constexpr int kMenuDisconnectBurst = 5;
constexpr int kApplyWriteZoneBurst = 4;
constexpr int kSaveWriteZoneBurst = 5;
constexpr int kRequestZoneBurst = 5;
constexpr int kWriteIdentifiersBurst = 6;
constexpr int kRequestStatusBurst = 5;

QString withoutTrailingBlanks(QString s) {
  while (s.endsWith(QLatin1Char(' '))) s.chop(1);
  return s;
}

}  // namespace

ModelDecoding decodeModelText(const QString& modelText) {
  ModelDecoding d;
  if (const auto n = modelNumberFromText(modelText); n && validModel(*n)) d.model = *n;
  if (modelText.size() >= 2) {
    const QChar region = modelText.at(1);
    if (region == QLatin1Char('1')) d.mainsRegion = 1;
    if (region == QLatin1Char('2') || region == QLatin1Char(' ')) d.mainsRegion = 2;
  }
  return d;
}

ConfigRowLook configRowOf(const AmpRecord& a, int p) {
  ConfigRowLook row;
  row.position = p;
  if (validModel(a.monitor.model)) {
    const ModelInfo& info = modelInfo(a.monitor.model);
    row.model = QString::fromLatin1(info.name);
    row.serial = QString::fromLatin1(info.serialCode) + a.serialNumber;
  }
  row.address = a.ipAddress;
  row.bridge = a.control.bridged || (a.id.size() >= 9 && a.id.at(8) == QLatin1Char('1'));
  row.id = withoutTrailingBlanks(a.id.left(ConfigDialogLook::kNameLength));
  row.id1 = a.id1.left(ConfigDialogLook::kNameLength);
  row.id2 = a.id2.left(ConfigDialogLook::kNameLength);
  row.id2Enabled = !row.bridge;
  row.zoneItem = std::clamp(a.control.zone, 1, kMaxZones);
  return row;
}

AmpsConfig::AmpsConfig(AppCore& core, WindowRules& rules) : core_(core), rules_(rules) {
  core_.scanHooks().openConfigDialog = [this] { openAfterScan(); };
  // A deleted amplifier leaves the window the same way.
  core_.control().hooks().rebuildWindow = [this] {
    rebuildWindow(false);
    core_.persistence().sceneHost().applyTreeSelection();
  };
  TimerService& t = core_.timers();
  t.setHandler(TimerId::TimerOkConfig, [this] { onOkTimer(); });
  t.setHandler(TimerId::TimerCancelConfig, [this] { onCancelTimer(); });
}

AmpsConfig::~AmpsConfig() {
  core_.scanHooks().openConfigDialog = nullptr;
  core_.control().hooks().rebuildWindow = nullptr;
  core_.timers().setHandler(TimerId::TimerOkConfig, {});
  core_.timers().setHandler(TimerId::TimerCancelConfig, {});
}

void AmpsConfig::openAfterScan() { show(false); }

void AmpsConfig::openFromMenu() {
  if (core_.mode != OperatingMode::Manager) return;
  if (rules_.shownZone() != 0 && rules_.view != View::Complete) rules_.selectView(View::Complete);
  AmpRegistry& r = core_.registry();
  const int n = std::clamp(r.ampCount, 0, kMaxAmps);
  for (int p = 1; p <= n; ++p) {
    AmpRecord& a = r.amp(p);
    for (int i = 0; i < kMenuDisconnectBurst; ++i) core_.link().sendCommand(p, frames::Command::Disconnect);
    r.scanAddresses.at(std::size_t(p - 1)) = a.ipAddress;
    if (AmpRegistry::validZone(a.control.zone)) r.zone(a.control.zone).zonePending = false;
    core_.control().loads().hideThresholdPanel(p);
    r.takeSnapshotOf(p);
  }
  r.scanCount = n;
  released_ = n > 0;
  core_.timers().stop(TimerId::Timer_Atenuadores);
  show(true);
}

void AmpsConfig::show(bool fromMenu) {
  core_.timers().stop(TimerId::TimerMax_Vum);
  core_.scan().closeDialog();
  look_.cancelVisible = fromMenu;
  look_.buttonsEnabled = true;
  rebuildZoneItems();
  buildRows(!appliedBefore_);
  opened_ = look_.rows;
  look_.visible = true;
  changed();
  // The meter mode is applied again three seconds on (the blocks' meters take its ranges).
  core_.timers().restart(TimerId::Timer_Vumetros);
  if (hooks_.show) hooks_.show();
}

void AmpsConfig::buildRows(bool afterScan) {
  AmpRegistry& r = core_.registry();
  look_.rows.clear();
  const int n = std::clamp(r.ampCount, 0, kMaxAmps);
  for (int p = 1; p <= n; ++p) {
    AmpRecord& a = r.amp(p);
    if (a.control.deleted) continue;
    // Names, bridge and zone of an amplifier carried over a re-scan are the ones it had.
    if (!afterScan && a.carriedOver) {
      const SnapshotEntry& s = r.snapshot(p);
      a.id = s.id;
      a.id1 = s.id1;
      a.id2 = s.id2;
      a.control.bridged = s.bridged;
      a.control.zone = s.zone;
    }
    const QString field = a.serialField.leftJustified(16, QLatin1Char(' '));
    a.serialNumber = field.left(8);
    a.modelText = field.mid(8, 8);
    const ModelDecoding d = decodeModelText(a.modelText);
    a.monitor.model = d.model;
    if (d.mainsRegion != 0) a.monitor.mainsRegion = d.mainsRegion;

    const ConfigRowLook row = configRowOf(a, p);
    a.control.bridged = row.bridge;
    look_.rows.append(row);
  }
}

QStringList configZoneItems(const AmpRegistry& r) {
  QStringList items;
  const int count = std::clamp(r.zoneCount, 1, kMaxZones);
  for (int z = 1; z <= count; ++z) items.append(r.zone(z).zoneName.left(ConfigDialogLook::kZoneTextLength));
  items.append(ConfigDialogLook::kMore);
  return items;
}

void AmpsConfig::rebuildZoneItems() { look_.zoneItems = configZoneItems(core_.registry()); }

void AmpsConfig::setName(int row, NameCell cell, const QString& text) {
  if (row < 0 || row >= look_.rows.size()) return;
  ConfigRowLook& r = look_.rows[row];
  const QString cut = text.left(ConfigDialogLook::kNameLength);
  QString& target = cell == NameCell::Id ? r.id : cell == NameCell::Id1 ? r.id1 : r.id2;
  if (target == cut) return;
  target = cut;
  changed();
}

void AmpsConfig::bridgeClicked(int row, bool ticked) {
  if (row < 0 || row >= look_.rows.size()) return;
  ConfigRowLook& r = look_.rows[row];
  r.bridge = ticked;
  r.id2Enabled = !ticked;
  core_.registry().amp(r.position).control.bridged = ticked;
  changed();
}

void AmpsConfig::zoneItemChosen(int row, int item) {
  if (row < 0 || row >= look_.rows.size() || item < 0 || item >= look_.zoneItems.size()) return;
  if (item == look_.zoneItems.size() - 1) {
    chooseNewZone(row, [this] { return hooks_.createZone ? hooks_.createZone() : 0; });
    return;
  }
  look_.rows[row].zoneItem = item + 1;
  changed();
}

void AmpsConfig::newZoneChosen(int row, const QString& name) {
  if (row < 0 || row >= look_.rows.size()) return;
  chooseNewZone(row, [this, &name] { return core_.control().zones().createZone(name); });
}

void AmpsConfig::chooseNewZone(int row, const std::function<int()>& create) {
  ConfigRowLook& r = look_.rows[row];
  // With all 18 zones in use "more..." says so before any name is asked, and the row keeps
  // the zone it showed.
  if (core_.control().zones().refuseNewZone()) {
    changed();
    return;
  }
  const int zone = create();
  if (zone >= 1 && zone <= kMaxZones) {
    rebuildZoneItems();
    r.zoneItem = zone;
  } else {
    // Nothing created: the row goes back to its amplifier's zone, never to "more...".
    r.zoneItem = std::clamp(core_.registry().amp(r.position).control.zone, 1, kMaxZones);
  }
  changed();
}

void AmpsConfig::groupNames() {
  if (hooks_.renameZones && hooks_.renameZones()) {
    rebuildZoneItems();
    changed();
  }
}

void AmpsConfig::renameZones(const QStringList& names) {
  core_.control().zones().renameZones(names);
  rebuildZoneItems();
  changed();
}

void AmpsConfig::confirm() {
  if (!look_.visible || !look_.buttonsEnabled) return;
  look_.buttonsEnabled = false;
  changed();
  core_.persistence().sceneHost().showUpdating(true);
  core_.timers().start(TimerId::TimerOkConfig);
}

void AmpsConfig::cancel() {
  if (!look_.visible || !look_.buttonsEnabled) return;
  // The operator's edits are dropped: the rows (and the bridge flags a tick already set) go
  // back to what they were when the dialog opened, and the apply step writes those.
  look_.rows = opened_;
  AmpRegistry& r = core_.registry();
  for (const ConfigRowLook& row : std::as_const(look_.rows)) {
    r.amp(row.position).control.bridged = row.bridge;
    if (!r.amp(row.position).carriedOver) r.takeSnapshotOf(row.position);
  }
  look_.buttonsEnabled = false;
  changed();
  core_.persistence().sceneHost().showUpdating(true);
  core_.timers().start(TimerId::TimerCancelConfig);
}

void AmpsConfig::addAmplifier() {
  if (!look_.visible || !look_.buttonsEnabled) return;
  rules_.currentZone = 0;
  AmpRegistry& r = core_.registry();
  for (const ConfigRowLook& row : std::as_const(look_.rows)) {
    const int z = row.zoneItem;
    r.amp(row.position).control.zone = z;
    core_.link().sendZone(row.position, z, r.zone(z).zoneAttenuation, kSaveWriteZoneBurst);
  }
  writeRowsToRegistry();
  for (const ConfigRowLook& row : std::as_const(look_.rows)) {
    core_.link().sendIdentifiers(row.position, kWriteIdentifiersBurst);
    r.takeSnapshotOf(row.position);
  }
  const bool released = released_;
  closeDialog();
  // A scan claims the known amplifiers again itself; without one (the operator kept the
  // scene) they are claimed here.
  if (!core_.scan().startScan() && released) reclaimReleased();
}

void AmpsConfig::reclaimReleased() { core_.identification().reclaim(core_.registry().ampCount); }

void AmpsConfig::writeRowsToRegistry() {
  AmpRegistry& r = core_.registry();
  for (const ConfigRowLook& row : std::as_const(look_.rows)) {
    AmpRecord& a = r.amp(row.position);
    a.control.bridged = row.bridge;
    // The bridge flag travels as the 9th character of the amplifier's name.
    a.id = row.bridge
               ? row.id.leftJustified(ConfigDialogLook::kNameLength, QLatin1Char(' ')) + QLatin1Char('1')
               : row.id;
    a.id1 = row.id1;
    a.id2 = row.id2;
  }
}

void AmpsConfig::applyConfig() {
  AmpRegistry& r = core_.registry();
  SceneHost& host = core_.persistence().sceneHost();
  Link& link = core_.link();
  const int n = std::clamp(r.ampCount, 0, kMaxAmps);

  host.setScanAmpsEnabled(true);
  for (int z = 0; z <= kMaxZones; ++z) {
    r.zone(z).zoneMemberCount = 0;
    r.zone(z).members.fill(0);
  }
  rules_.clearSelection();

  for (const ConfigRowLook& row : std::as_const(look_.rows)) {
    const int z = row.zoneItem;
    r.amp(row.position).control.zone = z;
    r.zone(z).zoneAttCode = 0;
    link.sendZone(row.position, z, r.zone(z).zoneAttenuation, kApplyWriteZoneBurst);
  }
  writeRowsToRegistry();

  rebuildWindow(true);
  core_.timers().start(TimerId::Timer_Eventos);

  for (int p = 1; p <= n; ++p) {
    for (int i = 0; i < kRequestZoneBurst; ++i) link.sendCommand(p, frames::Command::RequestZone);
    link.sendIdentifiers(p, kWriteIdentifiersBurst);
    r.takeSnapshotOf(p);
    const char constant[1] = {char(frames::kTelemetryConstant)};
    for (int i = 0; i < kRequestStatusBurst; ++i)
      link.sendCommand(p, frames::Command::RequestStatus, QByteArrayView(constant, 1));
  }

  core_.timers().start(TimerId::Timer_Umbrales_Z);
  core_.timers().start(TimerId::TimerMax_Vum);
  // Supervision of the connections runs again from here on.
  core_.timers().start(TimerId::Timer2);
  host.applyTreeSelection();
  rules_.selectView(View::Complete);
  core_.persistence().scenes().setScenePresent(true);
  appliedBefore_ = true;
}

void AmpsConfig::rebuildWindow(bool detach) {
  const AmpRegistry& r = core_.registry();
  SceneHost& host = core_.persistence().sceneHost();
  const int n = std::clamp(r.ampCount, 0, kMaxAmps);
  host.clearWindow();
  for (int p = 1; p <= n; ++p) {
    const AmpRecord& a = r.amp(p);
    if (a.control.deleted || a.control.zone < 1 || a.control.zone > kMaxZones) continue;
    if (detach) host.detachHandlers(p);
    host.buildBlock(p);
  }
  host.rebuildZonesAndTree();
}

void AmpsConfig::closeDialog() {
  core_.scan().closeDialog();
  core_.persistence().sceneHost().setScanAmpsEnabled(true);
  look_.cancelVisible = false;
  released_ = false;
  AmpRegistry& r = core_.registry();
  for (int p = 1; p <= kMaxAmps; ++p) {
    ControlState& c = r.amp(p).control;
    c.a.attCode = c.b.attCode = 0;
    c.a.attPending = c.b.attPending = false;
    c.powerChangePending = false;
  }
  look_.visible = false;
  changed();
  if (hooks_.close) hooks_.close();
}

void AmpsConfig::onOkTimer() { finishAfterWait(TimerId::TimerOkConfig); }
void AmpsConfig::onCancelTimer() { finishAfterWait(TimerId::TimerCancelConfig); }

void AmpsConfig::finishAfterWait(int timer) {
  core_.timers().stop(timer);
  applyConfig();
  // The opening from the menu released the amplifiers; whether a module still answers after
  // Disconnect or only stops its own reports, claimed again it reports here either way.
  if (released_) reclaimReleased();
  // Counted from the apply step, so that the rebuilt blocks' meters get the mode's ranges and
  // labels: a block is built with neither.
  core_.timers().restart(TimerId::Timer_Vumetros);
  closeDialog();
  // Nothing re-enabled the menus the scan switched off: the window stayed without them.
  core_.scan().enableCommands();
  SceneHost& host = core_.persistence().sceneHost();
  host.showUpdating(false);
  // The controls for the mode and, with amplifiers, the commands of the show step; the scan's
  // menus and tool buttons came back above, and only those.
  applyEnablingToLooks(core_.looks(), enablingForMode(core_.mode));
  if (core_.registry().ampCount > 0) rules_.enableAfterUpdate();
}

}  // namespace corvane

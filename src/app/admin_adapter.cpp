// The administration port over the application core: each action is the dialog's, through the
// entry the dialog itself uses once its question is answered.
#include "app/admin_adapter.h"

#include "app/amps_config.h"
#include "app/app_core.h"
#include "app/window_rules.h"
#include "report/report_export.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <set>

namespace corvane {

using namespace remote;

namespace {

// Paths are built with this upper-case extension. sceneNames lists "*.scn" ignoring case and
// removes this many characters.
const QString kSceneExtension = QStringLiteral(".SCN");
// Upper bound for reportLines, whatever count the caller asks for.
constexpr int kMaxReportLines = 1000;

// What an amplifier's 8-byte name fields and the settings file can carry: printable Latin-1.
bool printable(const QString& text) {
  // Accepts 0x20 to 0x7E and 0xA0 to 0xFF. Control characters, DEL, 0x80 to 0x9F and anything
  // beyond Latin-1 are refused.
  return std::all_of(text.begin(), text.end(), [](QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x20 && u < 0x7F) || (u >= 0xA0 && u <= 0xFF);
  });
}

// Length is counted in UTF-16 units, and an empty text fits.
bool fits(const QString& text, int length) { return text.size() <= length && printable(text); }

}  // namespace

// The name becomes part of a file path. "Show 1" passes; "../x" fails on its leading dot; "a/b"
// fails because '/' is not among the allowed characters.
bool safeSceneName(const QString& name) {
  if (name.isEmpty() || name.size() > kMaxSceneName) return false;
  // No dot file, no "..", nothing that a file system trims or treats apart at either end.
  if (name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char(' ')) ||
      name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')) ||
      name.contains(QStringLiteral("..")))
    return false;
  return std::all_of(name.begin(), name.end(), [](QChar c) {
    // Only ASCII letters and digits pass, so an accented letter is refused even though
    // isLetterOrNumber accepts it.
    if (c.unicode() < 0x80 && c.isLetterOrNumber()) return true;
    return c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('(') ||
           c == QLatin1Char(')') || c == QLatin1Char('.');
  });
}

AppAdminPort::AppAdminPort(AppCore& core, WindowRules& rules, AmpsConfig& config)
    : core_(core), rules_(rules), config_(config) {}

// Both the menu and its entry must be enabled under the window's current rules.
bool AppAdminPort::available(MenuId menu, CommandId command) const {
  return rules_.menuEnabled(menu) && rules_.entryEnabled(command);
}

// --- Scan ---

QString AppAdminPort::startScan(bool confirmed) {
  // An empty return means the scan started; any text is the refusal. The checks run in order: a
  // scan already running, availability, confirmation, then the rules' own scan.
  if (core_.scan().state() != DiscoveryScan::State::Idle) return admin_text::ScanRunning;
  if (!available(MenuId::File, CommandId::ScanAmps))
    return admin_text::NotNow.arg(QStringLiteral("Scan Amps"));
  // The window asks "Confirm" here; the page asked it before the command came.
  if (core_.looks().anyAmpShown() && !confirmed) return admin_text::ConfirmSceneLoss;
  if (!rules_.scanAmps(true)) return admin_text::NotNow.arg(QStringLiteral("Scan Amps"));
  return {};
}

ScanProgress AppAdminPort::scanProgress() const {
  const ScanningDialogLook& look = core_.looks().scanning();
  ScanProgress p;
  p.running = core_.scan().state() != DiscoveryScan::State::Idle;
  p.found = std::clamp(core_.registry().scanCount, 0, kMaxAmps);
  if (look.progressMaximum > 0)
    p.percent = std::clamp(look.progressPosition * 100 / look.progressMaximum, 0, 100);
  p.count = look.count;
  p.configPending = config_.look().visible;
  return p;
}

// --- Config Amps ---

Configuration AppAdminPort::configuration() const {
  const ConfigDialogLook& look = config_.look();
  Configuration c;
  c.open = look.visible;
  QList<ConfigRowLook> rows;
  if (look.visible) {
    // While the dialog applies its changes its buttons are disabled, and that is reported as
    // applying.
    c.applying = !look.buttonsEnabled;
    c.cancellable = look.cancelVisible;
    c.zoneNames = look.zoneItems.mid(0, look.zoneItems.size() - 1);  // without "more..."
    rows = look.rows;
  } else {
    // What the dialog would show if it opened from the menu now.
    const AmpRegistry& r = core_.registry();
    c.zoneNames = configZoneItems(r);
    // Drops the last item, matching the open branch, so both branches list only real zones.
    c.zoneNames.removeLast();
    const int n = std::clamp(r.ampCount, 0, kMaxAmps);
    for (int p = 1; p <= n; ++p) {
      // Positions are 1-based, and amplifiers marked deleted get no row.
      if (!r.amp(p).control.deleted) rows.append(configRowOf(r.amp(p), p));
    }
  }
  for (const ConfigRowLook& l : std::as_const(rows))
    c.rows.push_back({l.position, l.model, l.serial, l.address, l.bridge, l.id, l.id1, l.id2, l.zoneItem});
  return c;
}

QString AppAdminPort::validate(const ConfigEdit& edit, const Configuration& now) const {
  const int listed = int(now.zoneNames.size());
  // Listed plus new zones may not exceed kMaxZones, whatever the names.
  if (listed + edit.newZones.size() > kMaxZones) return NewZoneDialog::kAllInUse;
  for (int i = 0; i < edit.newZones.size(); ++i) {
    const QString& name = edit.newZones.at(i);
    if (name.isEmpty() || !fits(name, NewZoneDialog::kMaxName))
      return admin_text::ZoneName.arg(listed + 1 + i).arg(NewZoneDialog::kMaxName);
  }
  if (edit.zoneNames.size() > kMaxZones)
    return admin_text::ZoneName.arg(kMaxZones + 1).arg(ZoneNamesDialog::kMaxName);
  for (int i = 0; i < edit.zoneNames.size(); ++i) {
    if (!fits(edit.zoneNames.at(i), ZoneNamesDialog::kMaxName))
      return admin_text::ZoneName.arg(i + 1).arg(ZoneNamesDialog::kMaxName);
  }
  std::set<int> seen;
  for (const ConfigEdit::Row& row : edit.rows) {
    const bool shown = std::any_of(now.rows.begin(), now.rows.end(),
                                   [&row](const ConfigRow& r) { return r.position == row.position; });
    if (!shown) return admin_text::ConfigNoRow.arg(row.position);
    // A position may be edited only once per request.
    if (!seen.insert(row.position).second) return admin_text::ConfigTwice.arg(row.position);
    for (const QString* name : {&row.name, &row.nameA, &row.nameB}) {
      if (!fits(*name, ConfigDialogLook::kNameLength))
        return admin_text::ConfigName.arg(row.position).arg(ConfigDialogLook::kNameLength);
    }
    // Zones are 1-based over the listed zones followed by the new ones. With 3 listed and 2 new, 1
    // to 5 are valid, and 4 and 5 mean the new zones.
    if (row.zone < 1 || row.zone > listed + int(edit.newZones.size()))
      return admin_text::ConfigZone.arg(row.position).arg(row.zone);
  }
  return {};
}

QString AppAdminPort::applyConfiguration(const ConfigEdit& edit) {
  if (core_.scan().state() != DiscoveryScan::State::Idle) return admin_text::ScanRunning;
  const bool open = config_.look().visible;
  if (open && !config_.look().buttonsEnabled) return admin_text::ConfigBusy;
  if (!open && !available(MenuId::Config, CommandId::AmpsConfig))
    return admin_text::NotNow.arg(QStringLiteral("Amps Config"));
  const Configuration now = configuration();
  // Every check runs before the dialog is opened or touched, so a refused edit changes nothing.
  if (QString refused = validate(edit, now); !refused.isEmpty()) return refused;

  // As the operator would: "Amps Config" when it is closed, the edits, then "OK".
  if (!open) config_.openFromMenu();
  // If opening from the menu did not show the dialog, no edit is applied.
  if (!config_.look().visible) return admin_text::ConfigNotOpen;
  if (!edit.zoneNames.isEmpty()) config_.renameZones(edit.zoneNames);
  const int listed = int(now.zoneNames.size());
  // Entry j stays 0 until a row creates new zone j, then holds that zone's 1-based item.
  std::vector<int> created(std::size_t(edit.newZones.size()), 0);  // the zone each new one became
  for (const ConfigEdit::Row& e : edit.rows) {
    const auto& rows = config_.look().rows;
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [&e](const ConfigRowLook& r) { return r.position == e.position; });
    if (found == rows.end()) continue;  // validated against the same rows
    // The dialog's row index, not the amplifier position, which the setters expect.
    const int row = int(found - rows.begin());
    const bool bridged = found->bridge;
    config_.setName(row, NameCell::Id, e.name);
    config_.setName(row, NameCell::Id1, e.nameA);
    config_.setName(row, NameCell::Id2, e.nameB);
    // Clicked only on a change, so an unchanged bridge never sees a click.
    if (e.bridge != bridged) config_.bridgeClicked(row, e.bridge);
    if (e.zone <= listed) {
      config_.zoneItemChosen(row, e.zone - 1);
      continue;
    }
    // A new zone is created by the first row that chooses it ("more..."), then listed.
    int& zone = created.at(std::size_t(e.zone - listed - 1));
    if (zone == 0) {
      config_.newZoneChosen(row, edit.newZones.at(e.zone - listed - 1));
      // The item the dialog gave the new zone is read back; later rows choosing it pick item zone
      // - 1.
      zone = config_.look().rows.at(row).zoneItem;
    } else {
      config_.zoneItemChosen(row, zone - 1);
    }
  }
  // Without ok the edits stay in the open dialog, unconfirmed.
  if (edit.ok) config_.confirm();
  return {};
}

QString AppAdminPort::cancelConfiguration() {
  const ConfigDialogLook& look = config_.look();
  if (!look.visible) return admin_text::ConfigNotOpen;
  // The busy refusal comes first, even when Cancel is also hidden.
  if (!look.buttonsEnabled) return admin_text::ConfigBusy;
  if (!look.cancelVisible) return admin_text::NotNow.arg(QStringLiteral("Cancel"));
  config_.cancel();
  return {};
}

// --- Scenes and quick presets ---

QString AppAdminPort::scenePath(const QString& name) const {
  // Callers check safeSceneName first, so the name cannot add separators or "..".
  return core_.persistence().scenes().scenesFolder() + name + kSceneExtension;
}

QStringList AppAdminPort::sceneNames() const {
  const QDir folder(core_.persistence().scenes().scenesFolder());
  QStringList names;
  for (const QString& file :
       folder.entryList({QStringLiteral("*.scn")}, QDir::Files, QDir::Name | QDir::IgnoreCase)) {
    const QString name = file.chopped(kSceneExtension.size());
    // Files whose names fail safeSceneName are skipped, so every listed name is accepted by
    // loadScene and saveScene.
    if (safeSceneName(name)) names.append(name);
  }
  return names;
}

QString AppAdminPort::saveScene(const QString& name, bool confirmed) {
  if (!safeSceneName(name)) return admin_text::SceneName.arg(kMaxSceneName);
  if (!available(MenuId::File, CommandId::Save)) return admin_text::NotNow.arg(QStringLiteral("Save"));
  const QString path = scenePath(name);
  // The save dialog asks before it replaces a file.
  if (core_.persistence().fileStore().exists(path) && !confirmed) return admin_text::ConfirmReplace.arg(name);
  const QString failure = core_.persistence().scenes().saveToFile(path);
  return failure.isEmpty() ? QString() : scenetexts::kCannotSave + QStringLiteral(": ") + failure;
}

QString AppAdminPort::loadScene(const QString& name) {
  if (!safeSceneName(name)) return admin_text::SceneName.arg(kMaxSceneName);
  if (!available(MenuId::File, CommandId::Load)) return admin_text::NotNow.arg(QStringLiteral("Load"));
  const QString path = scenePath(name);
  if (!core_.persistence().fileStore().exists(path)) return admin_text::SceneMissing.arg(name);
  core_.persistence().scenes().loadFromFile(path);
  return {};
}

std::vector<PresetSlotInfo> AppAdminPort::presets() const {
  Persistence& p = core_.persistence();
  std::vector<PresetSlotInfo> out;
  // Six slots, 0 to 5, each with whether its file exists and its alias.
  for (int slot = 0; slot <= 5; ++slot)
    out.push_back(
        {slot, p.fileStore().exists(p.scenes().slotPath(slot)), p.scenes().aliases().at(std::size_t(slot))});
  return out;
}

QString AppAdminPort::savePreset(int slot, const QString& alias) {
  if (slot < 0 || slot > 5) return admin_text::PresetSlot.arg(slot);
  if (!fits(alias, SavePresetsDialog::kMaxName))
    return admin_text::PresetName.arg(SavePresetsDialog::kMaxName);
  if (!available(MenuId::Presets, CommandId::SavePreset))
    return admin_text::NotNow.arg(QStringLiteral("Save Preset"));
  SavePresetsDialog d;
  d.open();
  // Slot 0 becomes -1: no item chosen, as the comment says.
  d.chosen = slot - 1;  // slot 0: no item chosen
  d.name = alias;
  return core_.persistence().scenes().acceptSavePresets(d) ? QString() : scenetexts::kCannotSave;
}

// --- Start-up option ---

int AppAdminPort::startupOption() const { return core_.persistence().settings().startupOption; }

QStringList AppAdminPort::startupOptionItems() const { return StartupOptionDialog::kItems; }

QString AppAdminPort::setStartupOption(int value) {
  const int items = int(StartupOptionDialog::kItems.size());
  // The value is 1-based over the dialog's items and goes through the dialog's 0-based chosen.
  if (value < 1 || value > items) return admin_text::StartupValue.arg(items);
  if (!available(MenuId::File, CommandId::StartupOption))
    return admin_text::NotNow.arg(QStringLiteral("Start-up Option"));
  Persistence& p = core_.persistence();
  StartupOptionDialog d;
  d.open(p.settings().startupOption);
  d.chosen = value - 1;
  p.scenes().setStartupOption(d.ok());
  // The setting is applied through the dialog's ok() before writing, so a write failure still
  // leaves it changed in memory.
  const QString failure = p.settingsFile().writeStartupOption();
  return failure.isEmpty() ? QString()
                           : QStringLiteral("Cannot write %1: %2").arg(p.settingsFile().path(), failure);
}

// --- Event report ---

QStringList AppAdminPort::reportLines(int count) const {
  const QStringList lines = core_.report().fileLines();
  const int n = std::clamp(count, 0, kMaxReportLines);
  // Returns the last n lines. With 5000 lines and count 20 it starts at 4980; a negative count
  // gives none.
  return lines.mid(std::max<qsizetype>(0, lines.size() - n));
}

ReportExport AppAdminPort::exportReport(QDate from, QDate to) {
  const QString folder = core_.dataFolder() + QStringLiteral("Reports/");
  ReportExport out;
  // Both dates are formatted yyyyMMdd, so the file name carries the requested range.
  out.fileName = QStringLiteral("events_%1_%2.csv")
                     .arg(from.toString(QStringLiteral("yyyyMMdd")), to.toString(QStringLiteral("yyyyMMdd")));
  const ReportExportResult r = exportReports(folder, from, to, folder + out.fileName);
  out.error = r.error;
  out.files = r.files;
  out.rows = r.rows;
  // On error the name is cleared, so the caller offers no file.
  if (!out.error.isEmpty()) out.fileName.clear();
  return out;
}

}  // namespace corvane

// What remote administration (Manager Mode only) may do of the application: scanning, the
// amplifiers' configuration, scenes and quick presets, the start-up option and the event
// report. A port of its own beside RemotePort, which stays as narrow as operating needs it.
// Every action is the one the window's dialog runs; a question the window would ask is asked
// by the remote page itself, and the action then comes `confirmed`.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace corvane::remote {

// Refusals of the administration, the same for every transport.
namespace admin_text {
inline const QString NotNow = QStringLiteral("%1: not available now");
inline const QString ConfirmSceneLoss =
    QStringLiteral("confirmation needed: the current scene data will be lost");
inline const QString ScanRunning = QStringLiteral("a scan is running");
inline const QString ConfigNotOpen = QStringLiteral("Config Amps is not open");
inline const QString ConfigBusy = QStringLiteral("Config Amps is applying");
inline const QString ConfigNoRow = QStringLiteral("no amplifier at position %1 in Config Amps");
inline const QString ConfigTwice = QStringLiteral("position %1 given twice");
inline const QString ConfigName = QStringLiteral("position %1: a name of at most %2 printable characters");
inline const QString ConfigZone = QStringLiteral("position %1: no zone %2");
inline const QString ZoneName = QStringLiteral("zone %1: a name of 1 to %2 printable characters");
inline const QString SceneName =
    QStringLiteral("scene name: 1 to %1 letters, digits, blanks, '-', '_', '(', ')' or single dots");
inline const QString SceneMissing = QStringLiteral("no scene %1");
inline const QString ConfirmReplace =
    QStringLiteral("confirmation needed: scene %1 exists and will be replaced");
inline const QString PresetSlot = QStringLiteral("no preset slot S%1");
inline const QString PresetName = QStringLiteral("preset name: at most %1 printable characters");
inline const QString StartupValue = QStringLiteral("start-up option: 1 to %1");
}  // namespace admin_text

// The discovery scan as its dialog shows it.
struct ScanProgress {
  bool running = false;  // from "Scan Amps" to the end of the identification
  int found = 0;         // addresses that answered so far
  int percent = 0;       // the dialog's progress bar, 0..100
  QString count;         // the dialog's count, "( 8 Amps)"
  // Config Amps waits for the configuration (opened by the end of the scan or from the menu).
  bool configPending = false;
  bool operator==(const ScanProgress&) const = default;
};

// One amplifier's row of Config Amps.
struct ConfigRow {
  int position = 0;
  QString model;
  QString serial;
  QString address;
  bool bridge = false;
  QString name, nameA, nameB;  // at most 8 characters each; nameB unused while bridged
  int zone = 1;                // 1..18
  bool operator==(const ConfigRow&) const = default;
};

struct Configuration {
  bool open = false;        // Config Amps is open (after a scan, or from the menu)
  bool applying = false;    // "OK" was given: the wait before the apply step runs
  bool cancellable = true;  // opened from the menu (after a scan only "OK" closes it)
  QStringList zoneNames;    // the listed zones, zone 1 first
  std::vector<ConfigRow> rows;
};

// What the page sends to Config Amps' "OK": the rows it changes (name, bridge, zone), the
// zones it creates (numbered on from the listed ones, in order) and, when given, the zones'
// names as "Group Names" sets them.
struct ConfigEdit {
  struct Row {
    int position = 0;
    QString name, nameA, nameB;
    bool bridge = false;
    int zone = 1;  // a listed zone, or one of `newZones`
  };
  std::vector<Row> rows;
  QStringList newZones;   // names of the zones to create
  QStringList zoneNames;  // empty: the names stay
  // False: the edits only, Config Amps stays open (a large fleet's rows come in parts).
  bool ok = true;
};

struct PresetSlotInfo {
  int slot = 0;  // 0 the last scene, 1..5
  bool exists = false;
  QString alias;
  bool operator==(const PresetSlotInfo&) const = default;
};

struct ReportExport {
  QString error;     // empty on success
  QString fileName;  // in the Reports folder
  int files = 0;
  int rows = 0;
};

class AdminPort {
 public:
  virtual ~AdminPort() = default;

  // "Scan Amps". `confirmed`: the page asked the "Confirm" question itself (needed while a
  // scene is shown). The refusal, empty when the scan started.
  virtual QString startScan(bool confirmed) = 0;
  [[nodiscard]] virtual ScanProgress scanProgress() const = 0;

  // Config Amps: the rows it shows when open, or would show when opened now.
  [[nodiscard]] virtual Configuration configuration() const = 0;
  // The edits and "OK" (Config Amps is opened from the menu first when it is closed); the
  // configuration is applied three seconds on, as by the dialog. New zones are numbered on from
  // the zones listed when Config Amps opened. The refusal (nothing changed),
  // empty when applying.
  virtual QString applyConfiguration(const ConfigEdit& edit) = 0;
  // "Cancel" of Config Amps opened from the menu.
  virtual QString cancelConfiguration() = 0;

  // Scenes in the Scenes folder, by name without the extension.
  [[nodiscard]] virtual QStringList sceneNames() const = 0;
  // The save dialog asks before it replaces a file: `confirmed` answers that question.
  virtual QString saveScene(const QString& name, bool confirmed) = 0;
  // Loading gives up the scene on screen: the page confirmed it.
  virtual QString loadScene(const QString& name) = 0;

  // Quick presets: S0 (the last scene) and S1..S5.
  [[nodiscard]] virtual std::vector<PresetSlotInfo> presets() const = 0;
  // "Save Presets": slot 1..5 with its name, or 0 (no item chosen) as the dialog allows.
  virtual QString savePreset(int slot, const QString& alias) = 0;

  // The start-up option 1..7 ("Nothing", "Load S1".."Load S5", "Load Last Scene").
  [[nodiscard]] virtual int startupOption() const = 0;
  [[nodiscard]] virtual QStringList startupOptionItems() const = 0;
  virtual QString setStartupOption(int value) = 0;

  // The day's event report: its last `count` lines.
  [[nodiscard]] virtual QStringList reportLines(int count) const = 0;
  // The report files of `from`..`to` as CSV in the Reports folder.
  virtual ReportExport exportReport(QDate from, QDate to) = 0;
};

}  // namespace corvane::remote

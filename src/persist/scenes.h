// Scene commands: save and load through the file dialogs, the quick presets S0..S10 with their
// names, the load that rebuilds the registry and claims the amplifiers, the timed restore of
// faders, mutes, solos, on-line switches and meters, the captions and the start-up option.
#pragma once

#include "core/prompts.h"
#include "core/registry.h"
#include "core/timers.h"
#include "link/link.h"
#include "persist/file_store.h"
#include "persist/scene_file.h"
#include "persist/settings_file.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <functional>

namespace corvane {

namespace scenetexts {
inline const QString kFileMissing = QStringLiteral("The file does not exist");
// Followed by one line per refused "IP's" value: "line 42: 10.77.255.255".
inline const QString kAddressesRefused = QStringLiteral(
    "These amplifier addresses of %1 were refused and are not contacted "
    "(a broadcast, network, loopback or own address, or not an address):");
inline const QString kCannotSave = QStringLiteral("It's impossible to save the file");
inline const QString kUpdating = QStringLiteral("Updating amplifiers data ....");
inline const QString kUpdatingTitle = QStringLiteral("Updating");
inline const QString kScenesFolder = QStringLiteral("Scenes");
inline const QString kPresetsFolder = QStringLiteral("Presets");
}  // namespace scenetexts

inline constexpr int kDialogSlot = 666;  // the preset slot of a load through the file dialog
inline constexpr int kLastSlot = 10;

// What a load and its restore ask of the other subsystems and of the window. Every action
// defaults to nothing, so a host implements only what it has.
class SceneHost {
 public:
  virtual ~SceneHost() = default;

  // Load, before the registry is reset: master, zone and channel buttons released, their mute
  // and solo flags cleared, zone faders applied again, induced mutes recomputed.
  virtual void releaseForLoad() {}
  // Window.
  virtual void showUpdating(bool shown) { Q_UNUSED(shown); }
  virtual void setScanAmpsEnabled(bool on) { Q_UNUSED(on); }
  virtual void clearTree() {}
  virtual void clearWindow() {}
  virtual void detachHandlers(int p) { Q_UNUSED(p); }
  virtual void buildBlock(int p) { Q_UNUSED(p); }  // complete and reduced blocks, threshold panel
  virtual void rebuildZonesAndTree() {}            // tree, group pages and panels; first zone shown
  virtual void applyTreeSelection() {}             // also closes the "Updating" notice
  virtual void attachHandlers() {}
  virtual void sendTabKey() {}
  // File, Presets and Passwords menus, load, preset and scan commands as the mode allows; the
  // save commands only when `haveAmps`.
  virtual void enableAfterLoad(bool haveAmps) { Q_UNUSED(haveAmps); }
  // Monitoring.
  virtual void resetSupervision(int p) { Q_UNUSED(p); }
  virtual void requestTelemetry(int p) { Q_UNUSED(p); }
  [[nodiscard]] virtual MeterSettings meterSettings() const { return {}; }
  // The scene's scales, its signal mode when it differs, its meter mode through the menu.
  virtual void applySceneMeters(const MeterSettings& m, int signalLedMode) {
    Q_UNUSED(m);
    Q_UNUSED(signalLedMode);
  }
  [[nodiscard]] virtual ReportOptions reportOptions() const { return {}; }
  virtual void setReportOptions(const ReportOptions& r) { Q_UNUSED(r); }
  // Control: showing without acting, and the click actions.
  virtual void showPower(int p, bool on) {
    Q_UNUSED(p);
    Q_UNUSED(on);
  }
  virtual void putFader(int p, int channel, int position) {
    Q_UNUSED(p);
    Q_UNUSED(channel);
    Q_UNUSED(position);
  }
  virtual void putZoneFader(int zone, int position) {
    Q_UNUSED(zone);
    Q_UNUSED(position);
  }
  virtual void muteClicked(int p, int channel) {
    Q_UNUSED(p);
    Q_UNUSED(channel);
  }
  virtual void soloClicked(int p, int channel) {
    Q_UNUSED(p);
    Q_UNUSED(channel);
  }
  virtual void faderClicked(int p, int channel) {
    Q_UNUSED(p);
    Q_UNUSED(channel);
  }
  virtual void showZoneMute(int zone) { Q_UNUSED(zone); }
  virtual void showZoneSolo(int zone) { Q_UNUSED(zone); }
  virtual void zoneSoloClicked(int zone) { Q_UNUSED(zone); }
  virtual void zoneFaderClicked(int zone) { Q_UNUSED(zone); }
  virtual void toggleOnLine(int p) { Q_UNUSED(p); }
  virtual void startAmpTimers() {}  // `TimerApagadas`
};

// The status bar after a caption refresh: three panels of 100 pixels.
struct StatusBarLook {
  QString modeText;   // centred
  QString sceneText;  // centred
  QString third;      // left-aligned: empty, or the report failure mark below
  bool operator==(const StatusBarLook&) const = default;
  // Shown in the third panel while writing the report fails, until a line is written again.
  static inline const QString kReportFailing = QStringLiteral("Report failing");
};

// The "Save Presets" dialog as data: "OK" stores the name as the chosen slot's alias and
// saves into that slot (slot 0 when no item is chosen).
struct SavePresetsDialog {
  static inline const QString kTitle = QStringLiteral("Save Presets");
  static inline const QString kLabel = QStringLiteral("Select Preset to save actual Amps Settings");
  static inline const QString kGroup = QStringLiteral(" Save into Preset:  ");
  static inline const QStringList kItems{QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3"),
                                         QStringLiteral("S4"), QStringLiteral("S5")};
  static inline const QString kNameGroup = QStringLiteral("Preset Name ");
  static constexpr int kMaxName = 10;
  int chosen = -1;  // item index, -1 none
  QString name;
  // Opening: no item chosen, the name empty.
  void open() {
    chosen = -1;
    name.clear();
  }
};

// The "Start-up Option" dialog as data: the value is the chosen item's index plus 1; "OK"
// keeps the choice, "Cancel" gives back the value the dialog opened with.
struct StartupOptionDialog {
  static inline const QString kTitle = QStringLiteral("Start-up Option");
  static inline const QString kGroup = QStringLiteral("Start application with: ");
  static inline const QStringList kItems{QStringLiteral("Nothing"),        QStringLiteral("Load S1"),
                                         QStringLiteral("Load S2"),        QStringLiteral("Load S3"),
                                         QStringLiteral("Load S4"),        QStringLiteral("Load S5"),
                                         QStringLiteral("Load Last Scene")};
  int openedWith = 0;
  int chosen = -1;  // item index, -1 none (the value 0, never chosen)
  void open(int value) {
    openedWith = value;
    chosen = (value >= 1 && value <= int(kItems.size())) ? value - 1 : -1;
  }
  [[nodiscard]] int ok() const { return chosen + 1; }
  [[nodiscard]] int cancel() const { return openedWith; }
};

class SceneManager {
 public:
  SceneManager(AmpRegistry& reg, Link& link, TimerService& timers, Prompts& prompts, FileStore& store,
               AppSettings& settings);

  void setHost(SceneHost* host) { host_ = host != nullptr ? host : &nullHost_; }
  void setProgramFolder(const QString& folder) { programFolder_ = folder; }
  // `releaseLooseAmplifiers` of the reception, run by the quick-preset loads.
  void setReleaseLoose(std::function<void()> f) { releaseLoose_ = std::move(f); }
  // Mode text for the first status panel.
  void setModeText(std::function<QString()> f) { modeText_ = std::move(f); }
  // Told when a load's restore has taken its last step (the performance trace marks it).
  void setRestoreEnded(std::function<void()> f) { restoreEnded_ = std::move(f); }
  // Installs the handlers of `Timer_Eventos`, `Delay2`, `Delay3`, `Retardo` and `Retardo2`.
  void installTimers();

  // File > Save...: the short form through the save dialog.
  void saveThroughDialog();
  // The same into a file chosen elsewhere (a remote page); the failure's text, empty on
  // success.
  QString saveToFile(const QString& path);
  // The full form into "Presets/S<n>.SCN"; false when nothing was written.
  bool saveSlot(int n);
  // File > Load...
  void loadThroughDialog();
  // The same with the file chosen elsewhere (a remote page), without the dialog.
  void loadFromFile(const QString& path);
  // Presets S1..S5, "Load Last Scene" (0) and the start-up option; 6..10 load like 1..5.
  void loadQuickPreset(int n);
  // The "Save Presets" dialog's "OK"; false when nothing was written.
  bool acceptSavePresets(const SavePresetsDialog& d);
  // What `Retardo2` does one second after the window is shown.
  void runStartupOption();
  // The start-up option dialog: "OK" keeps `value`, "Cancel" restores the one it opened with.
  void setStartupOption(int value) { settings_.startupOption = value; }

  // Caption refresh after every load and mode change.
  void refreshCaptions(const QString& text);
  [[nodiscard]] const StatusBarLook& statusBar() const { return status_; }
  // The report failure mark of the status bar.
  void setReportFailing(bool failing);
  [[nodiscard]] QString presetCaption(int n) const;  // menu entry of preset n = 1..5
  [[nodiscard]] QString presetHint(int n) const;     // tool button hint

  // Exit: the settings save has written slot 0; it is written once more when a scene is
  // present and the registry is not empty.
  void saveOnExit();

  [[nodiscard]] QString slotPath(int n) const;
  [[nodiscard]] QString scenesFolder() const {
    return programFolder_ + scenetexts::kScenesFolder + QLatin1Char('/');
  }

  std::array<QString, 6>& aliases() { return aliases_; }
  [[nodiscard]] const std::array<QString, 6>& aliases() const { return aliases_; }
  [[nodiscard]] int presetSlot() const { return presetSlot_; }
  [[nodiscard]] const QString& lastScenePath() const { return lastScenePath_; }
  [[nodiscard]] const QString& lastSavePath() const { return lastSavePath_; }
  [[nodiscard]] bool scenePresent() const { return scenePresent_; }
  void setScenePresent(bool on) { scenePresent_ = on; }
  [[nodiscard]] bool blocksDrawn() const { return blocksDrawn_; }
  void setBlocksDrawn() { blocksDrawn_ = true; }
  // Set from the start of a load until the restore's last step; the attenuation
  // reconciliation starts `Delay3` while it is set.
  [[nodiscard]] bool sceneLoading() const { return sceneLoading_; }
  [[nodiscard]] const SceneRestore& restoreValues() const { return restore_; }

  // Restore chain steps (timer ticks).
  void onTimerEventos();
  void onDelay2();
  void onDelay3();
  void onRetardo();
  void onRetardo2();

 private:
  enum class Source { Slot, Dialog };
  // A dialog's load before its file is chosen: the scene on screen kept as the last scene.
  void beginDialogLoad();
  // `path`: the slot's file, or the file chosen for a dialog's load.
  void loadAction(Source source, int slot, const QString& path);
  SceneExtras currentExtras() const;
  QString writeScene(const QString& path, bool full, const SceneExtras& extras);
  [[nodiscard]] int count() const { return std::clamp(reg_.ampCount, 0, kMaxAmps); }

  AmpRegistry& reg_;
  Link& link_;
  TimerService& timers_;
  Prompts& prompts_;
  FileStore& store_;
  AppSettings& settings_;
  SceneHost nullHost_;
  SceneHost* host_ = &nullHost_;
  std::function<void()> releaseLoose_;
  std::function<QString()> modeText_;
  std::function<void()> restoreEnded_;
  QString programFolder_;

  int presetSlot_ = 0;
  std::array<QString, 6> aliases_;
  QString lastScenePath_;
  QString lastSavePath_;
  QString loadDialogFile_;
  bool scenePresent_ = false;
  bool blocksDrawn_ = false;
  bool sceneLoading_ = false;
  SceneRestore restore_;
  StatusBarLook status_;
  bool reportFailing_ = false;
  std::array<QString, 6> captions_;
  std::array<QString, 6> hints_;
};

}  // namespace corvane

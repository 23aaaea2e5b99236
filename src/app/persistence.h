// Scenes, settings and access control put together inside the application core: the file
// store, the settings, the operating mode's handling, and the scene restore's link to the
// control, monitoring and report subsystems.
#pragma once

#include "access/access_control.h"
#include "core/looks.h"
#include "persist/file_store.h"
#include "persist/scenes.h"
#include "persist/settings_file.h"

#include <memory>

namespace corvane {

class AppCore;

// The scene host of the core: control actions, meter and report settings, looks. The window's
// steps go to the window rules, which hand the widgets' part to the window.
class CoreSceneHost : public SceneHost {
 public:
  explicit CoreSceneHost(AppCore& core) : core_(core) {}
  // Window steps are passed on to this host when set; none (nullptr) drops them.
  void setWindow(SceneHost* window) { window_ = window != nullptr ? window : &nothing_; }

  void releaseForLoad() override;
  void showUpdating(bool shown) override;
  void setScanAmpsEnabled(bool on) override;
  void clearTree() override;
  void clearWindow() override;
  void detachHandlers(int p) override;
  void buildBlock(int p) override;
  void rebuildZonesAndTree() override;
  void applyTreeSelection() override;
  void attachHandlers() override;
  void sendTabKey() override;
  void enableAfterLoad(bool haveAmps) override;
  void resetSupervision(int p) override;
  void requestTelemetry(int p) override;
  [[nodiscard]] MeterSettings meterSettings() const override;
  void applySceneMeters(const MeterSettings& m, int signalLedMode) override;
  [[nodiscard]] ReportOptions reportOptions() const override;
  void setReportOptions(const ReportOptions& r) override;
  void showPower(int p, bool on) override;
  void putFader(int p, int channel, int position) override;
  void putZoneFader(int zone, int position) override;
  void muteClicked(int p, int channel) override;
  void soloClicked(int p, int channel) override;
  void faderClicked(int p, int channel) override;
  void showZoneMute(int zone) override;
  void showZoneSolo(int zone) override;
  void zoneSoloClicked(int zone) override;
  void zoneFaderClicked(int zone) override;
  void toggleOnLine(int p) override;

 private:
  AppCore& core_;
  SceneHost nothing_;
  SceneHost* window_ = &nothing_;
};

// Enable-for-mode and disable-all on the blocks, zone strips and master strip.
void applyEnablingToLooks(LookBoard& looks, const ControlEnabling& e);

class Persistence {
 public:
  explicit Persistence(AppCore& core);
  Persistence(const Persistence&) = delete;
  Persistence& operator=(const Persistence&) = delete;

  AccessControl& access() { return access_; }
  SceneManager& scenes() { return scenes_; }
  SettingsFile& settingsFile() { return settingsFile_; }
  AppSettings& settings() { return settings_; }
  DiskFileStore& fileStore() { return store_; }
  CoreSceneHost& sceneHost() { return host_; }

  // The main window's creation: the settings file, once.
  void readSettings();
  // The window's show step: access control, then the start-up option one second later.
  // False when the program closes.
  bool startUp();
  // The service's start-up: no password prompt, the mode given, then the start-up option.
  void startUpWithout(OperatingMode m);
  // Closing, once confirmed: the settings (which save slot 0), then slot 0 once more when a
  // scene is present. Failures are reported and the program still closes.
  void saveAtExit();
  // A failure that no step handles where it happens, shown with its own text.
  void reportFailure(const QString& what, const QString& why);

 private:
  AppCore& core_;
  DiskFileStore store_;
  AppSettings settings_;
  AccessControl access_;
  SceneManager scenes_;
  SettingsFile settingsFile_;
  CoreSceneHost host_;
};

}  // namespace corvane

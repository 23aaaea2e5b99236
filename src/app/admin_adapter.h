// The application's side of remote administration: the administration port over the scan,
// Config Amps, the scenes, the settings file and the event report, each action the one its
// dialog runs.
#pragma once

#include "core/commands.h"
#include "remote/admin_port.h"

namespace corvane {

class AppCore;
class AmpsConfig;
class WindowRules;

// Scene names a remote page may give: the file name itself without a folder, so that no name
// reaches outside the Scenes folder or hides as a dot file.
inline constexpr int kMaxSceneName = 64;
[[nodiscard]] bool safeSceneName(const QString& name);

class AppAdminPort final : public remote::AdminPort {
 public:
  AppAdminPort(AppCore& core, WindowRules& rules, AmpsConfig& config);

  QString startScan(bool confirmed) override;
  [[nodiscard]] remote::ScanProgress scanProgress() const override;

  [[nodiscard]] remote::Configuration configuration() const override;
  QString applyConfiguration(const remote::ConfigEdit& edit) override;
  QString cancelConfiguration() override;

  [[nodiscard]] QStringList sceneNames() const override;
  QString saveScene(const QString& name, bool confirmed) override;
  QString loadScene(const QString& name) override;

  [[nodiscard]] std::vector<remote::PresetSlotInfo> presets() const override;
  QString savePreset(int slot, const QString& alias) override;

  [[nodiscard]] int startupOption() const override;
  [[nodiscard]] QStringList startupOptionItems() const override;
  QString setStartupOption(int value) override;

  [[nodiscard]] QStringList reportLines(int count) const override;
  remote::ReportExport exportReport(QDate from, QDate to) override;

 private:
  // The window's command is enabled now (its menu and entry, as the mode allows).
  [[nodiscard]] bool available(MenuId menu, CommandId command) const;
  [[nodiscard]] QString validate(const remote::ConfigEdit& edit, const remote::Configuration& now) const;
  [[nodiscard]] QString scenePath(const QString& name) const;

  AppCore& core_;
  WindowRules& rules_;
  AmpsConfig& config_;
};

}  // namespace corvane

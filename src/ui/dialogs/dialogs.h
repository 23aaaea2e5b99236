// Every dialog of Corvane by role, for the main window: one call per menu entry or button.
// The long-lived windows (scanning, report options, report viewer, "Updating") are created
// here once; the modal ones are created for each opening, so that they open cleared.
#pragma once

#include "access/access_control.h"
#include "core/looks.h"
#include "ui/dialogs/config_amps_dialog.h"

#include <QPointer>
#include <QString>

#include <memory>

class QWidget;

namespace corvane {

class AmpsConfig;
class AppCore;
class ReportConfigForm;
class ReportViewerForm;
class ScanningForm;
class UpdatingForm;

class Dialogs {
 public:
  // Installs the core's hooks that open a dialog (subnet warning, delete confirmation).
  Dialogs(AppCore& core, QWidget* parent);
  ~Dialogs();
  Dialogs(const Dialogs&) = delete;
  Dialogs& operator=(const Dialogs&) = delete;

  // "Config Amps": the form follows the core's configuration dialog (opened, changed, closed).
  void attachConfig(AmpsConfig& config);
  [[nodiscard]] ConfigAmpsForm* configForm() const { return configForm_; }

  // Zones. "Group names": true when "OK" gave the zones their new names (the configuration
  // dialog then renames its zone lists).
  bool openGroupNames();
  // "Create New Zone": the new zone's number, or 0 when cancelled or refused.
  int openCreateZone();
  // "Delete Amp": the selected amplifier, after the confirmation.
  void openDeleteAmp();
  // "Config &Thresholds" of an amplifier; true when "OK" set its thresholds.
  bool openThresholds(int position);

  // Scenes: "&Save...", "&Load...", "&Save Preset...", "Start-up Option...".
  void openSaveToFile();
  void openLoadFromFile();
  bool openSavePresets();
  bool openStartupOption();

  // Report: "Report &Config..." (does not block the window) and the viewer.
  void openReportConfig();
  void openReportViewer();
  // The report's view text changed (its view listener): the viewer shows the new lines.
  void reportLinesChanged();

  // Passwords: the two change dialogs and "Manager/User M&ode...".
  bool openPasswordConfig(PasswordKind kind);
  void openModeChange();

  // "&About", when the window has no about box of its own.
  void openAbout(const QString& version);

  // Looks of the core shown in dialogs; the window's look listener passes them on.
  void lookChanged(LookBoard::Kind kind);
  // The "Updating" notice.
  void showUpdating(bool shown);

  ScanningForm& scanning() { return *scanning_; }
  ReportConfigForm& reportConfig() { return *reportConfig_; }
  ReportViewerForm& reportViewer() { return *reportViewer_; }
  UpdatingForm& updating() { return *updating_; }

 private:
  AppCore& core_;
  QWidget* parent_;
  std::unique_ptr<ScanningForm> scanning_;
  std::unique_ptr<ReportConfigForm> reportConfig_;
  std::unique_ptr<ReportViewerForm> reportViewer_;
  std::unique_ptr<UpdatingForm> updating_;
  AmpsConfig* config_ = nullptr;
  QPointer<ConfigAmpsForm> configForm_;
  qsizetype viewerLines_ = 0;
};

}  // namespace corvane

// The dialogs by role, each calling the core's action with what the operator entered.
#include "ui/dialogs/dialogs.h"

#include "app/amps_config.h"
#include "app/app_core.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/config_amps_dialog.h"
#include "ui/dialogs/delete_amp_dialog.h"
#include "ui/dialogs/group_names_dialog.h"
#include "ui/dialogs/new_zone_dialog.h"
#include "ui/dialogs/password_change_dialog.h"
#include "ui/dialogs/report_config_dialog.h"
#include "ui/dialogs/report_viewer_dialog.h"
#include "ui/dialogs/save_presets_dialog.h"
#include "ui/dialogs/scanning_dialog.h"
#include "ui/dialogs/startup_option_dialog.h"
#include "ui/dialogs/subnet_warning_dialog.h"
#include "ui/dialogs/thresholds_dialog.h"
#include "ui/dialogs/updating_dialog.h"

#include <QApplication>

#include <cmath>

namespace corvane {

// Four forms are created once and kept for the object's life; the others are built on the stack
// for each call. Two core hooks are installed here and cleared in the destructor.
Dialogs::Dialogs(AppCore& core, QWidget* parent)
    : core_(core),
      parent_(parent),
      scanning_(std::make_unique<ScanningForm>(parent)),
      reportConfig_(std::make_unique<ReportConfigForm>(parent)),
      reportViewer_(std::make_unique<ReportViewerForm>(parent)),
      updating_(std::make_unique<UpdatingForm>(parent)) {
  // The warning is modal, so the hook returns only after the operator closes it.
  core_.scanHooks().showSubnetWarning = [this](const SubnetWarningLook& look) {
    SubnetWarningForm warning(look, parent_);
    warning.exec();
  };
  // Returns true only when "OK" was pressed.
  core_.control().hooks().confirmDeleteAmplifier = [this] {
    DeleteAmpForm confirm(parent_);
    return confirm.exec() == QDialog::Accepted;
  };
  // The form is the context object, so these connections end with the form.
  QObject::connect(reportConfig_.get(), &QDialog::accepted, reportConfig_.get(),
                   [this] { core_.report().dialogOk(reportConfig_->entered()); });
  QObject::connect(reportConfig_.get(), &QDialog::rejected, reportConfig_.get(),
                   [this] { core_.report().dialogCancel(); });
}

// The hooks are emptied so the core cannot call into this object after it is gone. configForm_ is
// a QPointer, null once the form has been deleted, and deleting null does nothing.
Dialogs::~Dialogs() {
  core_.scanHooks().showSubnetWarning = nullptr;
  core_.control().hooks().confirmDeleteAmplifier = nullptr;
  if (config_ != nullptr) config_->hooks() = {};
  delete configForm_.data();
}

void Dialogs::attachConfig(AmpsConfig& config) {
  config_ = &config;
  AmpsConfig::Hooks& h = config.hooks();
  // Window-modal without a nested event loop: the core's timers (the apply step's wait among
  // them) keep running while it is open.
  h.show = [this] {
    // The form is created on first show and kept until the close hook runs.
    if (configForm_ == nullptr) configForm_ = new ConfigAmpsForm(*config_, parent_);
    configForm_->open();
  };
  h.close = [this] {
    if (configForm_ == nullptr) return;
    configForm_->hide();
    // The pointer is cleared at once, so a show that follows builds a fresh form.
    configForm_->deleteLater();  // the close may come from one of its own buttons
    configForm_ = nullptr;
  };
  h.changed = [this] {
    if (configForm_ != nullptr) configForm_->setLook(config_->look());
  };
  h.createZone = [this] { return openCreateZone(); };
  h.renameZones = [this] { return openGroupNames(); };
}

// Collects the names of zones 1 to kMaxZones. Nothing is renamed when the dialog is cancelled.
bool Dialogs::openGroupNames() {
  QStringList names;
  for (int z = 1; z <= kMaxZones; ++z) names.append(core_.registry().zone(z).zoneName);
  GroupNamesForm form(names, parent_);
  if (form.exec() != QDialog::Accepted) return false;
  core_.control().zones().renameZones(form.names());
  return true;
}

// Returns 0 when a new zone is refused or the dialog is cancelled; otherwise returns createZone's
// result.
int Dialogs::openCreateZone() {
  if (core_.control().zones().refuseNewZone()) return 0;
  NewZoneForm form(parent_);
  if (form.exec() != QDialog::Accepted) return 0;
  return core_.control().zones().createZone(form.name());
}

// Opens no dialog itself; it passes the selected amplifier to the zone control.
void Dialogs::openDeleteAmp() { core_.control().zones().deleteAmplifier(core_.registry().selectedAmp); }

// A position of 0 or below, or an invalid one, shows the "none selected" message and opens
// nothing.
bool Dialogs::openThresholds(int p) {
  if (p <= 0 || !AmpRegistry::validPosition(p)) {
    core_.prompts().showMessage(DeleteAmpDialog::kNoneSelected);
    return false;
  }
  const ControlState& c = core_.registry().amp(p).control;
  // Thresholds are truncated toward zero; for example, 12.7 becomes 12 and -3.9 becomes -3.
  const ThresholdValues opened{int(std::trunc(c.a.thresholdMax)), int(std::trunc(c.a.thresholdMin)),
                               int(std::trunc(c.b.thresholdMax)), int(std::trunc(c.b.thresholdMin))};
  ThresholdsForm form(opened, c.bridged, parent_);
  if (form.exec() != QDialog::Accepted) return false;
  const ThresholdValues v = form.values();
  LoadSupervision& loads = core_.control().loads();
  loads.setThresholdPair(p, 1, v.maxA, v.minA);
  // A bridged amplifier gets only channel 1's pair.
  if (!c.bridged) loads.setThresholdPair(p, 2, v.maxB, v.minB);
  return true;
}

void Dialogs::openSaveToFile() { core_.persistence().scenes().saveThroughDialog(); }

void Dialogs::openLoadFromFile() { core_.persistence().scenes().loadThroughDialog(); }

bool Dialogs::openSavePresets() {
  SavePresetsForm form(parent_);
  if (form.exec() != QDialog::Accepted) return false;
  core_.persistence().scenes().acceptSavePresets(form.entered());
  return true;
}

// The startup option is set whether the dialog ends with OK or Cancel. entered() supplies the
// value for each outcome.
bool Dialogs::openStartupOption() {
  SceneManager& scenes = core_.persistence().scenes();
  StartupOptionForm form(core_.persistence().settings().startupOption, parent_);
  const bool ok = form.exec() == QDialog::Accepted;
  const StartupOptionDialog entered = form.entered();
  scenes.setStartupOption(ok ? entered.ok() : entered.cancel());
  return ok;
}

// Modeless: the result arrives later through the accepted and rejected connections made in the
// constructor.
void Dialogs::openReportConfig() {
  core_.report().openDialog();
  reportConfig_->setState(core_.report().dialog());
  reportConfig_->show();
  reportConfig_->raise();
  reportConfig_->activateWindow();
}

void Dialogs::openReportViewer() {
  EventReport& report = core_.report();
  report.loadView();
  reportViewer_->setLines(report.lines(), report.scrollToEnd());
  // Records how many lines the viewer shows, for reportLinesChanged.
  viewerLines_ = report.lines().size();
  reportViewer_->show();
  reportViewer_->raise();
}

void Dialogs::reportLinesChanged() {
  const QStringList& lines = core_.report().lines();
  if (lines.size() < viewerLines_) {
    reportViewer_->setLines(lines, core_.report().scrollToEnd());
  } else {
    for (qsizetype i = viewerLines_; i < lines.size(); ++i) reportViewer_->appendLine(lines.at(i));
  }
  viewerLines_ = lines.size();
}

bool Dialogs::openPasswordConfig(PasswordKind kind) {
  AccessControl& access = core_.persistence().access();
  // Returns false without opening a form when a password change is not allowed.
  if (!access.mayChangePassword()) return false;
  PasswordChangeForm form(
      passwordChangeTexts(kind),
      [&access, kind](const QString& current, const QString& fresh, const QString& confirm) {
        return access.submitPasswordChange(kind, current, fresh, confirm);
      },
      [this](const QString& text) { core_.prompts().showMessage(text); }, parent_);
  return form.exec() == QDialog::Accepted;
}

void Dialogs::openModeChange() { core_.persistence().access().changeMode(); }

void Dialogs::openAbout(const QString& version) {
  AboutForm about(QApplication::applicationName(), version, parent_);
  about.exec();
}

// Only the scanning look is handled here; any other kind is ignored.
void Dialogs::lookChanged(LookBoard::Kind kind) {
  if (kind == LookBoard::Kind::Scanning) scanning_->setLook(core_.looks().scanning());
}

void Dialogs::showUpdating(bool shown) { updating_->setShown(shown); }

}  // namespace corvane

// Who is at the controls: the operating mode, its changes through password prompts, the
// password change dialogs and what each mode leaves enabled.
#pragma once

#include "access/password.h"
#include "core/operating_mode.h"
#include "core/prompts.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace corvane {

enum class PasswordKind { Manager, User };

namespace accesstexts {
inline const QString kEnterPassword = QStringLiteral("Enter Password:");
inline const QString kClosingRejected = QStringLiteral("Incorrect password, the application will be closed.");
inline const QString kRejected = QStringLiteral("Incorrect password.");
inline const QString kStaysLocked =
    QStringLiteral("Incorrect password, the application will be continue in Locked Mode.");
inline const QString kPasswordDisabled = QStringLiteral("Password is disabled.");
inline const QString kUserModeSelected = QStringLiteral("User Mode Selected");
inline const QString kManagerModeSelected = QStringLiteral("Manager Mode Selected");
inline const QString kNewNotSame = QStringLiteral("Both new passwords are not the same.");
inline const QString kCurrentInvalid = QStringLiteral("The current password introduced is not valid");
inline const QString kPasswordEnabledEntry = QStringLiteral("Password &Enabled");
inline const QString kControlLockEntry = QStringLiteral("Control &Lock ");
inline const QString kControlLockHint = QStringLiteral("Control Lock");
}  // namespace accesstexts

// The prompt of the start-up and the mode change (accepts the override password) and the
// prompt that leaves Locked Mode.
inline const PasswordPromptRequest kPromptWithOverride{QStringLiteral("Password "),
                                                       accesstexts::kEnterPassword};
inline const PasswordPromptRequest kUnlockPrompt{QStringLiteral("Password"), accesstexts::kEnterPassword};

// A password change dialog: three entry fields, "OK" and "Cancel".
struct PasswordChangeTexts {
  QString title;
  QString currentLabel = QStringLiteral("Current Password:");
  QString newLabel = QStringLiteral("New Password:");
  QString confirmLabel = QStringLiteral("Confirm new Password:");
};
const PasswordChangeTexts& passwordChangeTexts(PasswordKind kind);

// The menu "Passwords" and the lock tool button.
enum class AccessCommand {
  ManagerPasswordConfig,
  UserPasswordConfig,
  ModeChange,
  PasswordEnabled,
  ControlLock
};

// What the controls of the window may do, group by group.
struct ControlEnabling {
  // Master "On"/"Off"; per amplifier power (and its image), on-line, fader-lock and threshold
  // buttons; zone "On"/"Off"; menus "View", "Passwords", "Report".
  bool operate = false;
  // Master mute; faders, mutes and solos; zone fader, mute and solo; the load, save, scan,
  // start-up option and preset commands, "Password &Enabled", menus "&Presets" and "Config",
  // the tool buttons "Amps Config" and "Scan Amps".
  bool adjust = false;
  bool viewToolButtons = true;  // "Complete View", "Reduced View", "Report View"
  bool lockToolButton = true;
  bool operator==(const ControlEnabling&) const = default;
};
ControlEnabling enablingForMode(OperatingMode mode);
ControlEnabling enablingDisabledAll();

// The names behind each group, for the window to map onto its widgets.
const QStringList& operateControlNames();
const QStringList& adjustControlNames();

class AccessControl {
 public:
  struct Hooks {
    std::function<void()> refreshStatus;                        // caption refresh
    std::function<void(const ControlEnabling&)> applyEnabling;  // enable-for-mode, disable-all
    std::function<void()> releaseLooseAmplifiers;
    std::function<void()> closeProgram;
    std::function<void(PasswordKind)> storePassword;  // writes that one key of the settings
  };

  // `mode` is the application's operating mode, which every handler tests.
  AccessControl(OperatingMode& mode, Prompts& prompts, int iterations = kDefaultPasswordIterations);
  void setHooks(Hooks h) { hooks_ = std::move(h); }

  [[nodiscard]] OperatingMode mode() const { return mode_; }
  [[nodiscard]] static QString modeText(OperatingMode m);

  // Password protection ("Act"); the check mark of "Password &Enabled" shows it.
  [[nodiscard]] bool protection() const { return protection_; }
  void setProtection(bool on) { protection_ = on; }
  [[nodiscard]] const StoredPassword& password(PasswordKind k) const;
  void setPassword(PasswordKind k, StoredPassword p);
  // Accepted as the manager password at the prompts that allow it; none by default.
  void setOverride(std::optional<StoredPassword> p) { override_ = std::move(p); }
  [[nodiscard]] bool hasOverride() const { return override_.has_value(); }
  // Work factor of the digests made from now on (stored ones keep their own).
  [[nodiscard]] int iterations() const { return iterations_; }
  void setIterations(int n) { iterations_ = n; }

  // Manager or User as the entry says; None when it matches neither. A legacy password that
  // the entry matched is replaced by a digest of the entry and stored.
  OperatingMode checkEntry(const QString& entry, bool withOverride);

  // The start-up decision; false when the program must close.
  bool startUp();
  // The start-up without a prompt, in mode `m`: the service, where nobody is at the screen and
  // each remote session signs in with a password of its own.
  void startUpWithout(OperatingMode m);
  // "Manager/User M&ode..."
  void changeMode();
  // "Control &Lock " and its tool button.
  void controlLock();
  // "Password &Enabled"
  void togglePasswordEnabled();
  // Whether a change dialog may open (refused silently in Locked Mode and before start-up).
  [[nodiscard]] bool mayChangePassword() const;
  struct ChangeOutcome {
    bool accepted = false;
    QString message;  // shown in the dialog, which stays open, when not accepted
  };
  // "OK" of a change dialog.
  ChangeOutcome submitPasswordChange(PasswordKind k, const QString& current, const QString& fresh,
                                     const QString& confirm);

  [[nodiscard]] bool commandAllowed(AccessCommand c) const;
  // The lock tool button pressed and the menu entry checked.
  [[nodiscard]] bool lockEngaged() const { return mode_ == OperatingMode::Locked; }
  [[nodiscard]] bool passwordEnabledChecked() const { return protection_; }
  [[nodiscard]] const ControlEnabling& enabling() const { return enabling_; }

 private:
  void enableFor(OperatingMode m);
  void disableAll();
  void refresh();
  // The entry matched password `k`: a legacy value becomes a digest and is stored.
  void upgradeLegacy(PasswordKind k, const QString& entry);

  OperatingMode& mode_;
  Prompts& prompts_;
  int iterations_;
  bool protection_ = false;
  StoredPassword manager_;
  StoredPassword user_;
  std::optional<StoredPassword> override_;
  ControlEnabling enabling_;
  Hooks hooks_;
};

}  // namespace corvane

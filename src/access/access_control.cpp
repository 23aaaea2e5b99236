// Operating modes, password prompts and change dialogs, and the enabling of each mode.
#include "access/access_control.h"

namespace corvane {

using namespace accesstexts;

// Each kind's texts are built once on first call and returned by reference; any kind other than
// Manager gets the user texts.
const PasswordChangeTexts& passwordChangeTexts(PasswordKind kind) {
  static const PasswordChangeTexts manager{QStringLiteral("Manager Password Config")};
  static const PasswordChangeTexts user{QStringLiteral("User Password Config")};
  return kind == PasswordKind::Manager ? manager : user;
}

// Only the operate and adjust flags follow the mode; the other fields keep what a default
// ControlEnabling holds.
ControlEnabling enablingForMode(OperatingMode mode) {
  ControlEnabling e;
  e.operate = mayOperate(mode);
  e.adjust = mayAdjust(mode);
  return e;
}

// Both the operate and adjust flags are off and the two remaining fields are on; disableAll stores
// this when the mode becomes Locked.
ControlEnabling enablingDisabledAll() { return ControlEnabling{false, false, true, true}; }

const QStringList& operateControlNames() {
  static const QStringList names{
      QStringLiteral("Master On"),    QStringLiteral("Master Off"),  QStringLiteral("B_ON_"),
      QStringLiteral("B_ON_ image"),  QStringLiteral("On Line"),     QStringLiteral("Lock Faders"),
      QStringLiteral("Thresholds"),   QStringLiteral("_2B_ON_"),     QStringLiteral("_2B_ON_ image"),
      QStringLiteral("Zone On"),      QStringLiteral("Zone Off"),    QStringLiteral("View"),
      QStringLiteral("Passwords"),    QStringLiteral("Report"),      QStringLiteral("Complete View"),
      QStringLiteral("Reduced View"), QStringLiteral("Report View"),
  };
  return names;
}

const QStringList& adjustControlNames() {
  static const QStringList names{
      QStringLiteral("Master Mute"),
      QStringLiteral("Fader_A_"),
      QStringLiteral("Fader_B_"),
      QStringLiteral("Mute A"),
      QStringLiteral("Mute B"),
      QStringLiteral("Solo A"),
      QStringLiteral("Solo B"),
      QStringLiteral("_2Mute A"),
      QStringLiteral("_2Mute B"),
      QStringLiteral("Zone Fader"),
      QStringLiteral("Mute_Grupo_"),
      QStringLiteral("Solo Zone"),
      QStringLiteral("&Load..."),
      QStringLiteral("Load Last Scene"),
      QStringLiteral("&Save..."),
      QStringLiteral("&Scan Amps..."),
      QStringLiteral("Start-up Option..."),
      QStringLiteral("&Save Preset..."),
      kPasswordEnabledEntry,
      QStringLiteral("&Presets"),
      QStringLiteral("Config"),
      QStringLiteral("Load"),
      QStringLiteral("Save"),
      QStringLiteral("Save Preset"),
      QStringLiteral("Load Preset 1"),
      QStringLiteral("Load Preset 2"),
      QStringLiteral("Load Preset 3"),
      QStringLiteral("Load Preset 4"),
      QStringLiteral("Load Preset 5"),
      QStringLiteral("Amps Config"),
      QStringLiteral("Scan Amps"),
  };
  return names;
}

// The mode is held by reference, so every change made here writes straight into the caller's mode;
// `iterations` is passed to every new StoredPassword::fromEntry.
AccessControl::AccessControl(OperatingMode& mode, Prompts& prompts, int iterations)
    : mode_(mode), prompts_(prompts), iterations_(iterations) {}

// None gives an empty string, as does any value outside the four cases, through the return after
// the switch.
QString AccessControl::modeText(OperatingMode m) {
  switch (m) {
    case OperatingMode::Manager:
      return QStringLiteral("Manager Mode");
    case OperatingMode::Locked:
      return QStringLiteral("Locked Mode");
    case OperatingMode::User:
      return QStringLiteral("User Mode");
    case OperatingMode::None:
      break;
  }
  return {};
}

const StoredPassword& AccessControl::password(PasswordKind k) const {
  return k == PasswordKind::Manager ? manager_ : user_;
}

void AccessControl::setPassword(PasswordKind k, StoredPassword p) {
  (k == PasswordKind::Manager ? manager_ : user_) = std::move(p);
}

// The override is tried only when `withOverride` is set: startUp and changeMode pass true, while
// unlocking passes false. A match on the override never upgrades a stored password.
OperatingMode AccessControl::checkEntry(const QString& entry, bool withOverride) {
  // The manager password comes first, so equal passwords give Manager Mode.
  if (manager_.matches(entry)) {
    upgradeLegacy(PasswordKind::Manager, entry);
    return OperatingMode::Manager;
  }
  if (withOverride && override_ && override_->matches(entry)) return OperatingMode::Manager;
  if (user_.matches(entry)) {
    upgradeLegacy(PasswordKind::User, entry);
    return OperatingMode::User;
  }
  return OperatingMode::None;
}

// A password still held in the legacy form is re-stored from the matching entry with the current
// iteration count, then persisted through the hook. A non-legacy password is left as it is.
void AccessControl::upgradeLegacy(PasswordKind k, const QString& entry) {
  if (!password(k).isLegacy()) return;
  setPassword(k, StoredPassword::fromEntry(entry, iterations_));
  if (hooks_.storePassword) hooks_.storePassword(k);
}

void AccessControl::refresh() {
  if (hooks_.refreshStatus) hooks_.refreshStatus();
}

// enabling_ is updated even when no hook is set, so it always reflects the last mode applied.
void AccessControl::enableFor(OperatingMode m) {
  enabling_ = enablingForMode(m);
  if (hooks_.applyEnabling) hooks_.applyEnabling(enabling_);
}

void AccessControl::disableAll() {
  enabling_ = enablingDisabledAll();
  if (hooks_.applyEnabling) hooks_.applyEnabling(enabling_);
}

// Without protection the mode becomes Manager with no prompt, and loose amplifiers are released
// before the enabling is applied; with a granted entry they are released after it. A cancelled
// prompt closes the program with no message, and a wrong entry shows kClosingRejected first.
bool AccessControl::startUp() {
  if (!protection_) {
    mode_ = OperatingMode::Manager;
    if (hooks_.releaseLooseAmplifiers) hooks_.releaseLooseAmplifiers();
    refresh();
    enableFor(mode_);
    return true;
  }
  const std::optional<QString> entry = prompts_.askPassword(kPromptWithOverride);
  const OperatingMode granted = entry ? checkEntry(*entry, true) : OperatingMode::None;
  if (granted == OperatingMode::None) {
    if (entry) prompts_.showMessage(kClosingRejected);
    if (hooks_.closeProgram) hooks_.closeProgram();
    return false;
  }
  mode_ = granted;
  refresh();
  enableFor(mode_);
  if (hooks_.releaseLooseAmplifiers) hooks_.releaseLooseAmplifiers();
  return true;
}

// Sets the given mode with no prompt, in the same order as a granted startUp.
void AccessControl::startUpWithout(OperatingMode m) {
  mode_ = m;
  refresh();
  enableFor(mode_);
  if (hooks_.releaseLooseAmplifiers) hooks_.releaseLooseAmplifiers();
}

// From Manager the mode drops to User without a password. From any other operable mode a cancelled
// prompt changes nothing, and an entry may grant User again, in which case no message is shown.
void AccessControl::changeMode() {
  if (!mayOperate(mode_)) return;
  if (!protection_) {
    prompts_.showMessage(kPasswordDisabled);
    return;
  }
  if (mode_ == OperatingMode::Manager) {
    mode_ = OperatingMode::User;
    refresh();
    enableFor(mode_);
    prompts_.showMessage(kUserModeSelected);
    return;
  }
  const std::optional<QString> entry = prompts_.askPassword(kPromptWithOverride);
  if (!entry) return;
  const OperatingMode granted = checkEntry(*entry, true);
  if (granted == OperatingMode::None) {
    prompts_.showMessage(kRejected);
    return;
  }
  mode_ = granted;
  refresh();
  if (mode_ == OperatingMode::Manager) prompts_.showMessage(kManagerModeSelected);
  enableFor(mode_);
}

// Acts as a toggle: an operable mode becomes Locked, and only Locked can be left here. Any other
// mode returns unchanged.
void AccessControl::controlLock() {
  if (mayOperate(mode_)) {
    mode_ = OperatingMode::Locked;
    disableAll();
    refresh();
    return;
  }
  if (mode_ != OperatingMode::Locked) return;
  // With protection off, unlocking needs no password and always gives Manager.
  if (!protection_) {
    mode_ = OperatingMode::Manager;
    refresh();
    enableFor(mode_);
    return;
  }
  const std::optional<QString> entry = prompts_.askPassword(kUnlockPrompt);
  if (!entry) return;
  const OperatingMode granted = checkEntry(*entry, false);
  // A wrong entry leaves the mode Locked and all controls still disabled; only the status is
  // refreshed.
  if (granted == OperatingMode::None) {
    prompts_.showMessage(kStaysLocked);
    refresh();
    return;
  }
  mode_ = granted;
  refresh();
  enableFor(mode_);
}

void AccessControl::togglePasswordEnabled() {
  // Only a mode that may adjust can turn protection on or off.
  if (!commandAllowed(AccessCommand::PasswordEnabled)) return;
  protection_ = !protection_;
}

bool AccessControl::mayChangePassword() const { return mayOperate(mode_); }

AccessControl::ChangeOutcome AccessControl::submitPasswordChange(PasswordKind k, const QString& current,
                                                                 const QString& fresh,
                                                                 const QString& confirm) {
  // A disallowed change fails with an empty message, so the caller has nothing to show.
  if (!mayChangePassword()) return {false, QString()};
  const QString newEntry = padPassword(fresh);
  // The new entry and its confirmation are compared after padding, and the padded form is what
  // gets stored. A mismatch is reported before the current password is checked.
  if (newEntry != padPassword(confirm)) return {false, kNewNotSame};
  if (!password(k).matches(current)) return {false, kCurrentInvalid};
  setPassword(k, StoredPassword::fromEntry(newEntry, iterations_));
  if (hooks_.storePassword) hooks_.storePassword(k);
  return {true, QString()};
}

bool AccessControl::commandAllowed(AccessCommand c) const {
  switch (c) {
    case AccessCommand::ManagerPasswordConfig:
    case AccessCommand::UserPasswordConfig:
    case AccessCommand::ModeChange:
      return mayOperate(mode_);
    case AccessCommand::PasswordEnabled:
      return mayAdjust(mode_);
    case AccessCommand::ControlLock:
      // Locking must stay reachable from every mode, including Locked itself, to allow unlocking.
      return true;
  }
  // Reached only for a value outside the enum's cases.
  return false;
}

}  // namespace corvane

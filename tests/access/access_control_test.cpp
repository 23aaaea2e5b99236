// Operating modes: every transition, the prompts, the change dialogs and the enabling.
#include "access/access_control.h"
#include "support/fake_prompts.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Mode = OperatingMode;
// The work factor given to every stored password built here; keeping it at 1 makes each digest
// cheap, since these tests check the mode logic and not the digest cost.
constexpr int kFastWork = 1;

// `mode` and `prompts` are declared before `access`, so both exist when `access` is built on them;
// AccessControl reads and writes the mode through that variable. The hooks record, in order of the
// list: refresh, each enabling change, release, close, and which password was stored.
struct Harness {
  explicit Harness(Mode start = Mode::None, bool protection = true)
      : mode(start), access(mode, prompts, kFastWork) {
    access.setProtection(protection);
    // Manager password "boss" and user password "crew", the entries the tables below type.
    access.setPassword(PasswordKind::Manager, StoredPassword::fromEntry("boss", kFastWork));
    access.setPassword(PasswordKind::User, StoredPassword::fromEntry("crew", kFastWork));
    access.setHooks(
        {[this] { log << "refresh"; }, [this](const ControlEnabling& e) { enabling.append(e); },
         [this] { log << "release"; }, [this] { log << "close"; },
         [this](PasswordKind k) { log << (k == PasswordKind::Manager ? "store manager" : "store user"); }});
  }
  Mode mode;
  test::FakePrompts prompts;
  AccessControl access;
  QStringList log;
  QList<ControlEnabling> enabling;
};

// Which entry point a row drives: startUp, changeMode or controlLock.
enum class Action { StartUp, ModeChange, Lock };

// One row per transition of the mode table, plus the refusals around them.
struct Row {
  const char* name;
  Mode from;
  bool protection;
  Action action;
  // Answers are used in order, one per password prompt; std::nullopt stands for a Cancel.
  QList<std::optional<QString>> entries;  // prompt answers; nothing = Cancel
  Mode to;
  QStringList messages;
  QStringList log;
  QStringList promptTitles;
  // Only startUp returns a value, so the rows of other actions keep the default true.
  bool result = true;  // start-up only
};

// Each row starts a fresh harness in `from` and expects `to`, the shown messages, the hook log and
// the prompt titles. The log order depends on the path: start-up with protection off logs release
// before refresh, a typed password logs refresh first. Start-up and mode-change prompts have the
// title "Password " with a trailing blank, unlock prompts "Password" without one. A rejected
// unlock still logs a refresh, while a cancelled one logs nothing. A mode change while locked and
// a lock before start-up do nothing at all, not even prompt.
const Row kRows[] = {
    {"startup, protection off",
     Mode::None,
     false,
     Action::StartUp,
     {},
     Mode::Manager,
     {},
     {"release", "refresh"},
     {}},
    {"startup, manager password",
     Mode::None,
     true,
     Action::StartUp,
     {"boss"},
     Mode::Manager,
     {},
     {"refresh", "release"},
     {"Password "}},
    {"startup, user password",
     Mode::None,
     true,
     Action::StartUp,
     {"crew"},
     Mode::User,
     {},
     {"refresh", "release"},
     {"Password "}},
    {"startup, cancelled",
     Mode::None,
     true,
     Action::StartUp,
     {std::nullopt},
     Mode::None,
     {},
     {"close"},
     {"Password "},
     false},
    {"startup, rejected",
     Mode::None,
     true,
     Action::StartUp,
     {"nope"},
     Mode::None,
     {"Incorrect password, the application will be closed."},
     {"close"},
     {"Password "},
     false},
    {"manager to user",
     Mode::Manager,
     true,
     Action::ModeChange,
     {},
     Mode::User,
     {"User Mode Selected"},
     {"refresh"},
     {}},
    {"user to manager",
     Mode::User,
     true,
     Action::ModeChange,
     {"boss"},
     Mode::Manager,
     {"Manager Mode Selected"},
     {"refresh"},
     {"Password "}},
    {"user stays user",
     Mode::User,
     true,
     Action::ModeChange,
     {"crew"},
     Mode::User,
     {},
     {"refresh"},
     {"Password "}},
    {"user, wrong password",
     Mode::User,
     true,
     Action::ModeChange,
     {"nope"},
     Mode::User,
     {"Incorrect password."},
     {},
     {"Password "}},
    {"user, prompt cancelled",
     Mode::User,
     true,
     Action::ModeChange,
     {std::nullopt},
     Mode::User,
     {},
     {},
     {"Password "}},
    {"mode change, protection off",
     Mode::Manager,
     false,
     Action::ModeChange,
     {},
     Mode::Manager,
     {"Password is disabled."},
     {},
     {}},
    {"mode change while locked", Mode::Locked, true, Action::ModeChange, {}, Mode::Locked, {}, {}, {}},
    {"manager locks", Mode::Manager, true, Action::Lock, {}, Mode::Locked, {}, {"refresh"}, {}},
    {"user locks", Mode::User, false, Action::Lock, {}, Mode::Locked, {}, {"refresh"}, {}},
    {"unlock as manager",
     Mode::Locked,
     true,
     Action::Lock,
     {"boss"},
     Mode::Manager,
     {},
     {"refresh"},
     {"Password"}},
    {"unlock as user", Mode::Locked, true, Action::Lock, {"crew"}, Mode::User, {}, {"refresh"}, {"Password"}},
    {"unlock, protection off", Mode::Locked, false, Action::Lock, {}, Mode::Manager, {}, {"refresh"}, {}},
    {"unlock rejected",
     Mode::Locked,
     true,
     Action::Lock,
     {"nope"},
     Mode::Locked,
     {"Incorrect password, the application will be continue in Locked Mode."},
     {"refresh"},
     {"Password"}},
    {"unlock cancelled",
     Mode::Locked,
     true,
     Action::Lock,
     {std::nullopt},
     Mode::Locked,
     {},
     {},
     {"Password"}},
    {"lock before start-up", Mode::None, true, Action::Lock, {}, Mode::None, {}, {}, {}},
};

TEST(AccessControl, ModeTransitions) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    Harness h(row.from, row.protection);
    // The fake prompt hands out these answers in order.
    h.prompts.passwordAnswers = row.entries;
    bool result = true;
    switch (row.action) {
      case Action::StartUp:
        result = h.access.startUp();
        break;
      case Action::ModeChange:
        h.access.changeMode();
        break;
      case Action::Lock:
        h.access.controlLock();
        break;
    }
    // The shared variable and the accessor must agree, which shows AccessControl writes the mode
    // through the reference it was given.
    EXPECT_EQ(h.mode, row.to);
    EXPECT_EQ(h.access.mode(), row.to);
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(h.prompts.messages, row.messages);
    EXPECT_EQ(h.log, row.log);
    QStringList titles;
    // Whatever the title, every prompt carries the label "Enter Password:".
    for (const auto& p : h.prompts.passwordPrompts) {
      titles << p.title;
      EXPECT_EQ(p.label, "Enter Password:");
    }
    EXPECT_EQ(titles, row.promptTitles);
    // The lock counts as engaged exactly when the row ends in Locked, for example after "unlock
    // rejected" but not after "unlock as user".
    EXPECT_EQ(h.access.lockEngaged(), row.to == Mode::Locked);
    // Every change of mode leaves the controls enabled for the new one.
    if (row.to != row.from && row.to != Mode::None) {
      // Rows ending in None, such as a cancelled start-up, are skipped; for example "user locks"
      // must end with enablingDisabledAll and "user to manager" with enablingForMode(Manager).
      ASSERT_FALSE(h.enabling.isEmpty());
      EXPECT_EQ(h.enabling.last(), row.to == Mode::Locked ? enablingDisabledAll() : enablingForMode(row.to));
    }
  }
}

TEST(AccessControl, EnablingPerMode) {
  // Manager sets all four flags, User clears only the second, and the all-disabled set clears the
  // first two but keeps the last two set.
  EXPECT_EQ(enablingForMode(Mode::Manager), (ControlEnabling{true, true, true, true}));
  EXPECT_EQ(enablingForMode(Mode::User), (ControlEnabling{true, false, true, true}));
  EXPECT_EQ(enablingDisabledAll(), (ControlEnabling{false, false, true, true}));
  // The option "Password &Enabled" is among the adjust names; the operate names hold "Passwords"
  // but not "Fader_A_".
  EXPECT_TRUE(adjustControlNames().contains("Password &Enabled"));
  EXPECT_TRUE(operateControlNames().contains("Passwords"));
  EXPECT_FALSE(operateControlNames().contains("Fader_A_"));
}

// Control Lock is allowed in all four modes, Password Enabled only in Manager, and the two
// password configs and Mode Change in Manager and User but not in None or Locked.
TEST(AccessControl, CommandsAllowedPerMode) {
  const struct {
    AccessCommand command;
    bool none, manager, locked, user;
  } table[] = {
      {AccessCommand::ManagerPasswordConfig, false, true, false, true},
      {AccessCommand::UserPasswordConfig, false, true, false, true},
      {AccessCommand::ModeChange, false, true, false, true},
      {AccessCommand::PasswordEnabled, false, true, false, false},
      {AccessCommand::ControlLock, true, true, true, true},
  };
  for (const auto& row : table) {
    const std::pair<Mode, bool> modes[] = {{Mode::None, row.none},
                                           {Mode::Manager, row.manager},
                                           {Mode::Locked, row.locked},
                                           {Mode::User, row.user}};
    for (const auto& [m, allowed] : modes) {
      // Each mode gets a fresh harness with protection on, so no earlier check changes the next.
      Harness h(m);
      EXPECT_EQ(h.access.commandAllowed(row.command), allowed) << int(row.command) << " in mode " << int(m);
    }
  }
}

// The second argument of checkEntry admits the override password (see OverridePassword). Entries
// are padded to eight before comparison, so "boss    " equals "boss"; an empty entry matches
// neither stored password and gives None.
TEST(AccessControl, PromptChecks) {
  Harness h;
  EXPECT_EQ(h.access.checkEntry("boss", false), Mode::Manager);
  EXPECT_EQ(h.access.checkEntry("boss    ", false), Mode::Manager);
  EXPECT_EQ(h.access.checkEntry("crew", false), Mode::User);
  EXPECT_EQ(h.access.checkEntry("", false), Mode::None);
  // Equal passwords: the manager comparison comes first.
  h.access.setPassword(PasswordKind::User, StoredPassword::fromEntry("boss", kFastWork));
  EXPECT_EQ(h.access.checkEntry("boss", false), Mode::Manager);
  // A stored password of 5 characters, with or without trailing blanks; 9 typed characters are cut.
  h.access.setPassword(PasswordKind::Manager, StoredPassword::fromEntry("abcde", kFastWork));
  // Five characters and three blanks pad to the same eight as "abcde".
  EXPECT_EQ(h.access.checkEntry("abcde   ", false), Mode::Manager);
  h.access.setPassword(PasswordKind::Manager, StoredPassword::fromEntry("abcdefgh", kFastWork));
  // The ninth character is cut, leaving "abcdefgh", which is what was stored.
  EXPECT_EQ(h.access.checkEntry("abcdefghi", false), Mode::Manager);
}

// With protection on but no password ever set, an empty answer passes start-up and gives Manager
// Mode, since a default stored password matches the empty entry.
TEST(AccessControl, NoPasswordsStoredAcceptsAnEmptyEntry) {
  Mode mode = Mode::None;
  test::FakePrompts prompts;
  AccessControl access(mode, prompts, kFastWork);
  access.setProtection(true);
  prompts.passwordAnswers = {QString()};
  EXPECT_TRUE(access.startUp());
  EXPECT_EQ(mode, Mode::Manager);
}

// The override is accepted only when checkEntry's second argument is true: start-up and the mode
// change from User both reach Manager with it, while the unlock prompt rejects it and the mode
// stays Locked.
TEST(AccessControl, OverridePassword) {
  Harness h;
  EXPECT_FALSE(h.access.hasOverride());  // none by default
  h.access.setOverride(StoredPassword::fromEntry("install", kFastWork));
  EXPECT_EQ(h.access.checkEntry("install", true), Mode::Manager);
  EXPECT_EQ(h.access.checkEntry("install", false), Mode::None);

  h.prompts.passwordAnswers = {"install"};
  EXPECT_TRUE(h.access.startUp());
  EXPECT_EQ(h.mode, Mode::Manager);
  h.access.changeMode();  // to User
  h.prompts.passwordAnswers = {"install"};
  // From User, typing the override at the mode-change prompt leads to Manager.
  h.access.changeMode();
  EXPECT_EQ(h.mode, Mode::Manager);
  h.access.controlLock();
  h.prompts.passwordAnswers = {"install"};
  h.access.controlLock();  // the unlock prompt takes no override
  EXPECT_EQ(h.mode, Mode::Locked);
}

// The current entry must match the stored password of the changed kind, and the two new entries
// must agree after padding or cutting to eight: "x" equals "x       ", and "abcdefgh1" equals
// "abcdefgh2" once both are cut to "abcdefgh". The harness is in User Mode, yet the manager
// password may be changed there given the manager's current password.
TEST(AccessControl, PasswordChangeDialogs) {
  const struct {
    PasswordKind kind;
    const char *current, *fresh, *confirm;
    bool accepted;
    const char* message;
  } table[] = {
      {PasswordKind::Manager, "boss", "newboss", "newboss", true, ""},
      {PasswordKind::Manager, "boss", "newboss", "newbos", false, "Both new passwords are not the same."},
      {PasswordKind::Manager, "crew", "newboss", "newboss", false,
       "The current password introduced is not valid"},
      {PasswordKind::User, "boss", "x", "x", false, "The current password introduced is not valid"},
      {PasswordKind::User, "crew", "x", "x       ", true, ""},
      {PasswordKind::User, "crew", "abcdefgh1", "abcdefgh2", true, ""},  // both cut to 8
  };
  for (const auto& row : table) {
    SCOPED_TRACE(std::string(row.current) + " -> " + row.fresh);
    Harness h(Mode::User);
    const auto out = h.access.submitPasswordChange(row.kind, row.current, row.fresh, row.confirm);
    EXPECT_EQ(out.accepted, row.accepted);
    EXPECT_EQ(out.message, row.message);
    const StoredPassword& p = h.access.password(row.kind);
    // A refused change leaves the old password, so the new one matches only when the change was
    // accepted.
    EXPECT_EQ(p.matches(row.fresh), row.accepted);
    // The store hook fires only on acceptance, naming the kind that changed.
    EXPECT_EQ(h.log, row.accepted
                         ? QStringList{row.kind == PasswordKind::Manager ? "store manager" : "store user"}
                         : QStringList{});
  }
  EXPECT_EQ(passwordChangeTexts(PasswordKind::Manager).title, "Manager Password Config");
  EXPECT_EQ(passwordChangeTexts(PasswordKind::User).title, "User Password Config");
  EXPECT_EQ(passwordChangeTexts(PasswordKind::User).confirmLabel, "Confirm new Password:");
}

// In Locked and before start-up a change is refused with an empty message, no prompt message is
// shown and "boss" stays the manager password.
TEST(AccessControl, ChangesRefusedSilentlyWhenLockedOrBeforeStartUp) {
  for (Mode m : {Mode::Locked, Mode::None}) {
    Harness h(m);
    EXPECT_FALSE(h.access.mayChangePassword());
    const auto out = h.access.submitPasswordChange(PasswordKind::Manager, "boss", "x", "x");
    EXPECT_FALSE(out.accepted);
    EXPECT_EQ(out.message, "");
    EXPECT_TRUE(h.access.password(PasswordKind::Manager).matches("boss"));
    EXPECT_TRUE(h.prompts.messages.isEmpty());
  }
}

// The first toggle turns protection on in Manager Mode; after the shared mode variable is set to
// User, a second toggle leaves it on.
TEST(AccessControl, PasswordEnabledFlipsInManagerModeOnly) {
  Harness h(Mode::Manager, false);
  h.access.togglePasswordEnabled();
  EXPECT_TRUE(h.access.protection());
  EXPECT_TRUE(h.access.passwordEnabledChecked());
  h.mode = Mode::User;
  h.access.togglePasswordEnabled();
  EXPECT_TRUE(h.access.protection());
}

// None has an empty mode text; User may operate but not adjust, and Locked may not operate.
TEST(AccessControl, ModeTexts) {
  EXPECT_EQ(AccessControl::modeText(Mode::Manager), "Manager Mode");
  EXPECT_EQ(AccessControl::modeText(Mode::Locked), "Locked Mode");
  EXPECT_EQ(AccessControl::modeText(Mode::User), "User Mode");
  EXPECT_EQ(AccessControl::modeText(Mode::None), "");
  EXPECT_TRUE(mayOperate(Mode::User));
  EXPECT_FALSE(mayAdjust(Mode::User));
  EXPECT_FALSE(mayOperate(Mode::Locked));
}

}  // namespace
}  // namespace corvane

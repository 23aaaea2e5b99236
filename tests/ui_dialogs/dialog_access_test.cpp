// The password prompts, the password change dialogs and the mode dialog.
#include "access/access_control.h"
#include "dialog_fixture.h"

namespace corvane::test {
namespace {

// Fixture for the access dialogs: the test body drives the core and the prompt answers come from
// handlers set up before the call that opens each dialog.
class AccessDialogs : public DialogFixture {
 protected:
  // Looked up through the core on each call, so each use sees the access control of the current
  // persistence.
  AccessControl& access() { return core->persistence().access(); }

  // Types `entry` into the prompt on screen and closes it with Enter, or Escape when nothing.
  static void answerPrompt(const std::optional<QString>& entry, const QString& title) {
    // Set up before the call that shows the prompt, as each test here does; the lambda captures
    // entry and title by value because it runs after answerPrompt has returned.
    onNextModal([entry, title](QWidget* w) {
      EXPECT_EQ(w->windowTitle(), title);
      EXPECT_EQ(labelText(w, QStringLiteral("Label_Password")), QStringLiteral("Enter Password:"));
      auto* field = child<QLineEdit>(w, QStringLiteral("Edit_Password"));
      ASSERT_NE(field, nullptr);
      // The prompt takes at most eight masked characters and opens empty with the field focused;
      // these are checked before any answer is typed.
      EXPECT_EQ(field->maxLength(), 8);
      EXPECT_EQ(field->echoMode(), QLineEdit::Password);
      EXPECT_TRUE(field->text().isEmpty());
      EXPECT_EQ(w->focusWidget(), field);
      // No entry stands for a cancelled prompt: Escape closes it without confirming.
      if (!entry) {
        QTest::keyClick(field, Qt::Key_Escape);
        return;
      }
      QTest::keyClicks(field, *entry);
      QTest::keyClick(field, Qt::Key_Return);
    });
  }
};

// Under protection, the start-up prompt grants Manager or User by password; a wrong password shows
// a message and ends the program, and a cancel ends it with no message.
TEST_F(AccessDialogs, StartUpPromptGrantsTheModeOrClosesTheProgram) {
  struct Case {
    const char* name;
    std::optional<QString> entry;
    OperatingMode mode;
    QString message;
  };
  const std::vector<Case> cases{
      {"manager password", QStringLiteral("boss"), OperatingMode::Manager, QString()},
      {"user password", QStringLiteral("crew"), OperatingMode::User, QString()},
      {"wrong password", QStringLiteral("guess"), OperatingMode::None,
       QStringLiteral("Incorrect password, the application will be closed.")},
      {"cancelled", std::nullopt, OperatingMode::None, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from no mode and no termination, since the previous case sets one or the
    // other.
    core->mode = OperatingMode::None;
    terminated = false;
    access().setProtection(true);
    setPassword(PasswordKind::Manager, QStringLiteral("boss"));
    setPassword(PasswordKind::User, QStringLiteral("crew"));
    QString message;
    // The start-up and mode prompts are titled with a trailing space; the unlock prompt in the
    // last test has none.
    answerPrompt(c.entry, QStringLiteral("Password "));
    if (!c.message.isEmpty()) {
      // The message box follows the prompt; it is expected once the prompt is answered.
      QTimer::singleShot(0, [&message] { answerMessage(&message); });
    }
    const bool started = core->persistence().startUp();
    // Start-up succeeds exactly when a mode was granted, and the program is terminated exactly
    // when none was.
    EXPECT_EQ(started, c.mode != OperatingMode::None);
    EXPECT_EQ(core->mode, c.mode);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(terminated, c.mode == OperatingMode::None);
  }
}

// Both change dialogs check the current password against their own kind only, so the manager
// password in the user dialog is refused.
TEST_F(AccessDialogs, PasswordChangeDialogsShowTheirTextsAndCheckTheEntries) {
  struct Case {
    const char* name;
    PasswordKind kind;
    QString current, fresh, confirm;
    bool accepted;
    QString message;
  };
  const std::vector<Case> cases{
      {"manager changed", PasswordKind::Manager, QStringLiteral("boss"), QStringLiteral("chief"),
       QStringLiteral("chief"), true, QString()},
      {"confirmation differs", PasswordKind::Manager, QStringLiteral("boss"), QStringLiteral("chief"),
       QStringLiteral("chef"), false, QStringLiteral("Both new passwords are not the same.")},
      {"user dialog with the manager password", PasswordKind::User, QStringLiteral("boss"),
       QStringLiteral("x"), QStringLiteral("x"), false,
       QStringLiteral("The current password introduced is not valid")},
      {"user changed", PasswordKind::User, QStringLiteral("crew"), QStringLiteral("band"),
       QStringLiteral("band"), true, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Passwords are reset on each case because the accepted cases replace them.
    core->mode = OperatingMode::Manager;
    setPassword(PasswordKind::Manager, QStringLiteral("boss"));
    setPassword(PasswordKind::User, QStringLiteral("crew"));
    QString message;
    onNextModal([&](QWidget* w) {
      EXPECT_EQ(w->windowTitle(), c.kind == PasswordKind::Manager ? QStringLiteral("Manager Password Config")
                                                                  : QStringLiteral("User Password Config"));
      EXPECT_EQ(labelText(w, QStringLiteral("Label_Current")), QStringLiteral("Current Password:"));
      EXPECT_EQ(labelText(w, QStringLiteral("Label_New")), QStringLiteral("New Password:"));
      EXPECT_EQ(labelText(w, QStringLiteral("Label_Confirm")), QStringLiteral("Confirm new Password:"));
      auto* current = child<QLineEdit>(w, QStringLiteral("Edit_Current"));
      auto* fresh = child<QLineEdit>(w, QStringLiteral("Edit_New"));
      auto* confirm = child<QLineEdit>(w, QStringLiteral("Edit_Confirm"));
      EXPECT_EQ(w->focusWidget(), current);
      // Enter in the first two fields moves on; in the confirmation it acts as "OK".
      QTest::keyClicks(current, c.current);
      QTest::keyClick(current, Qt::Key_Return);
      EXPECT_EQ(w->focusWidget(), fresh);
      QTest::keyClicks(fresh, c.fresh);
      QTest::keyClick(fresh, Qt::Key_Return);
      EXPECT_EQ(w->focusWidget(), confirm);
      QTest::keyClicks(confirm, c.confirm);
      // The refusal message opens while Return is handled, so its handler must be in place before
      // the key is sent.
      if (!c.accepted) answerMessage(&message);
      QTest::keyClick(confirm, Qt::Key_Return);
      if (!c.accepted) {
        EXPECT_TRUE(w->isVisible()) << "a refused change keeps the dialog open";
        // Cancel closes the refused dialog, so openPasswordConfig returns false.
        click(w, QStringLiteral("Button_Cancel"));
      }
    });
    EXPECT_EQ(dialogs->openPasswordConfig(c.kind), c.accepted);
    EXPECT_EQ(message, c.message);
    // The new password is stored only when the change was accepted.
    EXPECT_EQ(access().password(c.kind).matches(padPassword(c.fresh)), c.accepted);
  }
}

// In Locked Mode the change is refused without opening any dialog.
TEST_F(AccessDialogs, PasswordChangeIsRefusedSilentlyInLockedMode) {
  core->mode = OperatingMode::Locked;
  EXPECT_FALSE(dialogs->openPasswordConfig(PasswordKind::Manager));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Manager to User needs no password and shows only a message; User back to Manager asks for the
// manager password first, then shows its message.
TEST_F(AccessDialogs, ModeDialogSwitchesBetweenManagerAndUser) {
  access().setProtection(true);
  setPassword(PasswordKind::Manager, QStringLiteral("boss"));
  setPassword(PasswordKind::User, QStringLiteral("crew"));
  core->mode = OperatingMode::Manager;

  QString message;
  // The message is the only modal of this switch, so its handler is set directly rather than
  // deferred.
  answerMessage(&message);
  dialogs->openModeChange();
  EXPECT_EQ(core->mode, OperatingMode::User);
  EXPECT_EQ(message, QStringLiteral("User Mode Selected"));
  EXPECT_EQ(core->persistence().scenes().statusBar().modeText, QStringLiteral("User Mode"));

  answerPrompt(QStringLiteral("boss"), QStringLiteral("Password "));
  QTimer::singleShot(0, [&message] { answerMessage(&message); });
  dialogs->openModeChange();
  EXPECT_EQ(core->mode, OperatingMode::Manager);
  EXPECT_EQ(message, QStringLiteral("Manager Mode Selected"));
  EXPECT_EQ(core->persistence().scenes().statusBar().modeText, QStringLiteral("Manager Mode"));
}

// controlLock toggles: the first call engages the lock, and each later call asks for the password
// to release it.
TEST_F(AccessDialogs, UnlockPromptWithAWrongPasswordStaysLocked) {
  access().setProtection(true);
  setPassword(PasswordKind::Manager, QStringLiteral("boss"));
  core->mode = OperatingMode::Manager;
  access().controlLock();
  ASSERT_TRUE(access().lockEngaged());

  QString message;
  answerPrompt(QStringLiteral("guess"), QStringLiteral("Password"));
  // The wrong-password message follows the prompt, so its handler is deferred to after the prompt
  // is answered.
  QTimer::singleShot(0, [&message] { answerMessage(&message); });
  access().controlLock();
  EXPECT_EQ(core->mode, OperatingMode::Locked);
  EXPECT_EQ(message, QStringLiteral("Incorrect password, the application will be continue in Locked Mode."));

  answerPrompt(QStringLiteral("boss"), QStringLiteral("Password"));
  access().controlLock();
  // The right password restores Manager, the mode held before the lock.
  EXPECT_EQ(core->mode, OperatingMode::Manager);
  EXPECT_FALSE(access().lockEngaged());
}

}  // namespace
}  // namespace corvane::test

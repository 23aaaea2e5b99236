// The scanning dialog, the subnet warning, the scan's "Confirm" question and the fixed messages.
#include "dialog_fixture.h"
#include "link/subnet_warning.h"
#include "ui/dialogs/scanning_dialog.h"
#include "ui/dialogs/subnet_warning_dialog.h"

#include <QProgressBar>
#include <QTextBlock>
#include <QTextEdit>

namespace corvane::test {
namespace {

// Fixture that passes every look-board change kind to the dialog registry's lookChanged, which is
// the path these tests rely on for dialogs to follow the core's state.
class LinkDialogs : public DialogFixture {
 protected:
  LinkDialogs() {
    core->looks().setListener([this](LookBoard::Kind k, int) { dialogs->lookChanged(k); });
  }
  // The listener captures this and calls dialogs. The derived destructor runs before the fixture's
  // members are destroyed, so clearing the listener first stops a late look change during teardown
  // from reaching a destroyed registry.
  ~LinkDialogs() override { core->looks().setListener({}); }
};

TEST_F(LinkDialogs, ScanningDialogFollowsTheScanUntilItGivesUp) {
  ScanningForm& form = dialogs->scanning();
  EXPECT_FALSE(form.isVisible());
  ASSERT_TRUE(core->scan().startScan());
  ASSERT_TRUE(form.isVisible());
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Scanning"));
  EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_EQ(labelText(&form, QStringLiteral("Label_Scanning")),
            QStringLiteral("Scanning Amps on the Network ..."));
  EXPECT_EQ(labelText(&form, QStringLiteral("Label_Count")), QStringLiteral("(0 Amps)"));
  EXPECT_EQ(child<QProgressBar>(&form, QStringLiteral("Progress_Scanning"))->value(), 0);

  QString message;
  // The answer is queued before the clock advances because the message box opens modally from
  // inside advance. Only a timer run by the box's own exec loop can close it.
  answerMessage(&message);
  // Five steps of 1500 ms give 7500 ms of virtual time in which no amp answers on the fake link,
  // so the scan gives up, shows the message and hides the form.
  clock.advance(5 * 1500);
  EXPECT_EQ(message, QStringLiteral("There is no AMP's at Local Network"));
  EXPECT_FALSE(form.isVisible());
}

TEST_F(LinkDialogs, ScanOverShownBlocksAsksToConfirm) {
  struct Case {
    const char* name;
    std::function<void(QMessageBox*)> answer;
    bool started;
  };
  const std::vector<Case> cases{
      {"Yes", [](QMessageBox* b) { click(b, QStringLiteral("Button_Yes")); }, true},
      {"Enter is Cancel", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); }, false},
      {"Cancel", [](QMessageBox* b) { click(b, QStringLiteral("Button_Cancel")); }, false},
      {"Escape is Cancel", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A visible block 1 gives the scene data that the question warns about. It is set again in
    // each round.
    core->looks().updateAmp(1, [](AmpBlockLook& l) { l.visible = true; });
    // Queued before startScan, since the question runs modally inside that call and startScan
    // returns only once the box is answered.
    onNextModal([&c](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->windowTitle(), QStringLiteral("Confirm"));
      EXPECT_EQ(box->text(),
                QStringLiteral("The current scene data will be lost.\nDo you want to continue?"));
      ASSERT_NE(box->defaultButton(), nullptr);
      // Cancel is the default button, which is why the Enter case expects no scan.
      EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Cancel"));
      c.answer(box);
    });
    EXPECT_EQ(core->scan().startScan(), c.started);
    EXPECT_EQ(dialogs->scanning().isVisible(), c.started);
    if (c.started) {
      QString message;
      // The give-up message of the started scan is answered too, so the watchdog does not fail the
      // test.
      answerMessage(&message);
      clock.advance(5 * 1500);  // gives up, so that the next case may scan again
    }
  }
}

TEST_F(LinkDialogs, SubnetWarningShowsTheSettingsToUse) {
  const SubnetWarningLook look =
      subnetWarning(QStringLiteral("192.168.0.10"), QStringLiteral("255.255.255.0"));
  SubnetWarningForm form(look, &window);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Corvane Communication ERROR"));
  auto* heading = child<QLabel>(&form, QStringLiteral("Label_Heading"));
  EXPECT_EQ(heading->text(), QStringLiteral("IP address out of range:"));
  EXPECT_TRUE(heading->font().bold());
  EXPECT_FALSE(child<QLabel>(&form, QStringLiteral("Image_Info"))->pixmap().isNull());
  auto* text = child<QTextEdit>(&form, QStringLiteral("Memo_Settings"));
  EXPECT_TRUE(text->isReadOnly());
  // Each plain-text line must match the look's line text. Each non-empty block's first fragment
  // must be bold exactly where the look marks the line bold; empty blocks have no fragment to
  // carry a weight.
  const QStringList lines = text->toPlainText().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), look.lines.size());
  for (qsizetype i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines.at(i), look.lines.at(i).text);
    const QTextBlock block = text->document()->findBlockByNumber(int(i));
    if (!block.text().isEmpty()) {
      EXPECT_EQ(block.begin().fragment().charFormat().fontWeight() >= QFont::Bold, look.lines.at(i).bold);
    }
  }
  EXPECT_EQ(lines.at(1), QStringLiteral("IP Address:    192.168.0.10"));
  EXPECT_EQ(lines.at(5), QStringLiteral("IP Address:    192.168.0.1"));
  // Enter accepts, so the form's OK button answers Enter.
  onNextModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); });
  EXPECT_EQ(form.exec(), QDialog::Accepted);
}

TEST_F(LinkDialogs, TheIdentificationOpensTheSubnetWarningThroughItsHook) {
  ASSERT_TRUE(bool(core->scanHooks().showSubnetWarning));
  QString title;
  onNextModal([&title](QWidget* w) {
    title = w->windowTitle();
    click(w, QStringLiteral("Button_OK"));
  });
  // The hook blocks in the dialog's exec until the queued click on OK closes it.
  core->scanHooks().showSubnetWarning(subnetWarning(QStringLiteral("10.0.0.1"), QStringLiteral("255.0.0.0")));
  EXPECT_EQ(title, QStringLiteral("Corvane Communication ERROR"));
}

TEST_F(LinkDialogs, FixedMessagesCarryTheProgramNameAndAnOkButton) {
  QString title;
  QString button;
  onNextModal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    button = box->button(QMessageBox::Ok)->text();
    QTest::keyClick(box, Qt::Key_Return);
  });
  prompts.showMessage(QStringLiteral("The file does not exist"));
  EXPECT_EQ(title, QStringLiteral("Corvane"));
  EXPECT_EQ(button, QStringLiteral("OK"));
}

}  // namespace
}  // namespace corvane::test

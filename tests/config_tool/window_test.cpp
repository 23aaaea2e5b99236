// The real window offscreen: the table after a scan, the address dialog typed with the
// keyboard, "Apply" with "Yes", and the dialog's key rules on the widgets.
#include "config_tool/ui/tool_window.h"
#include "tool_fakes.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace corvane::config::test {
namespace {

namespace fr = corvane::frames;

// Runs `step` on the next modal dialog once it is shown.
void whenModal(const char* name, std::function<void(QDialog*)> step) {
  // The step runs from the event loop on its next turn. The action that opens the dialog runs the
  // dialog's own modal loop, so the step fires inside that loop while the dialog is the active
  // modal widget. Call this before the click that opens the dialog, because that click returns
  // only once the dialog has closed.
  QTimer::singleShot(0, [name, step = std::move(step)] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->objectName(), QString::fromLatin1(name));
    step(d);
  });
}

// With CORVANE_SHOT_DIR set, saves what `w` shows, to look at the layout.
void shot(QWidget* w, const QString& name) {
  const QByteArray dir = qgetenv("CORVANE_SHOT_DIR");
  if (dir.isEmpty()) return;
  const QString scale = QString::fromLatin1(qgetenv("QT_SCALE_FACTOR"));
  w->grab().save(QDir(QString::fromLocal8Bit(dir))
                     .filePath(name + QLatin1Char('@') + (scale.isEmpty() ? QStringLiteral("1") : scale) +
                               QStringLiteral(".png")));
}

// Keys go to whatever widget holds focus at that moment, so they follow the focus moves the dialog
// makes itself, such as from one octet field to the next.
void type(QDialog* d, const QString& keys) { QTest::keyClicks(d->focusWidget(), keys); }
void key(QDialog* d, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
  QTest::keyClick(d->focusWidget(), k, m);
}

class ToolWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fleet.amps.push_back({QStringLiteral("192.168.0.20"), QStringLiteral("00:50:C2:00:00:20"),
                          serialField("0042", 10), "STAGE-L "});
    fleet.amps.push_back({QStringLiteral("192.168.0.30"), QStringLiteral("00:50:C2:00:00:30"),
                          serialField("0043", 5), "STAGE-R "});
    FakeAmp away{QStringLiteral("10.1.1.9"), QStringLiteral("00:50:C2:00:00:99"), serialField("0001", 1)};
    away.answersSerial = false;
    fleet.amps.push_back(away);
    FakeAmp broken{QStringLiteral("192.168.0.44"), QStringLiteral("00:50:C2:00:00:44"),
                   serialField("0044", 2)};
    broken.answersSerial = false;
    fleet.amps.push_back(broken);
    // The window is shown and exposed before any test, so mouse clicks reach real, laid-out
    // widgets. A failed wait ends the test here.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  void scan() {
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("Scan")), Qt::LeftButton);
    // Virtual time only: answers from the fleet arrive on the clock's delivery timer, so nothing
    // happens until the clock moves. The scan then gets up to 300 steps of 100 ms.
    clock.advance(1500);
    shot(window.findChild<QDialog*>(QStringLiteral("Scanning")), QStringLiteral("scanning"));
    for (int i = 0; i < 300 && !tool.tableDrawn(); ++i) clock.advance(100);
    ASSERT_TRUE(tool.tableDrawn());
  }
  QTableWidget* table() { return window.findChild<QTableWidget*>(QStringLiteral("Table")); }
  void clickCell(int row, int column) {
    QTableWidget* t = table();
    // Clicks on table items are delivered to the viewport, at the centre of the cell's visual
    // rectangle.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier,
                      t->visualItemRect(t->item(row, column)).center());
  }

  // Members are built in declaration order. The fleet and the tool keep references to the link and
  // the clock, and the window keeps references to the tool and the prompts, so each must follow
  // what it refers to.
  FakeUdpLink link;
  VirtualClock clock;
  FakeFleet fleet{link, clock};
  WidgetPrompts prompts;
  ConfigTool tool{link, clock, prompts, ToolOptions{testWorkstation(), false}};
  ToolWindow window{tool, prompts};
};

TEST_F(ToolWindowTest, TableShowsRowsWithTheirColours) {
  scan();
  QTableWidget* t = table();
  ASSERT_EQ(t->rowCount(), 4);
  EXPECT_EQ(t->horizontalHeaderItem(5)->text(), QStringLiteral("New IP Adress"));
  EXPECT_EQ(t->item(0, ToolWindow::ColId)->text(), QStringLiteral("STAGE-L "));
  EXPECT_EQ(t->item(0, ToolWindow::ColModel)->text(), QStringLiteral("V3604"));
  EXPECT_EQ(t->item(0, ToolWindow::ColSerial)->text(), QStringLiteral("34V0042"));
  EXPECT_EQ(t->item(0, ToolWindow::ColAddress)->toolTip(), QStringLiteral("Click to edit IP Address"));
  // Row 2 answers no serial, like row 3, yet shows "Out of Range" rather than "Error!": being
  // outside the network decides first.
  EXPECT_EQ(t->item(2, ToolWindow::ColNewAddress)->text(), QStringLiteral("Out of Range"));
  EXPECT_EQ(t->item(2, ToolWindow::ColNewAddress)->background().color(), QColor(255, 255, 0));
  EXPECT_EQ(t->item(3, ToolWindow::ColNewAddress)->text(), QStringLiteral("Error!"));
  EXPECT_EQ(t->item(3, ToolWindow::ColMac)->background().color(), QColor(255, 64, 64));
  shot(&window, QStringLiteral("window"));
}

TEST_F(ToolWindowTest, TypeAnAddressThenApplyAndConfirm) {
  scan();
  // Cleared so that the count below holds only what "Apply" sends.
  link.sent.clear();
  whenModal("ChangeIpAddress", [](QDialog* d) {
    // Focus in the first field with its number selected: typing replaces it.
    type(d, QStringLiteral("192"));
    key(d, Qt::Key_Return);
    type(d, QStringLiteral("168"));
    key(d, Qt::Key_Right);
    type(d, QStringLiteral("0"));
    key(d, Qt::Key_Period, Qt::KeypadModifier);
    type(d, QStringLiteral("21"));
    shot(d, QStringLiteral("address"));
    key(d, Qt::Key_Return);
    // Return in the last field moves focus to "OK" and does not accept the dialog.
    ASSERT_EQ(d->focusWidget()->objectName(), QStringLiteral("OK"));
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("OK")), Qt::LeftButton);
  });
  clickCell(0, ToolWindow::ColAddress);
  EXPECT_EQ(table()->item(0, ToolWindow::ColNewAddress)->text(), QStringLiteral("192.168.0.21"));
  EXPECT_EQ(window.focusWidget(), window.findChild<QPushButton*>(QStringLiteral("Apply")));

  // Enter answers the question with "Cancel": nothing is sent, the change stays pending.
  whenModal("Confirm", [](QDialog* d) {
    // "Cancel" is the default button, so Return rejects the question.
    ASSERT_TRUE(d->findChild<QPushButton*>(QStringLiteral("Cancel"))->isDefault());
    QTest::keyClick(d, Qt::Key_Return);
  });
  QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("Apply")), Qt::LeftButton);
  EXPECT_TRUE(link.sent.empty());
  EXPECT_TRUE(tool.anyChanged());

  whenModal("Confirm", [](QDialog* d) {
    EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("ConfirmLine1"))->text(),
              QStringLiteral("Are you sure you want to change"));
    shot(d, QStringLiteral("confirm"));
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("Yes")), Qt::LeftButton);
  });
  QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("Apply")), Qt::LeftButton);
  // The assignment names the amplifier's MAC and its new address. The fake fleet moves that
  // amplifier when the later "E" datagram arrives.
  ASSERT_EQ(link.sent.size(), 12U);
  EXPECT_EQ(link.sent.at(1).data, "A 00:50:C2:00:00:20//192.168.0.21");
  EXPECT_TRUE(window.findChild<QDialog*>(QStringLiteral("Updating"))->isVisible());
  // The "Updating" dialog is still up after 1000 ms and gone after 2000 ms of virtual time.
  clock.advance(1000);
  shot(window.findChild<QDialog*>(QStringLiteral("Updating")), QStringLiteral("updating"));
  clock.advance(1000);
  EXPECT_FALSE(window.findChild<QDialog*>(QStringLiteral("Updating"))->isVisible());
  // Nothing pending after "Apply": "Exit" closes without a question.
  QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("Exit")), Qt::LeftButton);
  EXPECT_FALSE(window.isVisible());
}

TEST_F(ToolWindowTest, DialogKeyRules) {
  scan();
  whenModal("ChangeIpAddress", [](QDialog* d) {
    auto* ok = d->findChild<QPushButton*>(QStringLiteral("OK"));
    auto field = [d](int n) { return d->findChild<QLineEdit*>(QStringLiteral("Octet_%1").arg(n)); };
    // A keypad digit on a full field moves on; the left arrow moves back.
    key(d, Qt::Key_End);
    key(d, Qt::Key_5, Qt::KeypadModifier);
    EXPECT_EQ(d->focusWidget(), field(2));
    EXPECT_EQ(field(1)->text(), QStringLiteral("192"));
    key(d, Qt::Key_Left);
    EXPECT_EQ(d->focusWidget(), field(1));
    // Only whole numbers up to 255; an empty field cannot be confirmed.
    field(1)->selectAll();
    type(d, QStringLiteral("3x9"));
    // The letter is dropped. A further "9" would make 399, above 255, so it is refused and the
    // text stays 39.
    EXPECT_EQ(field(1)->text(), QStringLiteral("39"));
    type(d, QStringLiteral("9"));
    EXPECT_EQ(field(1)->text(), QStringLiteral("39"));
    field(1)->clear();
    EXPECT_FALSE(ok->isEnabled());
    type(d, QStringLiteral("10"));
    EXPECT_TRUE(ok->isEnabled());
    // Enter in a field never confirms the dialog.
    field(4)->setFocus();
    field(4)->selectAll();
    type(d, QStringLiteral("7"));
    key(d, Qt::Key_Return);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->focusWidget(), ok);
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("Cancel")), Qt::LeftButton);
  });
  clickCell(1, ToolWindow::ColAddress);
  // "Cancel" leaves the row without a pending address.
  EXPECT_FALSE(tool.anyChanged());
}

// Enter (either key) moves from the last field to "OK", and Enter on the focused "OK" confirms,
// as a click would.
TEST_F(ToolWindowTest, EnterOnTheFocusedOkConfirms) {
  scan();
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* typed;
  } cases[] = {{Qt::Key_Return, Qt::NoModifier, "21"}, {Qt::Key_Enter, Qt::KeypadModifier, "22"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // The step runs inside clickCell's modal loop, so the flag is set before clickCell returns and
    // is read below.
    bool confirmedByEnter = false;
    whenModal("ChangeIpAddress", [&](QDialog* d) {
      d->findChild<QLineEdit*>(QStringLiteral("Octet_4"))->setFocus();
      d->findChild<QLineEdit*>(QStringLiteral("Octet_4"))->selectAll();
      type(d, QString::fromLatin1(c.typed));
      key(d, c.key, c.modifiers);
      ASSERT_EQ(d->focusWidget()->objectName(), QStringLiteral("OK"));
      key(d, c.key, c.modifiers);
      confirmedByEnter = !d->isVisible();
      if (d->isVisible()) d->reject();  // the fault: leave the dialog for the next case
    });
    clickCell(0, ToolWindow::ColAddress);
    EXPECT_TRUE(confirmedByEnter);
    EXPECT_EQ(table()->item(0, ToolWindow::ColNewAddress)->text(), QStringLiteral("192.168.0.") + c.typed);
  }
}

}  // namespace
}  // namespace corvane::config::test

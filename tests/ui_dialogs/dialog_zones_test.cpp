// The zone dialogs: "Group names", "Create New Zone", the delete-amplifier confirmation, and
// the impedance-threshold dialog.
#include "control/load_supervision.h"
#include "control/zone_control.h"
#include "dialog_fixture.h"
#include "link/frames/frames.h"

#include <QLineEdit>
#include <QSpinBox>

namespace corvane::test {
namespace {

using ZoneDialogs = DialogFixture;

// Zone 4 gets a custom name; the other 17 edits must show their default "Group n".
TEST_F(ZoneDialogs, GroupNamesShowsEighteenRowsWithTheCurrentNames) {
  core->registry().zone(4).zoneName = QStringLiteral("Stage");
  onNextModal([](QWidget* w) {
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Group names"));
    EXPECT_EQ(labelText(w, QStringLiteral("Label_Assign")), QStringLiteral("Assign name to groups:"));
    EXPECT_EQ(labelText(w, QStringLiteral("Label_Name_1")), QStringLiteral("Name"));
    EXPECT_EQ(labelText(w, QStringLiteral("Label_Name_2")), QStringLiteral("Name"));
    for (int z = 1; z <= 18; ++z) {
      EXPECT_EQ(labelText(w, QStringLiteral("Label_Group_%1").arg(z)), QStringLiteral("Group %1:").arg(z));
      auto* edit = child<QLineEdit>(w, QStringLiteral("Edit_Group_%1").arg(z));
      ASSERT_NE(edit, nullptr);
      EXPECT_EQ(edit->maxLength(), 8);
      EXPECT_EQ(edit->text(), z == 4 ? QStringLiteral("Stage") : QStringLiteral("Group %1").arg(z));
    }
    // Tab runs down the first column, then the second.
    for (int z = 1; z < 18; ++z) {
      EXPECT_EQ(nextTabStop(child<QWidget>(w, QStringLiteral("Edit_Group_%1").arg(z))),
                child<QWidget>(w, QStringLiteral("Edit_Group_%1").arg(z + 1)));
    }
    // Focus starts on the first edit when the dialog opens.
    EXPECT_EQ(w->focusWidget(), child<QWidget>(w, QStringLiteral("Edit_Group_1")));
    click(w, QStringLiteral("Button_Cancel"));
  });
  // Cancel makes openGroupNames return false.
  EXPECT_FALSE(dialogs->openGroupNames());
}

// One way to close a dialog and whether that way should count as accepted. closeCases supplies the
// four used for the group-name dialog.
struct CloseCase {
  const char* name;
  std::function<void(QWidget*)> close;
  bool accepted;
};

// Built once in a function-local static and handed out by reference, so each caller sees the same
// four cases in the same order.
const std::vector<CloseCase>& closeCases() {
  static const std::vector<CloseCase> cases{
      {"OK", [](QWidget* w) { click(w, QStringLiteral("Button_OK")); }, true},
      {"Enter",
       [](QWidget* w) {
         // Enter goes to the focused widget, the edit just typed into, so the dialog accepts
         // through its default button as a user's Enter would.
         QTest::keyClick(w->focusWidget(), Qt::Key_Return);
         Q_UNUSED(w);
       },
       true},
      {"Cancel", [](QWidget* w) { click(w, QStringLiteral("Button_Cancel")); }, false},
      {"Escape", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }, false},
  };
  return cases;
}

TEST_F(ZoneDialogs, RenamingGroup18ReachesTheZoneNamesOnlyOnOk) {
  for (const CloseCase& c : closeCases()) {
    SCOPED_TRACE(c.name);
    // Reset each round, because an accepted earlier case would otherwise leave the new name in
    // place.
    core->registry().zone(18).zoneName = QStringLiteral("Group 18");
    onNextModal([&c](QWidget* w) {
      auto* edit = child<QLineEdit>(w, QStringLiteral("Edit_Group_18"));
      edit->setFocus();
      edit->selectAll();
      QTest::keyClicks(edit, QStringLiteral("Balcony Left"));  // 12 typed, 8 kept
      c.close(w);
    });
    EXPECT_EQ(dialogs->openGroupNames(), c.accepted);
    // Only OK and Enter store the text, cut to eight characters with its trailing space: "Balcony
    // ".
    EXPECT_EQ(core->registry().zone(18).zoneName,
              c.accepted ? QStringLiteral("Balcony ") : QStringLiteral("Group 18"));
    // The neighbouring zone keeps its default name.
    EXPECT_EQ(core->registry().zone(17).zoneName, QStringLiteral("Group 17"));
  }
}

TEST_F(ZoneDialogs, CreateNewZoneNamesTheNextZoneOrShowsTheRefusal) {
  struct Case {
    const char* name;
    int zonesInUse;
    bool ok;
    int expectedZone;
    QString message;
  };
  // With 17 zones in use the next free number is 18. Cancelling returns 0 and changes nothing.
  const std::vector<Case> cases{
      {"free number", 17, true, 18, QString()},
      {"cancelled", 17, false, 0, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core->registry().zoneCount = c.zonesInUse;
    core->registry().zone(18).zoneName = QStringLiteral("Group 18");
    QString message;
    onNextModal([&](QWidget* w) {
      EXPECT_EQ(w->windowTitle(), QStringLiteral("Create New Zone"));
      EXPECT_EQ(labelText(w, QStringLiteral("Label_New_Zone")), QStringLiteral("New Zone Name: "));
      auto* edit = child<QLineEdit>(w, QStringLiteral("Edit_New_Zone"));
      EXPECT_EQ(edit->maxLength(), 15);
      EXPECT_EQ(w->focusWidget(), edit);
      // 21 characters typed into an edit limited to 15 leave "Monitors upstag", the name zone 18
      // gets on OK.
      QTest::keyClicks(edit, QStringLiteral("Monitors upstage left"));
      // A message answer is queued only for a case that expects one. Neither case here does, so
      // the message stays empty.
      if (!c.message.isEmpty()) answerMessage(&message);
      QTest::keyClick(edit, c.ok ? Qt::Key_Return : Qt::Key_Escape);
    });
    EXPECT_EQ(dialogs->openCreateZone(), c.expectedZone);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(core->registry().zone(18).zoneName,
              c.expectedZone == 18 ? QStringLiteral("Monitors upstag") : QStringLiteral("Group 18"));
    // zoneCount grows to 18 only when the zone is created.
    EXPECT_EQ(core->registry().zoneCount, c.expectedZone == 18 ? 18 : c.zonesInUse);
  }

  // All 18 in use: the refusal comes before any name is asked.
  core->registry().zoneCount = 18;
  QString shown;
  // The refusal is the first modal, so this callback handles it directly as a message box.
  onNextModal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr) << "expected the refusal, got " << w->windowTitle().toStdString();
    shown = box->text();
    box->accept();
  });
  EXPECT_EQ(dialogs->openCreateZone(), 0);
  EXPECT_EQ(shown, NewZoneDialog::kAllInUse);
  EXPECT_EQ(core->registry().zoneCount, 18);
}

TEST_F(ZoneDialogs, DeleteAmpAsksAndDisconnectsOnlyOnOk) {
  // The frame the link should carry to the deleted amp.
  const QByteArray disconnect = frames::buildCommand(frames::Command::Disconnect);
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    // Amps are placed anew and amp 2 is undeleted each round, so the OK round starts from the same
    // three amps as the Cancel round.
    placeAmps({QStringLiteral("10.77.0.11"), QStringLiteral("10.77.0.12"), QStringLiteral("10.77.0.13")});
    core->registry().amp(2).control.deleted = false;
    core->registry().selectedAmp = 2;
    link.clearRecords();
    onNextModal([ok](QWidget* w) {
      EXPECT_EQ(w->windowTitle(), DeleteAmpDialog::kTitle);
      EXPECT_EQ(labelText(w, QStringLiteral("Label_Warning")), QStringLiteral("\u00A1\u00A1WARNIG!!"));
      EXPECT_TRUE(child<QLabel>(w, QStringLiteral("Label_Warning"))->font().bold());
      EXPECT_EQ(labelText(w, QStringLiteral("Label_Deleted")),
                QStringLiteral("The selected amp will be deleted"));
      // "OK" deletes: Enter gives "Cancel".
      EXPECT_TRUE(child<QPushButton>(w, QStringLiteral("Button_Cancel"))->isDefault());
      EXPECT_FALSE(child<QPushButton>(w, QStringLiteral("Button_OK"))->isDefault());
      click(w, ok ? QStringLiteral("Button_OK") : QStringLiteral("Button_Cancel"));
    });
    dialogs->openDeleteAmp();
    // OK sends the disconnect frame four times to the selected amp and drops the displayed count
    // from 3 to 2. Cancel sends nothing and keeps 3.
    EXPECT_EQ(link.countSent(QStringLiteral("10.77.0.12"), disconnect), ok ? 4 : 0);
    EXPECT_EQ(core->registry().displayCount, ok ? 2 : 3);
  }
}

TEST_F(ZoneDialogs, DeleteAmpWithoutSelectionShowsTheMessage) {
  placeAmps({QStringLiteral("10.77.0.11")});
  // 0 selects no amp, so only the message appears and nothing is sent.
  core->registry().selectedAmp = 0;
  QString message;
  answerMessage(&message);
  dialogs->openDeleteAmp();
  EXPECT_EQ(message, QStringLiteral(" You must select one amplifier"));
  EXPECT_TRUE(link.sent.empty());
}

TEST_F(ZoneDialogs, ThresholdsDialogSetsThroughTheCoreRule) {
  struct Case {
    const char* name;
    int maxA, minA;
    bool ok;
    float expectMaxA, expectMinA;
  };
  // Values are typed into the A spins starting from 12 and 2. An upper value of 3 below a lower of
  // 4 is stored as 5, one above the lower. A lower value raised above the old upper is kept as
  // entered. Cancel leaves 12 and 2.
  const std::vector<Case> cases{
      {"both changed", 16, 4, true, 16, 4},
      {"upper below lower is pushed above it", 3, 4, true, 5, 4},
      {"lower raised above the old upper", 18, 17, true, 18, 17},
      {"cancelled", 16, 4, false, 12, 2},
  };
  placeAmps({QStringLiteral("10.77.0.11")});
  core->mode = OperatingMode::Manager;  // thresholds are edited only where the mode allows it
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ControlState& s = core->registry().amp(1).control;
    // Reset each round so every case starts from 12 and 2, the values the spins must show.
    s.a.thresholdMax = 12;
    s.a.thresholdMin = 2;
    onNextModal([&c](QWidget* w) {
      EXPECT_EQ(w->windowTitle(), QStringLiteral("Impedance Thresholds"));
      auto* maxA = child<QSpinBox>(w, QStringLiteral("Spin_Max_A"));
      auto* minA = child<QSpinBox>(w, QStringLiteral("Spin_Min_A"));
      EXPECT_EQ(maxA->value(), 12);
      EXPECT_EQ(minA->value(), 2);
      EXPECT_EQ(maxA->minimum(), 1);
      EXPECT_EQ(maxA->maximum(), 20);
      EXPECT_FALSE(child<QWidget>(w, QStringLiteral("Spin_Max_B"))->isHidden());
      // Tab runs down channel A, then channel B.
      EXPECT_EQ(nextTabStop(maxA), minA);
      EXPECT_EQ(nextTabStop(minA), child<QWidget>(w, QStringLiteral("Spin_Max_B")));
      maxA->setValue(c.maxA);
      minA->setValue(c.minA);
      click(w, c.ok ? QStringLiteral("Button_OK") : QStringLiteral("Button_Cancel"));
    });
    // openThresholds returns whether OK closed the dialog.
    EXPECT_EQ(dialogs->openThresholds(1), c.ok);
    EXPECT_EQ(s.a.thresholdMax, c.expectMaxA);
    EXPECT_EQ(s.a.thresholdMin, c.expectMinA);
  }
}

TEST_F(ZoneDialogs, ThresholdsOfABridgedAmpShowOnlyColumnA) {
  placeAmps({QStringLiteral("10.77.0.11")});
  // A bridged amp hides the B spins and their label.
  core->registry().amp(1).control.bridged = true;
  onNextModal([](QWidget* w) {
    EXPECT_TRUE(child<QWidget>(w, QStringLiteral("Spin_Max_B"))->isHidden());
    EXPECT_TRUE(child<QWidget>(w, QStringLiteral("Spin_Min_B"))->isHidden());
    EXPECT_TRUE(child<QWidget>(w, QStringLiteral("Label_B"))->isHidden());
    click(w, QStringLiteral("Button_Cancel"));
  });
  dialogs->openThresholds(1);
}

TEST_F(ZoneDialogs, ThresholdsWithoutAmplifierShowsTheMessage) {
  QString message;
  answerMessage(&message);
  // Amp 0 means no amplifier: the message is shown and openThresholds returns false.
  EXPECT_FALSE(dialogs->openThresholds(0));
  EXPECT_EQ(message, QStringLiteral(" You must select one amplifier"));
}

}  // namespace
}  // namespace corvane::test

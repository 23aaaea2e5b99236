// The scene dialogs: "Save Presets", "Start-up Option" and the save and load file dialogs.
#include "dialog_fixture.h"
#include "persist/scenes.h"
#include "ui/dialogs/scene_file_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QRadioButton>

namespace corvane::test {
namespace {

// Every test starts with two amps placed at fixed addresses, so there are amp settings to save and
// an amp count to check afterwards.
class SceneDialogs : public DialogFixture {
 protected:
  SceneDialogs() { placeAmps({QStringLiteral("10.77.0.11"), QStringLiteral("10.77.0.12")}); }
  QString programFolder() const { return core->programFolder(); }
};

TEST_F(SceneDialogs, SavePresetsShowsItsTextsWithNothingChosen) {
  onNextModal([](QWidget* w) {
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Save Presets"));
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(labelText(w, QStringLiteral("Label_Select")),
              QStringLiteral("Select Preset to save actual Amps Settings"));
    EXPECT_EQ(child<QGroupBox>(w, QStringLiteral("Radio_Presets"))->title(),
              QStringLiteral(" Save into Preset:  "));
    EXPECT_EQ(child<QGroupBox>(w, QStringLiteral("Group_Name"))->title(), QStringLiteral("Preset Name "));
    for (int n = 1; n <= 5; ++n) {
      auto* item = child<QRadioButton>(w, QStringLiteral("Radio_S%1").arg(n));
      EXPECT_EQ(item->text(), QStringLiteral("S%1").arg(n));
      EXPECT_FALSE(item->isChecked());
    }
    auto* name = child<QLineEdit>(w, QStringLiteral("Edit_Preset_Name"));
    EXPECT_EQ(name->maxLength(), 10);
    EXPECT_TRUE(name->text().isEmpty());
    QTest::keyClick(w, Qt::Key_Escape);
  });
  // Escape cancels: openSavePresets returns false and no S0.SCN is written, S0.SCN being the file
  // of a save without a chosen item.
  EXPECT_FALSE(dialogs->openSavePresets());
  EXPECT_FALSE(QFile::exists(programFolder() + QStringLiteral("Presets/S0.SCN")));
}

// The close query over shown blocks: a stray Enter (or Escape) keeps the program and its
// scene; only "Yes" closes, saving the last scene.
TEST_F(SceneDialogs, EnterOnTheCloseQueryKeepsTheScene) {
  // The name labels the round, answer closes the Confirm box, and closes is what requestClose must
  // return.
  struct Case {
    const char* name;
    std::function<void(QMessageBox*)> answer;
    bool closes;
  };
  // Yes comes last because it is the only case that writes S0.SCN, so the file's absence still
  // holds for the earlier rounds.
  const std::vector<Case> cases{
      {"Enter", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); }, false},
      {"Escape", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, false},
      {"Yes", [](QMessageBox* b) { click(b, QStringLiteral("Button_Yes")); }, true},
  };
  // A visible block 1 makes requestClose ask before closing, in every round.
  core->looks().updateAmp(1, [](AmpBlockLook& l) { l.visible = true; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString title;
    QString enterAnswers;
    onNextModal([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr);
      title = box->windowTitle();
      // Recorded only when a default button exists; otherwise the text stays empty and the Cancel
      // check fails.
      if (box->defaultButton() != nullptr) enterAnswers = box->defaultButton()->text();
      c.answer(box);
    });
    EXPECT_EQ(core->requestClose(), c.closes);
    EXPECT_EQ(title, QStringLiteral("Confirm"));
    EXPECT_EQ(enterAnswers, QStringLiteral("Cancel"));
    // All three answers leave both placed amps in the registry, Yes included.
    EXPECT_EQ(core->registry().ampCount, 2);
    EXPECT_EQ(QFile::exists(programFolder() + QStringLiteral("Presets/S0.SCN")), c.closes);
  }
}

TEST_F(SceneDialogs, SavedPresetsAliasReachesThePresetCaptions) {
  struct Case {
    const char* name;
    QString item;  // empty: none chosen
    QString typed;
    QString file;
    int slot;
    QString alias;
  };
  // An empty item means no radio is clicked, which saves into slot 0 as S0.SCN. Names are cut to
  // the edit's 10 characters, so "Front of house" keeps "Front of h".
  const std::vector<Case> cases{
      {"S3 with a name", QStringLiteral("Radio_S3"), QStringLiteral("Stage"), QStringLiteral("S3.SCN"), 3,
       QStringLiteral("Stage")},
      {"name cut to 10", QStringLiteral("Radio_S5"), QStringLiteral("Front of house"),
       QStringLiteral("S5.SCN"), 5, QStringLiteral("Front of h")},
      {"no item chosen", QString(), QStringLiteral("Last"), QStringLiteral("S0.SCN"), 0,
       QStringLiteral("Last")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    onNextModal([&c](QWidget* w) {
      if (!c.item.isEmpty()) child<QRadioButton>(w, c.item)->click();
      auto* name = child<QLineEdit>(w, QStringLiteral("Edit_Preset_Name"));
      // Focus goes to the name edit so that Return, sent there, reaches the dialog's default
      // button and accepts the dialog.
      name->setFocus();
      QTest::keyClicks(name, c.typed);
      QTest::keyClick(name, Qt::Key_Return);
    });
    EXPECT_TRUE(dialogs->openSavePresets());
    EXPECT_TRUE(QFile::exists(programFolder() + QStringLiteral("Presets/") + c.file));
    // aliases is indexed by slot: 0 for the save without a chosen item, 3 and 5 for S3 and S5.
    EXPECT_EQ(core->persistence().scenes().aliases().at(std::size_t(c.slot)), c.alias);
  }
  // Loading S3 refreshes the captions: the menu entry and the tool-button hint name the alias.
  SceneManager& scenes = core->persistence().scenes();
  // Loading preset 3 refreshes the captions: each reads "Load " plus its alias, slot 5 included,
  // and the status bar shows the loaded preset's alias.
  scenes.loadQuickPreset(3);
  EXPECT_EQ(scenes.presetCaption(3), QStringLiteral("Load Stage"));
  EXPECT_EQ(scenes.presetHint(3), QStringLiteral("Load Stage"));
  EXPECT_EQ(scenes.presetCaption(5), QStringLiteral("Load Front of h"));
  EXPECT_EQ(scenes.statusBar().sceneText, QStringLiteral("Stage"));
}

TEST_F(SceneDialogs, StartupOptionKeepsOrRestoresTheChoice) {
  struct Case {
    const char* name;
    bool ok;
    int expected;
  };
  // OK keeps the clicked seventh item, value 7; Escape puts back the value 3 set before opening.
  for (const Case& c : {Case{"OK keeps the choice", true, 7}, Case{"Cancel restores", false, 3}}) {
    SCOPED_TRACE(c.name);
    // Reset every round, so each case starts from value 3, whose item is the third radio (value =
    // index + 1).
    core->persistence().settings().startupOption = 3;
    onNextModal([&c](QWidget* w) {
      EXPECT_EQ(w->windowTitle(), QStringLiteral("Start-up Option"));
      EXPECT_EQ(child<QGroupBox>(w, QStringLiteral("Radio_Startup"))->title(),
                QStringLiteral("Start application with: "));
      const QStringList items{QStringLiteral("Nothing"),        QStringLiteral("Load S1"),
                              QStringLiteral("Load S2"),        QStringLiteral("Load S3"),
                              QStringLiteral("Load S4"),        QStringLiteral("Load S5"),
                              QStringLiteral("Load Last Scene")};
      for (int i = 0; i < items.size(); ++i) {
        auto* item = child<QRadioButton>(w, QStringLiteral("Radio_Startup_%1").arg(i + 1));
        EXPECT_EQ(item->text(), items.at(i));
        EXPECT_EQ(item->isChecked(), i == 2) << "value 3 is Load S2";
      }
      child<QRadioButton>(w, QStringLiteral("Radio_Startup_7"))->click();
      QTest::keyClick(w, c.ok ? Qt::Key_Return : Qt::Key_Escape);
    });
    EXPECT_EQ(dialogs->openStartupOption(), c.ok);
    EXPECT_EQ(core->persistence().settings().startupOption, c.expected);
  }
}

TEST_F(SceneDialogs, SaveToFileOffersTheScenesFolderAndThePresetFilter) {
  const QString scenes = programFolder() + QStringLiteral("Scenes");
  ASSERT_TRUE(QDir().mkpath(scenes));
  onNextModal([&scenes](QWidget* w) {
    auto* d = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Save to File"));
    EXPECT_EQ(d->nameFilters(), QStringList{QStringLiteral("Preset Files (*.SCN)")});
    EXPECT_EQ(d->defaultSuffix(), QStringLiteral("SCN"));
    EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_FALSE(d->testOption(QFileDialog::DontConfirmOverwrite));
    // Canonical paths on both sides, so two spellings of the same folder, such as through a
    // symbolic link, do not fail the check.
    EXPECT_EQ(QDir(d->directory()).canonicalPath(), QDir(scenes).canonicalPath());
    // Chosen without an extension: the default suffix turns show1 into show1.SCN, the file checked
    // below.
    d->selectFile(QStringLiteral("show1"));
    static_cast<QDialog*>(d)->accept();  // QFileDialog hides its override
  });
  dialogs->openSaveToFile();
  EXPECT_TRUE(QFile::exists(scenes + QStringLiteral("/show1.SCN")));
  // The scene manager remembers the path it saved to.
  EXPECT_EQ(QFileInfo(core->persistence().scenes().lastSavePath()).fileName(), QStringLiteral("show1.SCN"));
}

// A fresh installation has no "Scenes" folder: both file dialogs still open in it.
TEST_F(SceneDialogs, BothFileDialogsStartInTheScenesFolderOfAFreshInstallation) {
  const QString scenes = programFolder() + QStringLiteral("Scenes");
  // The Scenes folder must not exist yet. canonicalPath of a missing folder is empty, so the later
  // comparison also needs the folder created.
  ASSERT_FALSE(QFileInfo::exists(scenes));
  for (const bool save : {true, false}) {
    QString shown;
    onNextModal([&shown](QWidget* w) {
      auto* d = qobject_cast<QFileDialog*>(w);
      ASSERT_NE(d, nullptr);
      shown = QDir(d->directory()).canonicalPath();
      // Rejected at once; only the starting folder matters here.
      d->reject();
    });
    if (save) {
      dialogs->openSaveToFile();
    } else {
      dialogs->openLoadFromFile();
    }
    // After the open returns, the folder exists and is the one the dialog showed.
    EXPECT_TRUE(QFileInfo(scenes).isDir()) << save;
    EXPECT_EQ(shown, QDir(scenes).canonicalPath()) << save;
  }
}

TEST_F(SceneDialogs, SaveToFileAsksBeforeReplacingAFile) {
  const QString scenes = programFolder() + QStringLiteral("Scenes");
  ASSERT_TRUE(QDir().mkpath(scenes));
  // An existing file whose content must survive the declined overwrite.
  const QString path = scenes + QStringLiteral("/show1.SCN");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("kept");
  }
  bool asked = false;
  onNextModal([&asked](QWidget* w) {
    auto* d = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(d, nullptr);
    d->selectFile(QStringLiteral("show1.SCN"));
    // Queued inside the file dialog's callback and before accept, because the overwrite question
    // opens modally from accept and needs its own answer.
    onNextModal([&asked](QWidget* q) {
      auto* box = qobject_cast<QMessageBox*>(q);
      ASSERT_NE(box, nullptr);
      asked = true;
      QTest::keyClick(box, Qt::Key_Escape);  // keep the file
    });
    static_cast<QDialog*>(d)->accept();  // QFileDialog hides its override
    // Declining the overwrite leaves the file dialog open. reject closes it, so openSaveToFile
    // returns without saving.
    d->reject();
  });
  dialogs->openSaveToFile();
  EXPECT_TRUE(asked);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("kept"));
}

TEST_F(SceneDialogs, LoadFromFileCancelledForgetsTheLastScene) {
  ASSERT_TRUE(QDir().mkpath(programFolder() + QStringLiteral("Scenes")));
  onNextModal([](QWidget* w) {
    auto* d = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Load From File"));
    EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(d->nameFilters(), QStringList{QStringLiteral("Preset Files (*.SCN)")});
    d->reject();
  });
  dialogs->openLoadFromFile();
  // A cancelled load clears the last scene path and leaves the two placed amps where they are.
  EXPECT_TRUE(core->persistence().scenes().lastScenePath().isEmpty());
  EXPECT_EQ(core->registry().ampCount, 2);
}

// qtNameFilters turns description|pattern pairs into Qt name filters. A description that already
// names its pattern keeps it without adding it a second time, semicolons between patterns become
// spaces, a lone pattern stays as it is, and an empty filter gives no filters.
TEST(SceneFileFilter, DescriptionAndPatternPairsBecomeQtNameFilters) {
  struct Case {
    QString filter;
    QStringList expected;
  };
  const std::vector<Case> cases{
      {QStringLiteral("Preset Files (*.SCN) |*.SCN"), {QStringLiteral("Preset Files (*.SCN)")}},
      {QStringLiteral("Scenes|*.SCN;*.scn|All|*.*"),
       {QStringLiteral("Scenes (*.SCN *.scn)"), QStringLiteral("All (*.*)")}},
      {QStringLiteral("*.SCN"), {QStringLiteral("*.SCN")}},
      {QString(), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(qtNameFilters(c.filter), c.expected) << c.filter.toStdString();
}

}  // namespace
}  // namespace corvane::test

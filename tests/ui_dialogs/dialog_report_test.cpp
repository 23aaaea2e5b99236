// "Report Configuration" and the report viewer.
#include "dialog_fixture.h"
#include "ui/dialogs/report_config_dialog.h"
#include "ui/dialogs/report_viewer_dialog.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QSpinBox>

namespace corvane::test {
namespace {

// Each test first creates the Reports folder under the program folder, so that report writing has
// its folder.
class ReportDialogs : public DialogFixture {
 protected:
  ReportDialogs() { QDir().mkpath(core->programFolder() + QStringLiteral("Reports")); }
  ReportConfigForm& form() { return dialogs->reportConfig(); }
  QCheckBox* box(const QString& name) { return child<QCheckBox>(&form(), name); }
  QSpinBox* spin(const QString& name) { return child<QSpinBox>(&form(), name); }
  // Reads the report file and splits it on CRLF, dropping empty parts. A file that cannot be
  // opened gives an empty list, which the callers' non-empty checks then catch.
  QStringList fileLines() {
    QFile f(core->report().filePath());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  }
};

TEST_F(ReportDialogs, OpensWithoutBlockingAndShowsTheCurrentValues) {
  // Options are changed before opening, so the form must read them at the moment it opens: Temp
  // shows unticked and the count spin shows 7.
  core->report().options.temp = false;
  core->report().options.clipCountThreshold = 7;
  dialogs->openReportConfig();
  ASSERT_TRUE(form().isVisible());
  EXPECT_FALSE(form().isModal());
  // The form is modeless, so no modal widget exists and openReportConfig has already returned.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(form().windowTitle(), QStringLiteral("Report Configuration"));
  EXPECT_EQ(child<QGroupBox>(&form(), QStringLiteral("Group_Events"))->title(),
            QStringLiteral("Select events to Log: "));
  EXPECT_EQ(labelText(&form(), QStringLiteral("Label_Count")), QStringLiteral("Count"));
  EXPECT_EQ(labelText(&form(), QStringLiteral("Label_Slash")), QStringLiteral("/"));
  EXPECT_EQ(labelText(&form(), QStringLiteral("Label_Time")), QStringLiteral("Time (secs)"));

  struct Row {
    QString name;
    QString text;
    bool checked;
    bool changeable;
  };
  // Each row holds an object name, a caption, the expected tick and whether the user may change
  // it. The four events that are always logged show ticked and disabled.
  const std::vector<Row> rows{
      {QStringLiteral("Check_Clip"), QStringLiteral("Output Clip"), false, true},
      {QStringLiteral("Check_Temp"), QStringLiteral("Temp protect"), false, true},
      {QStringLiteral("Check_Prot"), QStringLiteral("Prot state"), true, true},
      {QStringLiteral("Check_Umbrales_Z"), QStringLiteral("Z Load thresholds"), true, true},
      {QStringLiteral("Check_On"), QStringLiteral("On/Off/Stby"), true, false},
      {QStringLiteral("Check_Always_1"), QStringLiteral("On/Off-line"), true, false},
      {QStringLiteral("Check_Always_2"), QStringLiteral("Start/Exit Corvane"), true, false},
      {QStringLiteral("Check_Always_3"), QStringLiteral("Lost Connection"), true, false},
      {QStringLiteral("Check_Report_Enabled"), QStringLiteral("Report Enabled"), false, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name.toStdString());
    QCheckBox* b = box(r.name);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->text(), r.text);
    EXPECT_EQ(b->isChecked(), r.checked);
    EXPECT_EQ(b->isEnabled(), r.changeable);
  }
  // Both spins run from 1 to 99 and wrap at the ends.
  for (const QString& name : {QStringLiteral("Spin_Clip_Count"), QStringLiteral("Spin_Clip_Time")}) {
    EXPECT_EQ(spin(name)->minimum(), 1);
    EXPECT_EQ(spin(name)->maximum(), 99);
    EXPECT_TRUE(spin(name)->wrapping());
  }
  EXPECT_EQ(spin(QStringLiteral("Spin_Clip_Count"))->value(), 7);
  // Escape hides the modeless form as well.
  QTest::keyClick(&form(), Qt::Key_Escape);
  EXPECT_FALSE(form().isVisible());
}

TEST_F(ReportDialogs, OkWithReportEnabledTakesTheOptionsAndStartsTheClipTimer) {
  dialogs->openReportConfig();
  box(QStringLiteral("Check_Clip"))->setChecked(true);
  spin(QStringLiteral("Spin_Clip_Count"))->setValue(3);
  // Set to the maximum first so that the next stepUp exercises the wrap.
  spin(QStringLiteral("Spin_Clip_Time"))->setValue(99);
  spin(QStringLiteral("Spin_Clip_Time"))->stepUp();  // wraps to 1
  spin(QStringLiteral("Spin_Clip_Time"))->setValue(10);
  box(QStringLiteral("Check_Prot"))->setChecked(false);
  box(QStringLiteral("Check_Report_Enabled"))->setChecked(true);
  // OK applies the form to the report and hides it.
  click(&form(), QStringLiteral("Button_OK"));

  EXPECT_FALSE(form().isVisible());
  const EventReport& r = core->report();
  EXPECT_TRUE(r.enabled());
  EXPECT_TRUE(r.menuChecked());
  EXPECT_TRUE(r.options.clip);
  EXPECT_EQ(r.options.clipCountThreshold, 3);
  EXPECT_EQ(r.options.clipIntervalSeconds, 10);
  EXPECT_FALSE(r.options.prot);
  EXPECT_TRUE(clock.isActive(TimerId::Timer_Report_Clip));
  // The 10-second clip interval runs as a 10000 ms timer on the virtual clock.
  EXPECT_EQ(clock.interval(TimerId::Timer_Report_Clip), 10000);
  ASSERT_FALSE(fileLines().isEmpty());
  // Enabling appends a marker line, which must be the file's last line.
  EXPECT_TRUE(fileLines().last().endsWith(QStringLiteral("***** Report Enabled *****")));
}

TEST_F(ReportDialogs, CancelChangesNothingAndUntickedEnabledSwitchesTheReportOff) {
  core->report().toggleEnabled();  // on
  // Snapshot taken while the report is on. It checks that neither Cancel nor a later OK with
  // Enabled unticked stores option changes.
  const ReportOptions before = core->report().options;
  dialogs->openReportConfig();
  box(QStringLiteral("Check_Temp"))->setChecked(false);
  // Cancel drops the unticked Temp box, so the options and the enabled state stay as they were.
  click(&form(), QStringLiteral("Button_Cancel"));
  EXPECT_EQ(core->report().options, before);
  EXPECT_TRUE(core->report().enabled());

  dialogs->openReportConfig();
  EXPECT_TRUE(box(QStringLiteral("Check_Temp"))->isChecked()) << "opening shows the current values again";
  box(QStringLiteral("Check_Temp"))->setChecked(false);
  // With Enabled unticked, OK switches the report off and keeps the stored options, Temp included.
  box(QStringLiteral("Check_Report_Enabled"))->setChecked(false);
  click(&form(), QStringLiteral("Button_OK"));
  EXPECT_FALSE(core->report().enabled());
  EXPECT_EQ(core->report().options, before) << "the options stay when the report goes off";
  EXPECT_TRUE(fileLines().last().endsWith(QStringLiteral("***** Report Disabled *****")));
}

TEST_F(ReportDialogs, ViewerShowsTheFileInAFixedPitchFont) {
  // Enabling first writes a line, so the file the viewer shows is not empty.
  core->report().toggleEnabled();
  dialogs->openReportViewer();
  ReportViewerForm& viewer = dialogs->reportViewer();
  EXPECT_TRUE(viewer.isVisible());
  auto* memo = child<QPlainTextEdit>(&viewer, QStringLiteral("Memo_Report"));
  ASSERT_NE(memo, nullptr);
  EXPECT_TRUE(memo->isReadOnly());
  EXPECT_TRUE(QFontInfo(memo->font()).fixedPitch());
  // Compared as line lists: the viewer's text is split on LF, the file's on CRLF.
  EXPECT_EQ(viewer.text().split(QLatin1Char('\n')), fileLines());

  core->registry().viewSelector = 2;  // lines written while the view is shown reach it
  core->report().reportEvent(0, 0, QStringLiteral("***** Report Disabled *****"));
  // The line is written first, then reportLinesChanged tells the registry to refresh the shown
  // viewer, whose text must now end with that line.
  dialogs->reportLinesChanged();
  EXPECT_TRUE(viewer.text().endsWith(QStringLiteral("***** Report Disabled *****")));
}

}  // namespace
}  // namespace corvane::test

// The event report: lines byte for byte, drop rules, the day's file, options, clip tick, view.
#include "report/event_report.h"
#include "support/fake_prompts.h"
#include "support/qt_printers.h"
#include "support/virtual_clock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace corvane {
namespace {

class ReportTest : public ::testing::Test {
 protected:
  ReportTest() {
    // The lambda captures this, so later assignments to now reach every stamp and the file name;
    // it is set before formFileName because the name is taken from the clock when formFileName
    // runs.
    report.setClock([this] { return now; });
    // The Reports folder exists before any test runs; AMissingReportsFolderIsCreated removes it to
    // check that the report makes it again.
    QDir(dir.path()).mkpath("Reports");
    // The trailing slash is needed because the report appends "Reports/" and the file name
    // straight onto this base, as the "/x/" case shows.
    report.formFileName(dir.path() + "/");
    reg.ampCount = 3;
    reg.zone(2).zoneName = "Stage";
    // Only amplifier 3 gets a zone and names; other positions keep the registry's defaults, which
    // print as "Group 0" and a blank amplifier field.
    AmpRecord& a = reg.amp(3);
    a.control.zone = 2;
    a.id = "AMP3";
    a.id1 = "LEFT";
    a.id2 = "RIGHT";
    // Enabled last, so setting up the fixture writes no line; tests of the menu or dialog path
    // switch it off first.
    report.setEnabled(true);
  }

  // An absent or unopenable file reads as empty, so "nothing written" and "no file" compare alike
  // here.
  [[nodiscard]] QByteArray file() const {
    QFile f(report.filePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QDateTime now{QDate(2027, 2, 1), QTime(14, 5, 9)};
  QTemporaryDir dir;
  AmpRegistry reg;
  // The virtual clock owns the clip timer; advance() fires it without real waiting, and
  // isActive/interval expose its state.
  test::VirtualClock clock;
  // Records each message the report shows the user, so tests can count failure prompts.
  test::FakePrompts prompts;
  // Declared after reg, clock and prompts because members are built in declaration order, so those
  // exist before the report is constructed with them.
  EventReport report{reg, clock, prompts};
};

// The name is month_day_two-digit-year plus "__log.txt" under Reports, fixed when formFileName
// runs: moving now past midnight afterwards still writes to the same file.
TEST_F(ReportTest, FileNameIsFormedOnceFromTheStartDate) {
  EXPECT_EQ(report.filePath(), dir.path() + "/Reports/02_01_27__log.txt");
  now = QDateTime(QDate(2027, 2, 2), QTime(0, 0, 1));  // past midnight: same file
  report.reportEvent(0, 0, report_text::StartBanner);
  EXPECT_EQ(file(), "[00:00:01]: ***** Start Corvane *****\r\n");
  // A second report with its own clock and base path shows that the name depends only on those
  // two.
  EventReport other(reg, clock, prompts);
  other.setClock([] { return QDateTime(QDate(2026, 12, 13), QTime(9, 0)); });
  other.formFileName("/x/");
  EXPECT_EQ(other.filePath(), "/x/Reports/12_13_26__log.txt");
}

TEST_F(ReportTest, LinesByteForByte) {
  struct Case {
    int position;
    int channel;
    QString text;
    QByteArray line;
  };
  // Layout: stamp, "{Group} zone - {Amp} id", then " - {Ch} name" only for channel 1 or 2, then "
  // ---> text" and CRLF. Start and exit banners carry only the stamp, even at position 3.
  const Case cases[] = {
      {3, 1, report_text::Temp, "[14:05:09]: {Group} Stage - {Amp} AMP3 - {Ch} LEFT ---> Temp\r\n"},
      {3, 2, report_text::NoProt, "[14:05:09]: {Group} Stage - {Amp} AMP3 - {Ch} RIGHT ---> No Prot\r\n"},
      {3, 0, report_text::ConnectionLost,
       "[14:05:09]: {Group} Stage - {Amp} AMP3 ---> ***** Connection lost *****\r\n"},
      {0, 0, report_text::ReportEnabled,
       "[14:05:09]: {Group} Group 0 - {Amp}          ---> ***** Report Enabled *****\r\n"},
      {0, 0, report_text::StartBanner, "[14:05:09]: ***** Start Corvane *****\r\n"},
      {3, 0, report_text::ExitBanner, "[14:05:09]: ***** Exit Corvane  *****\r\n"},
      {1, 0, report_text::DirectOn, "[14:05:09]: {Group} Group 0 - {Amp}          ---> Direct On\r\n"},
  };
  for (const auto& c : cases) {
    // Removing the file first leaves exactly one line to compare per case.
    QFile::remove(report.filePath());
    report.reportEvent(c.position, c.channel, c.text);
    EXPECT_EQ(file(), c.line) << c.text.toStdString();
  }
}

TEST_F(ReportTest, NamesAreCutToEightCharacters) {
  // Ten-character names are cut to their first eight: AMPLIFIER3 becomes AMPLIFIE, SUBWOOFERS
  // becomes SUBWOOFE.
  reg.amp(3).id = "AMPLIFIER3";
  reg.amp(3).id2 = "SUBWOOFERS";
  report.reportEvent(3, 2, report_text::Prot);
  EXPECT_EQ(file(), "[14:05:09]: {Group} Stage - {Amp} AMPLIFIE - {Ch} SUBWOOFE ---> Prot\r\n");
}

TEST_F(ReportTest, EventTextIsCutToOneHundredCharacters) {
  reg.zone(2).zoneName = QString(120, 'Z');
  report.reportEvent(3, 1, report_text::Temp);
  // The text after the stamp is cut at 100 characters: "{Group} " is 8 of them and 92 Z fill the
  // rest, so the zone's tail and "---> Temp" are lost while CRLF still ends the line.
  const QByteArray expected = "[14:05:09]: {Group} " + QByteArray(92, 'Z') + "\r\n";
  EXPECT_EQ(file(), expected);
}

// A bridged amplifier loses only channel 2's load events; channel 1 load events and channel 2's
// other events still get written.
TEST_F(ReportTest, BridgedAmplifierDropsOnlyChannelBLoadEvents) {
  reg.amp(3).control.bridged = true;
  report.reportEvent(3, 2, report_text::HighZLoad);
  report.reportEvent(3, 2, report_text::CorrectLoad);
  EXPECT_EQ(file(), "");
  report.reportEvent(3, 1, report_text::HighZLoad);
  report.reportEvent(3, 2, report_text::Temp);
  EXPECT_EQ(file(),
            "[14:05:09]: {Group} Stage - {Amp} AMP3 - {Ch} LEFT ---> High Z Load\r\n"
            "[14:05:09]: {Group} Stage - {Amp} AMP3 - {Ch} RIGHT ---> Temp\r\n");
}

// While off line, Temp and ConnectionLost are dropped; only the Off Line and On Line events pass.
TEST_F(ReportTest, OffLineAmplifierWritesOnlyItsLineEvents) {
  reg.amp(3).control.onLine = false;
  report.reportEvent(3, 1, report_text::Temp);
  report.reportEvent(3, 0, report_text::ConnectionLost);
  report.reportEvent(3, 0, report_text::OffLine);
  report.reportEvent(3, 1, report_text::OnLine);  // always with the amplifier's prefix
  EXPECT_EQ(file(),
            "[14:05:09]: {Group} Stage - {Amp} AMP3 ---> ***** Off Line *****\r\n"
            "[14:05:09]: {Group} Stage - {Amp} AMP3 ---> ***** On Line  *****\r\n");
}

TEST_F(ReportTest, NothingWhileDisabled) {
  report.setEnabled(false);
  report.reportEvent(0, 0, report_text::StartBanner);
  report.reportEvent(3, 1, report_text::Temp);
  // Disabled means the file is not even created and no prompt appears.
  EXPECT_FALSE(QFile::exists(report.filePath()));
  EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(ReportTest, AMissingReportsFolderIsCreated) {
  QDir(dir.path() + "/Reports").removeRecursively();
  report.reportEvent(3, 1, report_text::Temp);
  EXPECT_TRUE(prompts.messages.isEmpty());
  EXPECT_EQ(file(), "[14:05:09]: {Group} Stage - {Amp} AMP3 - {Ch} LEFT ---> Temp\r\n");
  // Remaking the folder is silent: no message and no failing state.
  EXPECT_FALSE(report.failing());
}

// A report that cannot be written during a show: one message, not one modal box per event, and
// a mark in the status bar until a line is written again; a later failing spell is told again.
TEST_F(ReportTest, AFailingReportIsToldOnceUntilAWriteSucceeds) {
  std::vector<bool> marks;
  // The listener hears each change of the failing state, so its vector counts transitions, not
  // events.
  report.setFailingListener([&](bool failing) { marks.push_back(failing); });
  const QString folder = dir.path() + "/Reports";
  // An ASSERT inside this lambda returns only from the lambda, not from the test.
  const auto block = [&] {
    QDir(folder).removeRecursively();
    QFile f(folder);  // a plain file where the folder should be: nothing can be created
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  };
  block();
  // Forty failed writes in a row, alternating two texts, must still yield one prompt and one mark.
  for (int i = 0; i < 40; ++i) report.reportEvent(3, 1, i % 2 ? report_text::Temp : report_text::NoTemp);
  reg.amp(3).control.onLine = false;
  report.reportEvent(3, 1, report_text::Temp);  // dropped, but the file is still opened
  EXPECT_EQ(prompts.messages, QStringList{"....  WRITING ON REPORT FILE...FAILURE ...."});
  EXPECT_TRUE(report.failing());
  EXPECT_EQ(marks, std::vector<bool>{true});

  // With the plain file gone the folder can be made again on the next write.
  ASSERT_TRUE(QFile::remove(folder));
  report.reportEvent(3, 1, report_text::Temp);  // dropped: nothing written yet
  EXPECT_TRUE(report.failing());
  // Off Line passes the off-line drop rule, so it is written; that success clears failing and
  // sends false.
  report.reportEvent(3, 0, report_text::OffLine);
  EXPECT_FALSE(report.failing());
  EXPECT_EQ(marks, (std::vector<bool>{true, false}));
  EXPECT_FALSE(file().isEmpty());

  // A new failing spell prompts again and sends a fresh true, giving two messages and three marks.
  block();
  report.reportEvent(3, 0, report_text::OnLine);
  report.reportEvent(3, 0, report_text::OffLine);
  EXPECT_EQ(prompts.messages.size(), 2);
  EXPECT_EQ(marks, (std::vector<bool>{true, false, true}));
}

// An amplifier's identifier reply or a file may carry line breaks: they must not forge a line.
TEST_F(ReportTest, ControlCharactersNeverReachALine) {
  reg.amp(3).id = "A\r\n[09:";
  reg.amp(3).id1 = QString("L\tx") + QChar(0x2028) + QChar(0x85);
  reg.zone(2).zoneName = "St\nage\x1b";
  // Each control character, including U+2028 and U+0085, becomes one space, so CR LF turns into
  // two spaces and no forged line or stamp can start.
  report.reportEvent(3, 1, report_text::Temp);
  EXPECT_EQ(file(), "[14:05:09]: {Group} St age  - {Amp} A  [09: - {Ch} L x   ---> Temp\r\n");
}

// After a write cut short (a full disk), the next line starts on a line of its own.
TEST_F(ReportTest, ALineCutShortIsEndedBeforeTheNextOne) {
  {
    QFile f(report.filePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file ends in a line without CRLF, as a write cut short would leave it.
    f.write("[08:00:00]: earlier\r\n[08:00:01]: {Gro");
  }
  report.reportEvent(0, 0, report_text::StartBanner);
  // Only the first write ends the partial line; the second adds no extra break.
  report.reportEvent(0, 0, report_text::ExitBanner);
  EXPECT_EQ(file(),
            "[08:00:00]: earlier\r\n[08:00:01]: {Gro\r\n[14:05:09]: ***** Start Corvane *****\r\n"
            "[14:05:09]: ***** Exit Corvane  *****\r\n");
}

TEST_F(ReportTest, LinesAreAppendedNeverTruncated) {
  {
    QFile f(report.filePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The earlier line must survive, so the report opens the file for appending.
    f.write("[08:00:00]: earlier\r\n");
  }
  report.reportEvent(0, 0, report_text::StartBanner);
  EXPECT_EQ(file(), "[08:00:00]: earlier\r\n[14:05:09]: ***** Start Corvane *****\r\n");
}

// A tick writes channels whose count reached the threshold as "Clip (count/secondsseg)" and zeroes
// every count: amp 3 channel B at 3 is written, channel A at 2 is not, and off-line amp 1 is only
// cleared.
TEST_F(ReportTest, ClipTickWritesChannelsThatReachedTheCount) {
  report.options.clip = true;
  report.options.clipCountThreshold = 3;
  report.options.clipIntervalSeconds = 10;
  reg.amp(3).monitor.clipCountB = 3;
  reg.amp(3).monitor.clipCountA = 2;
  reg.amp(1).monitor.clipCountA = 7;
  reg.amp(1).control.onLine = false;  // counted, but an off-line amplifier writes nothing
  report.onClipTimer();
  EXPECT_EQ(file(), "[14:05:09]: {Group} Stage - {Amp} AMP3 - {Ch} RIGHT ---> Clip (3/10seg)\r\n");
  EXPECT_EQ(reg.amp(3).monitor.clipCountA, 0);
  EXPECT_EQ(reg.amp(3).monitor.clipCountB, 0);
  EXPECT_EQ(reg.amp(1).monitor.clipCountA, 0);

  // With the clip option off the tick still zeroes counts but writes nothing, so the file keeps
  // one line.
  report.options.clip = false;
  reg.amp(3).monitor.clipCountA = 5;
  report.onClipTimer();
  EXPECT_EQ(reg.amp(3).monitor.clipCountA, 0);
  EXPECT_EQ(file().count('\n'), 1);
}

TEST_F(ReportTest, MenuSwitchWritesAndRunsTheClipTimer) {
  report.setEnabled(false);
  report.options.clip = true;
  report.options.clipIntervalSeconds = 4;
  // Toggling writes the Enabled or Disabled line, keeps the menu check in step and runs the clip
  // timer at seconds times 1000 only while the clip option is on.
  report.toggleEnabled();
  EXPECT_TRUE(report.enabled());
  EXPECT_TRUE(report.menuChecked());
  EXPECT_TRUE(clock.isActive(TimerId::Timer_Report_Clip));
  EXPECT_EQ(clock.interval(TimerId::Timer_Report_Clip), 4000);
  report.toggleEnabled();
  EXPECT_FALSE(report.enabled());
  EXPECT_FALSE(clock.isActive(TimerId::Timer_Report_Clip));
  EXPECT_EQ(file(),
            "[14:05:09]: {Group} Group 0 - {Amp}          ---> ***** Report Enabled *****\r\n"
            "[14:05:09]: {Group} Group 0 - {Amp}          ---> ***** Report Disabled *****\r\n");

  report.options.clip = false;
  // Clip option off: switching on leaves the timer stopped.
  report.toggleEnabled();
  EXPECT_FALSE(clock.isActive(TimerId::Timer_Report_Clip));
}

TEST_F(ReportTest, ClipTimerTicksAtItsInterval) {
  report.options.clip = true;
  report.options.clipIntervalSeconds = 2;
  report.setEnabled(false);
  report.toggleEnabled();
  reg.amp(3).monitor.clipCountA = 1;
  // 1999 ms leaves the count; the 2000th fires the tick.
  clock.advance(1999);
  EXPECT_EQ(reg.amp(3).monitor.clipCountA, 1);
  clock.advance(1);
  EXPECT_EQ(reg.amp(3).monitor.clipCountA, 0);
  EXPECT_TRUE(file().endsWith("LEFT ---> Clip (1/2seg)\r\n"));
}

TEST_F(ReportTest, DialogShowsAndAppliesTheOptions) {
  report.options.temp = false;
  report.openDialog();
  // The state is a copy; edits to d reach the report only through dialogOk.
  ReportDialogState d = report.dialog();
  EXPECT_TRUE(d.visible);
  EXPECT_FALSE(d.tempProtect);
  EXPECT_TRUE(d.reportEnabled);
  EXPECT_TRUE(d.onOffStby);

  d.outputClip = true;
  d.clipCount = 5;
  d.clipSeconds = 150;  // out of range: held to 99
  d.tempProtect = true;
  d.protState = false;
  d.zLoadThresholds = false;
  d.onOffStby = false;  // not changeable
  // Applying clamps seconds to 99, restarts the timer at 99000 ms and writes the Enabled line.
  report.dialogOk(d);
  EXPECT_FALSE(report.dialog().visible);
  EXPECT_TRUE(report.options.clip);
  EXPECT_EQ(report.options.clipCountThreshold, 5);
  EXPECT_EQ(report.options.clipIntervalSeconds, 99);
  EXPECT_TRUE(report.options.temp);
  EXPECT_FALSE(report.options.prot);
  EXPECT_FALSE(report.options.umbralesZ);
  EXPECT_TRUE(report.options.on);
  EXPECT_TRUE(clock.isActive(TimerId::Timer_Report_Clip));
  EXPECT_EQ(clock.interval(TimerId::Timer_Report_Clip), 99000);
  EXPECT_TRUE(file().endsWith("***** Report Enabled *****\r\n"));  // also when it was on

  // Not enabled: the report goes off and the options stay.
  const ReportOptions before = report.options;
  // With reportEnabled false the report switches off and writes Disabled, but the other edited
  // fields, here tempProtect, are not applied.
  d.reportEnabled = false;
  d.tempProtect = false;
  report.dialogOk(d);
  EXPECT_FALSE(report.enabled());
  EXPECT_EQ(report.options, before);
  EXPECT_TRUE(file().endsWith("***** Report Disabled *****\r\n"));

  // Cancel changes nothing.
  report.openDialog();
  d = report.dialog();
  d.reportEnabled = true;
  // Cancel closes the dialog and ignores the edited copy.
  report.dialogCancel();
  EXPECT_FALSE(report.enabled());
  EXPECT_FALSE(report.dialog().visible);
}

TEST_F(ReportTest, ViewTextComesFromTheFileAndFollowsNewLines) {
  for (int i = 0; i < 34; ++i) report.reportEvent(3, 1, report_text::Temp);
  // Selector 2 makes new written lines follow into the view; with 0 they do not.
  reg.viewSelector = 2;
  report.loadView();
  EXPECT_EQ(report.lines().size(), 34);
  // The first load of 34 lines leaves scrollToEnd false; the reload of 36 further down sets it
  // true.
  EXPECT_FALSE(report.scrollToEnd());
  int grown = 0;
  // The listener fires once per line appended to the view.
  report.setViewListener([&] { ++grown; });
  report.reportEvent(3, 1, report_text::NoTemp);
  EXPECT_EQ(report.lines().last(), "[14:05:09]: {Group} Stage - {Amp} AMP3 - {Ch} LEFT ---> No Temp");
  EXPECT_EQ(grown, 1);
  report.reportEvent(0, 0, report_text::StartBanner);  // to the file only
  reg.amp(3).control.onLine = false;
  report.reportEvent(3, 1, report_text::Temp);  // dropped
  // 34 plus No Temp gives 35: the banner went only to the file and the dropped Temp nowhere; a
  // reload reads all 36 file lines.
  EXPECT_EQ(report.lines().size(), 35);
  report.loadView();
  EXPECT_EQ(report.lines().size(), 36);
  EXPECT_TRUE(report.scrollToEnd());

  reg.viewSelector = 0;
  report.reportEvent(3, 0, report_text::OffLine);
  EXPECT_EQ(report.lines().size(), 36);
  reg.viewSelector = 2;
  // While closing, the exit banner still reaches the file but not the view.
  report.setClosing(true);
  report.reportEvent(0, 0, report_text::ExitBanner);
  EXPECT_EQ(report.lines().size(), 36);
  EXPECT_TRUE(file().endsWith("***** Exit Corvane  *****\r\n"));
}

TEST_F(ReportTest, EmptyViewWithoutAFile) {
  report.setEnabled(false);
  // No file has been written, so the view loads nothing.
  report.loadView();
  EXPECT_TRUE(report.lines().isEmpty());
  EXPECT_FALSE(report.scrollToEnd());
}

// The service's journal hears what the file gets, without the stamp, with the same drop rules,
// and also while the report is switched off.
TEST_F(ReportTest, TheJournalHearsEveryLineTheFileWouldGetAlsoWhileTheReportIsOff) {
  QStringList journal;
  // The journal gets each line without its stamp, with line breaks flattened to spaces, under the
  // same drop rules.
  report.setJournal([&journal](const QString& l) { journal << l; });
  // Both passes must give an identical journal, whatever the enabled state.
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on);
    journal.clear();
    report.setEnabled(on);
    reg.amp(3).control.onLine = true;
    report.reportEvent(3, 1, report_text::Prot);
    reg.amp(3).control.onLine = false;
    report.reportEvent(3, 1, report_text::Prot);  // dropped: off line
    report.reportEvent(3, 0, report_text::OffLine);
    report.reportNote(QStringLiteral("Message: a\nb"));
    EXPECT_EQ(journal, (QStringList{QStringLiteral("{Group} Stage - {Amp} AMP3 - {Ch} LEFT ---> Prot"),
                                    QStringLiteral("{Group} Stage - {Amp} AMP3 ---> ***** Off Line *****"),
                                    QStringLiteral("Message: a b")}));
  }
  // Prot, Off Line and the note, written only in the enabled pass.
  EXPECT_EQ(file().count("\r\n"), 3);  // the file only while the report was on
}

}  // namespace
}  // namespace corvane

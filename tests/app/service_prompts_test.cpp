// The service's prompts: every message box and question the program has, answered where no
// operator sits at the screen, with the line the event report and the journal get.
#include "app/service_prompts.h"
#include "access/access_control.h"
#include "app/service.h"
#include "app/startup.h"
#include "app/window_rules.h"
#include "control/zone_control.h"
#include "core/data_folder.h"
#include "core/instance_lock.h"
#include "persist/scenes.h"
#include "remote/osc_server.h"
#include "remote/web_server.h"
#include "report/event_report.h"
#include "support/fake_link.h"
#include "support/qt_printers.h"
#include "support/virtual_clock.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// What the service does with one prompt of the program.
struct PromptCase {
  const char* where;  // the call site
  enum Kind { Message, Question, File, Password } kind;
  QString title;
  QString text;
  QStringList buttons;
  int answer;        // the button index the service returns (questions)
  QString reported;  // the report and journal line
};

const QString kOk = QStringLiteral("OK");
const QString kCancel = QStringLiteral("Cancel");

QString message(const QString& oneLine) { return QStringLiteral("Message: ") + oneLine; }

// Every prompt text of Corvane (the calls of showMessage, ask, confirmSceneLoss, askFileName and
// askPassword in src/), in one table. Messages only the window can raise (its dialogs, "&Help")
// are listed too: the service never opens them, and would report them if it did.
std::vector<PromptCase> everyPrompt() {
  using K = PromptCase::Kind;
  const QString noAmps = QStringLiteral("There is no AMP's at Local Network");
  std::vector<PromptCase> c{
      // Questions: the last button keeps the scene, the amplifier, the program running.
      {"AppCore::requestClose, DiscoveryScan (confirmSceneLoss)",
       K::Question,
       confirm_text::Title,
       confirm_text::Question,
       {confirm_text::Yes, confirm_text::Cancel},
       1,
       QStringLiteral(
           "Question \"Confirm\": The current scene data will be lost. Do you want to continue? -> "
           "\"Cancel\", the safe answer (no operator)")},
      {"ZoneControl::deleteAmplifier",
       K::Question,
       DeleteAmpDialog::kWarning,
       DeleteAmpDialog::kText,
       {kOk, kCancel},
       1,
       QStringLiteral(
           "Question \"\u00A1\u00A1WARNIG!!\": The selected amp will be deleted -> \"Cancel\", the "
           "safe answer (no operator)")},
      // File dialogs and password prompts: never reached; cancelled if they were.
      {"SceneManager::saveThroughDialog",
       K::File,
       QStringLiteral("Save to File"),
       {},
       {},
       -1,
       QStringLiteral("File dialog \"Save to File\" not available in the service: cancelled")},
      {"SceneManager::loadAction",
       K::File,
       QStringLiteral("Load From File"),
       {},
       {},
       -1,
       QStringLiteral("File dialog \"Load From File\" not available in the service: cancelled")},
      {"AccessControl::startUp, changeMode",
       K::Password,
       kPromptWithOverride.title,
       {},
       {},
       -1,
       QStringLiteral("Password prompt \"Password\" not available in the service: cancelled")},
      {"AccessControl::controlLock",
       K::Password,
       kUnlockPrompt.title,
       {},
       {},
       -1,
       QStringLiteral("Password prompt \"Password\" not available in the service: cancelled")},
  };
  // Messages: one report line each, line breaks joined.
  const std::vector<std::pair<const char*, QString>> messages{
      {"runService/runCorvane: the ports held",
       startup_text::PortHeld.arg(25000).arg(QStringLiteral("Corvane (process 7)"))},
      {"AppCore::initialise", data_folder_text::NoneWritable.arg(QStringLiteral("/usr/bin/"), QString())},
      {"AppCore::initialise: OSC", remote::osc_text::ListenFailed.arg(QStringLiteral("10.77.0.1"))
                                       .arg(9000)
                                       .arg(QStringLiteral("Address already in use"))},
      {"AppCore::initialise: web", remote::web_server_text::ListenFailed.arg(QStringLiteral("127.0.0.1"))
                                       .arg(8080)
                                       .arg(QStringLiteral("Address already in use"))},
      {"Persistence::reportFailure",
       QStringLiteral("Cannot write %1: %2")
           .arg(QStringLiteral("/var/lib/corvane/corvane.ini"), QStringLiteral("No space left on device"))},
      {"EventReport::setFailing", report_text::WriteFailure},
      {"SceneManager: save", scenetexts::kCannotSave},
      {"SceneManager: load", scenetexts::kFileMissing},
      {"SceneManager: refused addresses", scenetexts::kAddressesRefused.arg(QStringLiteral("S0.SCN")) +
                                              QStringLiteral("\nline 4: 10.77.255.255")},
      {"AccessControl", accesstexts::kClosingRejected},
      {"AccessControl", accesstexts::kRejected},
      {"AccessControl", accesstexts::kStaysLocked},
      {"AccessControl", accesstexts::kPasswordDisabled},
      {"AccessControl", accesstexts::kUserModeSelected},
      {"AccessControl", accesstexts::kManagerModeSelected},
      {"AccessControl: password change", accesstexts::kNewNotSame},
      {"AccessControl: password change", accesstexts::kCurrentInvalid},
      {"LoadSupervision, ZoneControl::deleteAmplifier", DeleteAmpDialog::kNoneSelected},
      {"ZoneControl::newZone", NewZoneDialog::kAllInUse},
      {"DiscoveryScan, Identification", noAmps},
      {"Link", QStringLiteral("Is not possible to open UDP port")},
      {"Link", QStringLiteral("Unable to use UDP port no. %1").arg(26000)},
      {"Link", QStringLiteral("Unable to open UDP port no. %1").arg(25000)},
      {"WindowRules::chooseZoom (window only)", window_text::ZoomNextStart.arg(125)},
      {"MainWindow: &Help (window only)",
       window_text::ManualMissing.arg(QStringLiteral("Docs/Corvane_Manual.pdf"))},
      {"MainWindow: &Help (window only)",
       window_text::ManualNotOpened.arg(QStringLiteral("Docs/Corvane_Manual.pdf"))},
  };
  for (const auto& [where, text] : messages) {
    c.push_back({where,
                 K::Message,
                 {},
                 text,
                 {},
                 -1,
                 message(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified())});
  }
  return c;
}

TEST(ServicePrompts, EveryPromptOfTheProgramGetsTheSafeAnswerAndOneReportLine) {
  for (const PromptCase& c : everyPrompt()) {
    SCOPED_TRACE(std::string(c.where) + ": " + c.text.toStdString());
    ServicePrompts prompts;
    QStringList lines;
    QStringList notices;
    prompts.setReport([&lines](const QString& l) { lines << l; });
    prompts.setNotice([&notices](const QString& n) { notices << n; });
    switch (c.kind) {
      case PromptCase::Message:
        prompts.showMessage(c.text);
        EXPECT_EQ(notices, QStringList{c.text});  // the web page shows it as it was said
        break;
      case PromptCase::Question:
        EXPECT_EQ(prompts.ask(c.title, c.text, c.buttons), c.answer);
        EXPECT_EQ(c.buttons.at(c.answer), kCancel);  // the one that discards and switches off nothing
        break;
      case PromptCase::File:
        EXPECT_EQ(
            prompts.askFileName({c.title, QStringLiteral("*.scn"), QStringLiteral("scn"), {}, {}, true}),
            std::nullopt);
        break;
      case PromptCase::Password:
        EXPECT_EQ(prompts.askPassword({c.title, accesstexts::kEnterPassword}), std::nullopt);
        break;
    }
    EXPECT_EQ(lines, QStringList{c.reported});
    EXPECT_FALSE(prompts.modalOpen());
  }
}

TEST(ServicePrompts, LinesSaidBeforeTheReportExistsAreWrittenOnceItDoes) {
  ServicePrompts prompts;
  prompts.showMessage(QStringLiteral("early"));
  EXPECT_EQ(prompts.ask(QStringLiteral("T"), QStringLiteral("q"), {QStringLiteral("Go")}), 0);  // one button
  QStringList lines;
  prompts.setReport([&lines](const QString& l) { lines << l; });
  EXPECT_EQ(lines,
            (QStringList{QStringLiteral("Message: early"),
                         QStringLiteral("Question \"T\": q -> \"Go\", the safe answer (no operator)")}));
}

// The core with the service's prompts: the close query keeps a scene that is shown, a
// message reaches the journal, also while the report file is switched off, and the service's
// start-up asks for no password although protection is on.
TEST(ServicePrompts, InTheCoreTheCloseQueryKeepsTheSceneAndMessagesReachTheJournal) {
  QTemporaryDir dir;
  test::FakeUdpLink link;
  test::VirtualClock clock;
  ServicePrompts prompts;
  AppCore core(
      link, clock, prompts,
      {QStringLiteral("/opt/corvane/Corvane"), QStringLiteral("10.77.0.1"), QStringLiteral("255.255.0.0")},
      DataFolder{dir.path() + QLatin1Char('/'), DataFolderKind::Program, {}});
  QStringList journal;
  core.report().setJournal([&journal](const QString& l) { journal << l; });
  prompts.setReport([&core](const QString& l) { core.report().reportNote(l); });
  WindowRules rules(core);
  core.initialise();
  ASSERT_FALSE(core.report().enabled());
  EXPECT_EQ(journal, QStringList{report_text::StartBanner});

  core.persistence().access().setProtection(true);
  core.persistence().startUpWithout(OperatingMode::Manager);
  EXPECT_EQ(core.mode, OperatingMode::Manager);
  EXPECT_FALSE(journal.join(QLatin1Char('|')).contains(QLatin1String("Password prompt")));

  core.control().zones().deleteAmplifier(0);
  EXPECT_EQ(journal.last(), QStringLiteral("Message: You must select one amplifier"));

  core.looks().updateAmp(1, [](AmpBlockLook& l) { l.visible = true; });
  EXPECT_FALSE(core.requestClose());
  EXPECT_TRUE(journal.last().startsWith(QStringLiteral("Question \"Confirm\"")));
  EXPECT_TRUE(journal.last().endsWith(QStringLiteral("-> \"Cancel\", the safe answer (no operator)")));
}

TEST(Service, TheOneOptionIsService) {
  const std::vector<std::pair<std::vector<const char*>, bool>> cases{
      {{"Corvane"}, false},
      {{"Corvane", "--service"}, true},
      {{"Corvane", "-platform", "offscreen"}, false},
      {{"Corvane", "-service"}, false},
      {{"Corvane", "--services"}, false},
  };
  for (const auto& [argv, service] : cases) {
    EXPECT_EQ(serviceRequested(int(argv.size()), argv.data()), service) << argv.back();
  }
}

// systemd hands the unit's StateDirectory= to the service as $STATE_DIRECTORY; without it the
// service keeps its files where the window's program would.
TEST(Service, TheDataFolderIsTheStateDirectoryWhenSystemdGivesOne) {
  QTemporaryDir state;
  QTemporaryDir program;
  const QString exe = program.path() + QStringLiteral("/Corvane");
  qputenv("STATE_DIRECTORY", state.path().toLocal8Bit() + ":/elsewhere");
  const DataFolder given = serviceDataFolder(exe);
  EXPECT_EQ(given.path, state.path() + QLatin1Char('/'));
  EXPECT_EQ(given.kind, DataFolderKind::Program);
  qunsetenv("STATE_DIRECTORY");
  const DataFolder beside = serviceDataFolder(exe);
  EXPECT_EQ(beside.path, program.path() + QLatin1Char('/'));
  EXPECT_EQ(beside.kind, DataFolderKind::Program);
}

}  // namespace
}  // namespace corvane

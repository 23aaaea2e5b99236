// The program Corvane run in this process, exactly as its main runs it, inside the isolated
// network with the simulated fleet: the password prompt, the start-up option and the close
// query on the window's close button. Modal dialogs are answered from a timer, as an operator
// would answer them; nothing of this drive exists in the program itself.
#include "app/app_core.h"
#include "e2e/fleet_core.h"
#include "e2e/sim_fleet.h"
#include "link/frames/frames.h"
#include "monitor/monitor.h"
#include "persist/file_store.h"
#include "support/fake_link.h"
#include "support/fake_prompts.h"
#include "support/pixels.h"
#include "support/virtual_clock.h"
#include "ui/corvane_app.h"
#include "ui/widgets/fader.h"
#include "ui/window/main_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMap>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <csignal>

namespace corvane::e2e {
namespace {

// Answers every modal dialog that opens: the password prompt with `password`, a question with
// "Yes", a message with its only button; records what each one said.
class Operator {
 public:
  explicit Operator(QString password) : password_(std::move(password)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
    timer_.start(20);
  }
  QStringList seen;

 private:
  void answer() {
    QWidget* w = QApplication::activeModalWidget();
    if (auto* prompt = qobject_cast<QDialog*>(w);
        prompt && prompt->objectName() == QLatin1String("U_Password")) {
      const auto* label = prompt->findChild<QLabel*>(QStringLiteral("Label_Password"));
      seen << QStringLiteral("prompt ") + prompt->windowTitle() + QLatin1Char('|') +
                  (label ? label->text() : QString());
      if (auto* field = prompt->findChild<QLineEdit*>()) field->setText(password_);
      prompt->accept();
    } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
      seen << box->windowTitle() + QStringLiteral(": ") + box->text();
      const QList<QAbstractButton*> buttons = box->buttons();
      for (QAbstractButton* b : buttons) {
        if (b->text() == QLatin1String("Yes") || buttons.size() == 1) {
          b->click();
          return;
        }
      }
    }
  }

  QString password_;
  QTimer timer_;
};

// The commands ampsim received on its command port since `from` bytes of its datagram log,
// counted per amplifier address and command frame (hex, as the log writes it).
struct ReceivedCommands {
  QMap<QString, QMap<QString, int>> byAddress;
  [[nodiscard]] int count(const QString& address, const QByteArray& frame) const {
    return byAddress.value(address).value(QString::fromLatin1(frame.toHex(' ').toUpper()));
  }
};

ReceivedCommands receivedSince(const QString& logPath, qint64 from) {
  ReceivedCommands out;
  QFile f(logPath);
  if (!f.open(QIODevice::ReadOnly) || !f.seek(from)) return out;
  // "HH:mm:ss.zzz in  10.77.1.1:1001 <- 10.77.0.1:26000 AD .. DA"
  for (const QByteArray& raw : f.readAll().split('\n')) {
    const QStringList w = QString::fromLatin1(raw).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (w.size() < 6 || w.at(1) != QLatin1String("in") || !w.at(2).endsWith(QLatin1String(":1001"))) continue;
    const QString address = w.at(2).section(QLatin1Char(':'), 0, 0);
    ++out.byAddress[address][w.mid(5).join(QLatin1Char(' '))];
  }
  return out;
}

qint64 fileSize(const QString& path) { return QFileInfo(path).size(); }

QByteArray telemetryRequest(frames::Command c) {
  const char constant[1] = {char(frames::kTelemetryConstant)};
  return frames::buildCommand(c, QByteArrayView(constant, 1));
}

// Drags a fader's pointer to `fraction` of its height, as a mouse does.
void dragFader(QWidget* widget, double fraction) {
  // The hand takes hold of the pointer where it stands: a press on the track moves nothing.
  auto* fader = qobject_cast<ui::Fader*>(widget);
  ASSERT_NE(fader, nullptr);
  const QPoint from(fader->width() / 2, fader->yOf(fader->value()));
  const QPointF to(from.x(), fader->height() * fraction);
  QTest::mousePress(fader, Qt::LeftButton, {}, from);
  QMouseEvent move(QEvent::MouseMove, to, fader->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(fader, &move);
  QTest::mouseRelease(fader, Qt::LeftButton, {}, to.toPoint());
}

// The program's main window once runCorvane has made it; null before.
ui::MainWindow* mainWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<ui::MainWindow*>(w)) return m;
  return nullptr;
}

// Ends the program's event loop with 2 once `ms` have passed, unless the test ends first: a
// guard left pending by one test must not end the program of a later one.
class Deadline {
 public:
  explicit Deadline(int ms) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    timer_.start(ms);
  }

 private:
  QTimer timer_;
};

// A program ended by an earlier run may have asked the application to quit once more after
// its event loop had returned (the close sequence again on the last window's close); that
// request would end the next run's password prompt at once. A turn of the application's own
// loop clears it.
void clearPendingQuit() {
  QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
}

class ProgramE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    QString why;
    ASSERT_TRUE(SimFleet::inIsolatedNetwork(&why)) << why.toStdString();
    folder = dir.path() + QLatin1Char('/');
    for (const char* sub : {"Presets", "Scenes", "Reports"}) QDir(folder).mkpath(QString::fromLatin1(sub));
  }

  // The program folder of an installation whose settings ask for a password and load the
  // last scene at start, and whose last scene holds `amps` amplifiers of the fleet; written
  // by the program's own writers.
  void prepare(const QString& password, int amps) {
    test::FakeUdpLink link;
    test::VirtualClock clock;
    test::FakePrompts prompts;
    AppCore core(link, clock, prompts,
                 {program(), SimFleet::workstationAddress(), QStringLiteral("255.255.0.0")});
    core.initialise();
    AccessControl& access = core.persistence().access();
    access.setProtection(true);
    access.setPassword(PasswordKind::Manager, StoredPassword::fromEntry(password, access.iterations()));
    core.persistence().settings().startupOption = 7;  // the last scene
    AmpRegistry& r = core.registry();
    for (int p = 1; p <= amps; ++p) {
      const QString address = QStringLiteral("10.77.1.%1").arg(p);
      r.appendScanAddress(address);
      r.amp(p).ipAddress = address;
      r.amp(p).id = QStringLiteral("Amp%1").arg(p);
      r.amp(p).control.zone = 1;  // an amplifier without a zone gets no block
      r.displayOrder.at(std::size_t(p)) = p;
    }
    r.ampCount = amps;
    r.displayCount = amps;
    core.persistence().saveAtExit();
    ASSERT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(", ").toStdString();
  }

  QString program() const { return folder + QStringLiteral("Corvane"); }
  // The built program and its window module, as a portable copy holds them.
  bool copyProgram() const {
    return QFile::copy(QStringLiteral(CORVANE_BINARY), program()) &&
           QFile::copy(QStringLiteral(CORVANE_WINDOW_MODULE),
                       folder + QFileInfo(QStringLiteral(CORVANE_WINDOW_MODULE)).fileName());
  }
  QString settingsPath() const { return folder + QStringLiteral("corvane.ini"); }
  QString lastScenePath() const { return folder + QStringLiteral("Presets/S0.SCN"); }

  static QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static QString master(SimFleet& fleet, int n) {
    return fleet.amp(n).value(QStringLiteral("master")).toString();
  }

  QTemporaryDir dir;
  QString folder;
};

TEST_F(ProgramE2e, AskedPasswordStartUpOptionAndCloseWriteSettingsAndTheLastScene) {
  SimFleet fleet({"--count", "2"});
  ASSERT_TRUE(fleet.start()) << fleet.error().toStdString();
  prepare(QStringLiteral("boss"), 2);
  const QByteArray settingsBefore = bytes(settingsPath());
  ASSERT_FALSE(settingsBefore.isEmpty());

  Operator op(QStringLiteral("boss"));
  int terminated = 0;
  bool closing = false;
  QTimer watch;
  ProgramStart start;
  start.executablePath = program();
  start.terminate = [&] {
    ++terminated;
    QCoreApplication::exit(0);
  };
  start.started = [&](AppCore& core) {
    EXPECT_EQ(core.mode, OperatingMode::Manager);
    // Once the start-up option has loaded the last scene, both files go, and the operator
    // closes the window: the close query writes them again.
    QObject::connect(&watch, &QTimer::timeout, [&] {
      const bool loaded = core.registry().ampCount == 2 && core.looks().anyAmpShown() &&
                          !core.persistence().scenes().sceneLoading();
      if (closing || !loaded) return;
      closing = true;
      QFile::remove(settingsPath());
      QFile::remove(lastScenePath());
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("FPrincipal_Corvane")) w->close();
      }
    });
    watch.start(50);
  };
  const Deadline deadline(60000);
  EXPECT_EQ(runCorvane(start), 0);

  EXPECT_TRUE(closing) << "the last scene was not loaded";
  EXPECT_EQ(terminated, 1);
  ASSERT_GE(op.seen.size(), 2);
  EXPECT_EQ(op.seen.at(0), QStringLiteral("prompt Password |Enter Password:"));
  EXPECT_EQ(op.seen.at(1),
            QStringLiteral("Confirm: The current scene data will be lost.\nDo you want to continue?"));
  // Written again: the same stored password, protection and start-up option.
  const ProfileDocument settings = loadProfile(DiskFileStore(), settingsPath());
  EXPECT_TRUE(
      StoredPassword::digestOnly(settings.readString(QStringLiteral("Usuario1"), QStringLiteral("Valor"), {}))
          .matches(QStringLiteral("boss")));
  EXPECT_EQ(settings.readInt(QStringLiteral("Act"), QStringLiteral("Valor"), 0), 1);
  EXPECT_EQ(settings.readInt(QStringLiteral("Iniciar Aplicacion"), QStringLiteral("Valor"), 0), 7);
  const QByteArray scene = bytes(lastScenePath());
  EXPECT_TRUE(scene.contains("10.77.1.1") && scene.contains("10.77.1.2")) << scene.toStdString();
  // The close sequence released both amplifiers.
  EXPECT_TRUE(master(fleet, 1).isEmpty());
  EXPECT_TRUE(master(fleet, 2).isEmpty());
}

TEST_F(ProgramE2e, ARejectedPasswordEndsTheProgramBeforeAnyAmplifierIsContacted) {
  SimFleet fleet({"--count", "1"});
  ASSERT_TRUE(fleet.start()) << fleet.error().toStdString();
  prepare(QStringLiteral("boss"), 1);
  const QByteArray settingsBefore = bytes(settingsPath());

  Operator op(QStringLiteral("guess"));
  int terminated = 0;
  bool started = false;
  ProgramStart start;
  start.executablePath = program();
  start.terminate = [&] { ++terminated; };
  start.started = [&](AppCore&) { started = true; };
  EXPECT_EQ(runCorvane(start), 1);

  EXPECT_FALSE(started);
  EXPECT_EQ(terminated, 1);
  EXPECT_EQ(op.seen, QStringList({"prompt Password |Enter Password:",
                                  "Corvane: Incorrect password, the application will be closed."}));
  EXPECT_EQ(bytes(settingsPath()), settingsBefore);
  EXPECT_TRUE(master(fleet, 1).isEmpty());
}

// Two copies from two folders both started (the lock is per data folder) and the second ran
// without its ports. A port held by another program is named and the start ends, as a second
// start in the same folder does; nothing is sent.
TEST_F(ProgramE2e, APortHeldByAnotherProgramIsNamedAndTheStartEnds) {
  SimFleet fleet({"--count", "1"});
  ASSERT_TRUE(fleet.start()) << fleet.error().toStdString();
  prepare(QStringLiteral("boss"), 1);
  const QString self = [] {
    QFile comm(QStringLiteral("/proc/self/comm"));
    return comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : QString();
  }();
  for (const quint16 port : {frames::kReplyPort, frames::kCommandSourcePort}) {
    SCOPED_TRACE(port);
    QUdpSocket other;
    ASSERT_TRUE(other.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress));
    Operator op(QStringLiteral("boss"));
    bool started = false;
    ProgramStart start;
    start.executablePath = program();
    start.terminate = [] { QCoreApplication::exit(0); };
    // A start that goes through is ended again at once.
    start.started = [&](AppCore& core) {
      started = true;
      QTimer::singleShot(0, [&core] { core.closeApplication(); });
    };
    EXPECT_EQ(runCorvane(start), 1);
    EXPECT_FALSE(started);
    ASSERT_EQ(op.seen.size(), 1) << op.seen.join(" | ").toStdString();
    EXPECT_EQ(op.seen.first(),
              QStringLiteral("Corvane: UDP port %1 is already in use by %2 (process %3).\nCorvane cannot "
                             "reach the amplifiers beside it and will close.")
                  .arg(port)
                  .arg(self)
                  .arg(QCoreApplication::applicationPid()));
    EXPECT_TRUE(master(fleet, 1).isEmpty());
  }
}

// One desk, one service: the service (the real program with --service, from a folder of its
// own) and the window's program on one machine. Whichever starts second names the one that
// holds the fleet's ports and ends: the window with its message, the service on stderr (the
// journal) with a failure code.
TEST_F(ProgramE2e, TheDeskAndTheServiceDoNotBothClaimTheFleet) {
  SimFleet fleet({"--count", "1"});
  ASSERT_TRUE(fleet.start()) << fleet.error().toStdString();
  prepare(QStringLiteral("boss"), 1);
  QTemporaryDir serviceDir;
  const QString serviceProgram = serviceDir.path() + QStringLiteral("/Corvane");
  ASSERT_TRUE(QFile::copy(QStringLiteral(CORVANE_BINARY), serviceProgram));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  env.insert(QStringLiteral("STATE_DIRECTORY"), serviceDir.path());
  const QString refusal = QStringLiteral(
      "UDP port 25000 is already in use by %1 (process %2).\nCorvane cannot reach the amplifiers beside it "
      "and "
      "will close.");

  {  // The service first: the desk refuses to start.
    QProcess service;
    service.setProcessEnvironment(env);
    service.start(serviceProgram, {QStringLiteral("--service")});
    ASSERT_TRUE(service.waitForStarted(10000));
    const qint64 pid = service.processId();
    ASSERT_TRUE(QTest::qWaitFor(
        [&service] {
          return service.state() != QProcess::Running ||
                 service.readAllStandardError().contains("***** Start Corvane *****");
        },
        15000));
    Operator op(QStringLiteral("boss"));
    bool started = false;
    ProgramStart start;
    start.executablePath = program();
    start.terminate = [] { QCoreApplication::exit(0); };
    start.started = [&](AppCore& core) {
      started = true;
      QTimer::singleShot(0, [&core] { core.closeApplication(); });
    };
    EXPECT_EQ(runCorvane(start), 1);
    ::kill(pid_t(pid), SIGTERM);
    EXPECT_TRUE(service.waitForFinished(15000));
    EXPECT_FALSE(started);
    EXPECT_EQ(op.seen,
              QStringList{QStringLiteral("Corvane: ") + refusal.arg(QStringLiteral("Corvane")).arg(pid)});
  }

  {  // The desk first: the service ends with the reason in the journal.
    Operator op(QStringLiteral("boss"));
    QProcess service;
    int serviceCode = -1;
    QString journal;
    ProgramStart start;
    start.executablePath = program();
    start.terminate = [] { QCoreApplication::exit(0); };
    start.started = [&](AppCore& core) {
      QObject::connect(&service, &QProcess::finished, [&](int code) {
        serviceCode = code;
        journal = QString::fromLocal8Bit(service.readAllStandardError());
        core.closeApplication();
      });
      service.setProcessEnvironment(env);
      service.start(serviceProgram, {QStringLiteral("--service")});
    };
    const Deadline deadline(30000);
    clearPendingQuit();
    EXPECT_EQ(runCorvane(start), 0);
    EXPECT_EQ(serviceCode, 1);
    const QString self = [] {
      QFile comm(QStringLiteral("/proc/self/comm"));
      return comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : QString();
    }();
    EXPECT_EQ(journal, refusal.arg(self).arg(QCoreApplication::applicationPid()) + QLatin1Char('\n'));
  }
}

// Quick presets through the window: "Save Presets" keeps S3, a fader moves on, and "Load Preset
// S3" from the menu brings the fleet back to the saved attenuation.
TEST_F(ProgramE2e, SavePresetS3ThenLoadItFromTheMenuRestoresTheAttenuation) {
  SimFleet fleet({"--count", "2"});
  ASSERT_TRUE(fleet.start()) << fleet.error().toStdString();
  prepare(QStringLiteral("boss"), 2);
  Operator op(QStringLiteral("boss"));
  enum class Step { Loaded, Moved, Saved, MovedAgain, Restored, Done } step = Step::Loaded;
  int saved = -1;
  int moved = -1;
  QTimer drive;
  ProgramStart start;
  start.executablePath = program();
  start.terminate = [] { QCoreApplication::exit(0); };
  start.started = [&](AppCore& core) {
    QObject::connect(&drive, &QTimer::timeout, [&] {
      ui::MainWindow* window = mainWindow();
      if (window == nullptr) return;
      const int att = fleet.amp(1).value(QStringLiteral("attA")).toInt();
      switch (step) {
        case Step::Loaded:
          if (core.registry().ampCount != 2 || !core.looks().anyAmpShown() ||
              core.persistence().scenes().sceneLoading() || core.timers().isActive(TimerId::Timer_Eventos))
            return;
          dragFader(window->findChild<QWidget*>(QStringLiteral("Fader_A_1")), 0.25);
          step = Step::Moved;
          return;
        case Step::Moved:
          if (att == 0) return;
          saved = att;
          // "Save Presets" is modal: chosen and confirmed from inside its own loop.
          QTimer::singleShot(200, [] {
            auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (form == nullptr || form->objectName() != QLatin1String("U_Salvar_Presets")) return;
            form->findChild<QAbstractButton*>(QStringLiteral("Radio_S3"))->click();
            form->accept();
          });
          window->menuAction(CommandId::SavePreset)->trigger();
          step = Step::Saved;
          return;
        case Step::Saved:
          dragFader(window->findChild<QWidget*>(QStringLiteral("Fader_A_1")), 0.6);
          step = Step::MovedAgain;
          return;
        case Step::MovedAgain:
          if (att == saved || att == 0) return;
          moved = att;
          window->menuAction(CommandId::LoadPreset3)->trigger();  // "Confirm" is answered "Yes"
          step = Step::Restored;
          return;
        case Step::Restored:
          if (att != saved || core.persistence().scenes().sceneLoading()) return;
          step = Step::Done;
          window->close();
          return;
        case Step::Done:
          return;
      }
    });
    drive.start(200);
  };
  const Deadline deadline(90000);
  runCorvane(start);
  ASSERT_EQ(step, Step::Done) << "stopped at step " << int(step)
                              << "; seen: " << op.seen.join(" | ").toStdString();
  EXPECT_NE(moved, saved);
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("Presets/S3.SCN")));
  EXPECT_EQ(fleet.amp(1).value(QStringLiteral("attA")).toInt(), saved);
}

// The real program, started from a prepared folder: its start-up option restores the last scene
// of three amplifiers at the fleet (attenuation and mute), and SIGTERM releases them with the
// close sequence and writes the exit banner, without a question.
TEST_F(ProgramE2e, TheRealBinaryRestoresTheLastSceneAndReleasesTheFleetOnSigterm) {
  SimFleet fleet({"--count", "3"});
  ASSERT_TRUE(fleet.start()) << fleet.error().toStdString();
  {
    test::FakeUdpLink link;
    test::VirtualClock clock;
    test::FakePrompts prompts;
    AppCore core(link, clock, prompts,
                 {program(), SimFleet::workstationAddress(), QStringLiteral("255.255.0.0")});
    core.initialise();
    saveLastSceneOfThree(core);
    ASSERT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(", ").toStdString();
  }
  // The program keeps its files beside itself: a copy of it in the prepared folder.
  ASSERT_TRUE(copyProgram());
  QProcess corvane;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  corvane.setProcessEnvironment(env);
  corvane.start(program(), {});
  ASSERT_TRUE(corvane.waitForStarted(10000));
  const auto restored = [&fleet] {
    const QJsonObject a1 = fleet.amp(1);
    return (a1.value(QStringLiteral("attA")).toInt() & 0x7F) != 0 &&
           fleet.amp(2).value(QStringLiteral("muteB")).toBool() &&
           !fleet.amp(3).value(QStringLiteral("master")).toString().isEmpty();
  };
  const bool done = QTest::qWaitFor(restored, 30000);
  ::kill(pid_t(corvane.processId()), SIGTERM);
  const bool ended = corvane.waitForFinished(15000);
  if (!ended) corvane.kill();
  ASSERT_TRUE(done) << "not restored: " << fleet.output().toStdString();
  ASSERT_TRUE(ended);
  EXPECT_EQ(corvane.exitStatus(), QProcess::NormalExit);
  for (int n = 1; n <= 3; ++n) EXPECT_TRUE(master(fleet, n).isEmpty()) << n;
  EXPECT_GE(
      fleet.amp(1).value(QStringLiteral("commands")).toObject().value(QStringLiteral("Disconnect")).toInt(),
      5);
  QString report;
  for (const QFileInfo& f : QDir(folder + QStringLiteral("Reports")).entryInfoList(QDir::Files))
    report += QString::fromLatin1(bytes(f.filePath()));
  EXPECT_TRUE(report.contains(QStringLiteral("***** Exit Corvane  *****"))) << report.toStdString();
}

// A stop by signal saved nothing: an amplifier left at 44 dB came back at the older, louder
// value of the last scene at the next start. The program run here as its main runs it: the
// last scene is restored, a fader moves, and SIGTERM or SIGHUP (a shutdown, a logout) saves the
// settings and the last scene with the new position, without the question, then releases the
// fleet.
TEST_F(ProgramE2e, AStopBySignalSavesTheMovedFaderInTheLastScene) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    SimFleet fleet({"--count", "2"});
    ASSERT_TRUE(fleet.start()) << fleet.error().toStdString();
    prepare(QStringLiteral("boss"), 2);
    Operator op(QStringLiteral("boss"));
    enum class Step { Loaded, Moved, Stopped } step = Step::Loaded;
    int restoredCode = -1;
    int moved = 99;
    QTimer drive;
    ProgramStart start;
    start.executablePath = program();
    start.terminate = [] { QCoreApplication::exit(0); };
    start.started = [&](AppCore& core) {
      QObject::connect(&drive, &QTimer::timeout, [&] {
        ui::MainWindow* window = mainWindow();
        if (window == nullptr) return;
        const int att = fleet.amp(1).value(QStringLiteral("attA")).toInt();
        switch (step) {
          case Step::Loaded:
            if (core.registry().ampCount != 2 || !core.looks().anyAmpShown() ||
                core.persistence().scenes().sceneLoading() || core.timers().isActive(TimerId::Timer_Eventos))
              return;
            restoredCode = att;
            dragFader(window->findChild<QWidget*>(QStringLiteral("Fader_A_1")), 0.6);
            step = Step::Moved;
            return;
          case Step::Moved:
            if (att == restoredCode) return;  // the new position has reached the amplifier
            moved = core.registry().amp(1).control.a.faderPosition;
            // Written again by the stop.
            QFile::remove(settingsPath());
            QFile::remove(lastScenePath());
            step = Step::Stopped;
            ::raise(signal);
            return;
          case Step::Stopped:
            return;
        }
      });
      drive.start(200);
    };
    const Deadline deadline(90000);
    clearPendingQuit();
    EXPECT_EQ(runCorvane(start), 0);
    ASSERT_EQ(step, Step::Stopped) << "seen: " << op.seen.join(" | ").toStdString();
    EXPECT_NE(moved, 0);
    EXPECT_TRUE(QFile::exists(settingsPath()));
    DiskFileStore store;
    EXPECT_EQ(loadProfile(store, lastScenePath())
                  .readInt(QStringLiteral("POSICION FADER A"), QStringLiteral("1"), 99),
              moved);
    EXPECT_TRUE(master(fleet, 1).isEmpty());  // released after the save
    EXPECT_FALSE(op.seen.join(QLatin1Char('|')).contains(QLatin1String("Confirm")));
  }
}

// The real program, stopped by SIGTERM or SIGHUP after restoring the last scene: it ends normally
// and writes the settings file and the last scene again.
TEST_F(ProgramE2e, TheRealBinaryWritesSettingsAndLastSceneOnAStopBySignal) {
  ASSERT_TRUE(copyProgram());
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    SimFleet fleet({"--count", "2"});
    ASSERT_TRUE(fleet.start()) << fleet.error().toStdString();
    {
      test::FakeUdpLink link;
      test::VirtualClock clock;
      test::FakePrompts prompts;
      AppCore core(link, clock, prompts,
                   {program(), SimFleet::workstationAddress(), QStringLiteral("255.255.0.0")});
      core.initialise();
      core.persistence().settings().startupOption = 7;  // the last scene
      AmpRegistry& r = core.registry();
      r.initialiseRegistry(SimFleet::workstationAddress());
      for (int p = 1; p <= 2; ++p) {
        const QString address = QStringLiteral("10.77.1.%1").arg(p);
        r.appendScanAddress(address);
        r.amp(p).ipAddress = address;
        r.amp(p).id = QStringLiteral("Amp%1").arg(p);
        r.amp(p).control.zone = 1;
        r.displayOrder.at(std::size_t(p)) = p;
      }
      r.amp(1).control.a.faderPosition = -12;
      r.ampCount = r.displayCount = 2;
      core.persistence().saveAtExit();
      ASSERT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(", ").toStdString();
    }
    QProcess corvane;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    corvane.setProcessEnvironment(env);
    corvane.start(program(), {});
    ASSERT_TRUE(corvane.waitForStarted(10000));
    const bool restored = QTest::qWaitFor(
        [&fleet] {
          return (fleet.amp(1).value(QStringLiteral("attA")).toInt() & 0x7F) != 0 &&
                 !fleet.amp(2).value(QStringLiteral("master")).toString().isEmpty();
        },
        30000);
    QTest::qWait(1000);
    ASSERT_TRUE(QFile::remove(settingsPath()));
    ASSERT_TRUE(QFile::remove(lastScenePath()));
    ::kill(pid_t(corvane.processId()), signal);
    const bool ended = corvane.waitForFinished(15000);
    if (!ended) corvane.kill();
    ASSERT_TRUE(restored) << "not restored: " << fleet.output().toStdString();
    ASSERT_TRUE(ended);
    EXPECT_EQ(corvane.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(corvane.exitCode(), 0);
    EXPECT_TRUE(master(fleet, 1).isEmpty());
    EXPECT_TRUE(QFile::exists(settingsPath()));
    DiskFileStore store;
    EXPECT_EQ(loadProfile(store, lastScenePath())
                  .readInt(QStringLiteral("POSICION FADER A"), QStringLiteral("1"), 99),
              -12);
  }
}

// A new installation: "Scan Amps" finds the fleet, "Config Amps" names, zones and bridges it,
// and the amplifiers hold what was written; then the blocks work the fleet: a double-click
// switches an amplifier on, a fader drag attenuates, a shorted load lights the alarm.
// Alarms held at an amplifier reach the screen in their colours: red temperature, protection
// and clip lights on the amplifier that runs, the yellow stand-by light on the one that does
// not, the zone's and the master's lights red; read from the window's pixels.
TEST_F(ProgramE2e, ForcedAlarmsAndStandByAreLitInTheirColoursOnTheScreen) {
  namespace px = test::pixels;
  SimFleet fleet({"--count", "2", "--variation", "0"});
  ASSERT_TRUE(fleet.start()) << fleet.error().toStdString();
  Operator op(QString{});
  enum class Step { Scan, Configure, StandBy, PowerOn, Alarms, Done } step = Step::Scan;
  QTimer drive;
  ProgramStart start;
  start.executablePath = program();
  start.terminate = [] { QCoreApplication::exit(0); };
  std::string last;  // what the awaited light showed at the last look
  start.started = [&](AppCore&) {
    QObject::connect(&drive, &QTimer::timeout, [&] {
      ui::MainWindow* window = mainWindow();
      if (window == nullptr) return;
      const auto named = [window](const QString& name) { return window->findChild<QWidget*>(name); };
      const auto shows = [&](const QString& name, const QColor& c) {
        const ::testing::AssertionResult r = px::lightShows(named(name), c);
        if (!r) last = r.message();
        return bool(r);
      };
      switch (step) {
        case Step::Scan:
          if (!window->toolAction(CommandId::ScanAmps)->isEnabled()) return;
          window->toolAction(CommandId::ScanAmps)->trigger();
          step = Step::Configure;
          return;
        case Step::Configure: {
          QDialog* form = nullptr;
          for (auto* d : window->findChildren<QDialog*>(QStringLiteral("Form_Config")))
            if (d->isVisible()) form = d;
          if (form == nullptr || form->findChild<QLineEdit*>(QStringLiteral("Edit_ID_2")) == nullptr) return;
          form->findChild<QPushButton*>(QStringLiteral("Button_OK"))->click();
          step = Step::StandBy;
          return;
        }
        case Step::StandBy:
          // Both amplifiers are off: in stand-by.
          if (!shows(QStringLiteral("Led_StBy_2"), px::rgb(255, 255, 0))) return;
          // The blocks take double-clicks once their handlers are back (2.5 s after the apply).
          QTimer::singleShot(
              2600, [named] { QTest::mouseDClick(named(QStringLiteral("B_ON_1")), Qt::LeftButton); });
          step = Step::PowerOn;
          return;
        case Step::PowerOn:
          if (!fleet.amp(1).value(QStringLiteral("power")).toBool()) return;
          fleet.command(QStringLiteral("force 1 a clip on"));
          fleet.command(QStringLiteral("force 1 b temp on"));
          step = Step::Alarms;
          return;
        case Step::Alarms:
          for (const char* light : {"Led_Clip_A_1", "Led_Temp_B_1", "Led_Fault_B_1"})
            if (!shows(QString::fromLatin1(light), px::rgb(255, 0, 0))) return;
          if (!shows(QStringLiteral("Led_StBy_2"), px::rgb(255, 255, 0))) return;
          // The zone's and the master's lights: protection, and a member off.
          for (const char* light : {"Led_F_Grupo_1", "Led_PROT_Master", "Led_Off_Grupo_1", "Led_OFF_Master"})
            if (!shows(QString::fromLatin1(light), px::rgb(255, 0, 0))) return;
          px::keep(px::shot(window), QStringLiteral("alarms-and-stand-by"));
          step = Step::Done;
          window->close();  // the close query is answered "Yes"
          return;
        case Step::Done:
          return;
      }
    });
    drive.start(100);
  };
  const Deadline deadline(90000);
  EXPECT_EQ(runCorvane(start), 0);
  ASSERT_EQ(step, Step::Done) << "stopped at step " << int(step) << ": " << last
                              << "; seen: " << op.seen.join(" | ").toStdString();
}

TEST_F(ProgramE2e, ScanConfigureAndOperateTheFleetThroughTheWindow) {
  const QString log = dir.path() + QStringLiteral("/ampsim.log");
  SimFleet fleet({"--count", "8", "--variation", "0", "--log", log});
  ASSERT_TRUE(fleet.start()) << fleet.error().toStdString();
  Operator op(QString{});
  int terminated = 0;
  enum class Step {
    Scan,
    Configure,
    Written,
    Reduced,
    Complete,
    PowerOn,
    Fader,
    Load,
    Done
  } step = Step::Scan;
  QTimer drive;
  ProgramStart start;
  start.executablePath = program();
  start.terminate = [&] {
    ++terminated;
    QCoreApplication::exit(0);
  };
  int trees = 0;
  int members = 0;
  int shownBlocks = 0;
  quint8 sentCode = 0;
  QString loadText;
  // The view buttons' telemetry requests, as ampsim received them after each click.
  QElapsedTimer sinceClick;
  qint64 logAt = 0;
  ReceivedCommands reduced;
  ReceivedCommands complete;
  QByteArray fullRequest;
  start.started = [&](AppCore& core) {
    QObject::connect(&drive, &QTimer::timeout, [&] {
      ui::MainWindow* window = mainWindow();
      if (window == nullptr) return;
      const auto named = [window](const QString& name) { return window->findChild<QWidget*>(name); };
      switch (step) {
        case Step::Scan:
          if (!window->toolAction(CommandId::ScanAmps)->isEnabled()) return;
          window->toolAction(CommandId::ScanAmps)->trigger();
          step = Step::Configure;
          return;
        case Step::Configure: {
          QDialog* form = nullptr;
          for (auto* d : window->findChildren<QDialog*>(QStringLiteral("Form_Config")))
            if (d->isVisible()) form = d;
          if (form == nullptr) return;
          for (int row = 1; row <= 8; ++row) {
            auto* id = form->findChild<QLineEdit*>(QStringLiteral("Edit_ID_%1").arg(row));
            if (id == nullptr) return;  // not all rows yet
            id->setText(QStringLiteral("Stage %1").arg(row));
            emit id->textEdited(id->text());
            auto* zone = form->findChild<QComboBox*>(QStringLiteral("Edit_Zona_%1").arg(row));
            const int item = row <= 4 ? 0 : 1;
            zone->setCurrentIndex(item);
            emit zone->activated(item);
          }
          form->findChild<QCheckBox*>(QStringLiteral("Ckeck_Bridge_8"))->click();
          form->findChild<QPushButton*>(QStringLiteral("Button_OK"))->click();
          step = Step::Written;
          return;
        }
        case Step::Written: {
          for (int n = 1; n <= 8; ++n)
            if (!fleet.amp(n).value(QStringLiteral("id")).toString().startsWith(QStringLiteral("Stage")))
              return;
          auto* tree = window->findChild<QTreeWidget*>(QStringLiteral("Arbol_Zonas"));
          trees = tree->topLevelItemCount();
          for (int i = 0; i < trees; ++i) members += tree->topLevelItem(i)->childCount();
          for (int p = 1; p <= 8; ++p) {
            QWidget* block = named(QStringLiteral("BloqueControl_%1").arg(p));
            if (block != nullptr && block->isVisibleTo(window)) ++shownBlocks;
          }
          if (!window->toolAction(CommandId::ReducedView)->isEnabled()) return;
          logAt = fileSize(log);
          window->toolAction(CommandId::ReducedView)->trigger();
          sinceClick.start();
          step = Step::Reduced;
          return;
        }
        case Step::Reduced:
          if (sinceClick.elapsed() < 1000) return;
          reduced = receivedSince(log, logAt);
          logAt = fileSize(log);
          fullRequest = telemetryRequest(fullRequestCommand(core.monitor().settings.telemetryRequest));
          window->toolAction(CommandId::CompleteView)->trigger();
          sinceClick.start();
          step = Step::Complete;
          return;
        case Step::Complete:
          if (sinceClick.elapsed() < 1000) return;
          complete = receivedSince(log, logAt);
          // The blocks take double-clicks once their handlers are back (2.5 s after the apply).
          QTimer::singleShot(
              1500, [named] { QTest::mouseDClick(named(QStringLiteral("B_ON_1")), Qt::LeftButton); });
          step = Step::PowerOn;
          return;
        case Step::PowerOn: {
          if (!fleet.amp(1).value(QStringLiteral("power")).toBool()) return;
          // Amplifier 2 is on zone 1's page: its channel A fader dragged down a third.
          dragFader(named(QStringLiteral("Fader_A_2")), 1.0 / 3);
          step = Step::Fader;
          return;
        }
        case Step::Fader: {
          const int att = fleet.amp(2).value(QStringLiteral("attA")).toInt();
          if (att == 0) return;
          sentCode = quint8(att);
          fleet.command(QStringLiteral("load 1 a short"));
          step = Step::Load;
          return;
        }
        case Step::Load:
          loadText = core.looks().amp(1).a.load.text;
          // The Z box turns red and the zone's "Z" light comes on.
          if (!core.registry().amp(1).control.a.loadAlarm ||
              core.looks().amp(1).a.load.background != colour::Red || !core.looks().zone(1).loadAlarm.on)
            return;
          step = Step::Done;
          window->close();  // the close query is answered "Yes"
          return;
        case Step::Done:
          return;
      }
    });
    drive.start(100);
  };
  const Deadline deadline(120000);
  EXPECT_EQ(runCorvane(start), 0);

  ASSERT_EQ(step, Step::Done) << "stopped at step " << int(step) << ", load box " << loadText.toStdString()
                              << "; seen: " << op.seen.join(" | ").toStdString();
  EXPECT_EQ(terminated, 1);
  EXPECT_EQ(trees, 2);
  EXPECT_EQ(members, 8);
  EXPECT_EQ(shownBlocks, 4);  // zone 1's page
  // "Reduced View" asks every amplifier for its status, also those of the shown zone; the
  // complete view asks the shown zone in full and the others for their status, 5 times each.
  const QByteArray status = telemetryRequest(frames::Command::RequestStatus);
  for (int n = 1; n <= 8; ++n) {
    const QString address = QStringLiteral("10.77.1.%1").arg(n);
    EXPECT_GE(reduced.count(address, status), 5) << n;
    EXPECT_EQ(reduced.count(address, fullRequest), 0) << n;
    EXPECT_GE(complete.count(address, n <= 4 ? fullRequest : status), 5) << n;
    EXPECT_EQ(complete.count(address, fullRequest) > 0, n <= 4) << n;
  }
  for (int n = 1; n <= 8; ++n) {
    const QJsonObject a = fleet.amp(n);
    EXPECT_EQ(a.value(QStringLiteral("zone")).toInt(), n <= 4 ? 1 : 2) << n;
    const QString id = a.value(QStringLiteral("id")).toString();
    EXPECT_TRUE(id.startsWith(QStringLiteral("Stage %1").arg(n))) << id.toStdString();
    // The bridge flag travels as the 9th character of the name.
    EXPECT_EQ(id.size() >= 9 && id.at(8) == QLatin1Char('1'), n == 8) << id.toStdString();
  }
  EXPECT_NE(sentCode & 0x7F, 0);
}

// With CORVANE_E2E_SHOTS naming a folder, the window as the test saw it, for a look at it.
void shoot(QWidget* window, const QString& name) {
  const QString folder = qEnvironmentVariable("CORVANE_E2E_SHOTS");
  if (!folder.isEmpty()) window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// A fleet switched on and playing: after "Scan Amps" and "Config Amps" the meters of the shown
// zone light with the output; after "Load Preset S1" they follow the output again (silenced at
// the fleet, dark within 2 s), and "Scan Amps" can be used once the load's restore has ended.
TEST_F(ProgramE2e, TheMetersFollowTheOutputAfterAScanAndAfterAQuickPresetLoad) {
  SimFleet fleet({"--count", "2", "--power", "on", "--level", "10", "--variation", "0"});
  ASSERT_TRUE(fleet.start()) << fleet.error().toStdString();
  Operator op(QString{});
  enum class Step { Scan, Configure, Meters, Loading, Silenced, Over } step = Step::Scan;
  int litAfterScan = 0;
  int litAfterLoad = 0;
  int litSilenced = -1;
  bool scanAfterLoad = false;
  QElapsedTimer since;
  QTimer drive;
  ProgramStart start;
  start.executablePath = program();
  start.terminate = [] { QCoreApplication::exit(0); };
  start.started = [&](AppCore& core) {
    QObject::connect(&drive, &QTimer::timeout, [&] {
      ui::MainWindow* window = mainWindow();
      if (window == nullptr) return;
      QWidget* meter = window->findChild<QWidget*>(QStringLiteral("VumA_1"));
      const int lit = meter != nullptr && meter->isVisible() ? test::pixels::litSegments(meter) : 0;
      const auto over = [&] {
        step = Step::Over;
        window->close();
      };
      switch (step) {
        case Step::Scan:
          if (!window->toolAction(CommandId::ScanAmps)->isEnabled()) return;
          window->toolAction(CommandId::ScanAmps)->trigger();
          step = Step::Configure;
          return;
        case Step::Configure:
          for (auto* d : window->findChildren<QDialog*>(QStringLiteral("Form_Config"))) {
            if (!d->isVisible() || d->findChild<QLineEdit*>(QStringLiteral("Edit_ID_2")) == nullptr) continue;
            d->findChild<QPushButton*>(QStringLiteral("Button_OK"))->click();
            step = Step::Meters;
            since.start();
          }
          return;
        case Step::Meters:
          // The apply step comes 3 s after "OK", the meter mode 3 s after the apply.
          litAfterScan = lit;
          if (lit == 0) {
            if (since.elapsed() > 15000) over();
            return;
          }
          shoot(window, QStringLiteral("meters-after-scan"));
          QTimer::singleShot(200, [] {
            auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (form == nullptr || form->objectName() != QLatin1String("U_Salvar_Presets")) return;
            form->findChild<QAbstractButton*>(QStringLiteral("Radio_S1"))->click();
            form->accept();
          });
          window->menuAction(CommandId::SavePreset)->trigger();
          window->menuAction(CommandId::LoadPreset1)->trigger();
          step = Step::Loading;
          since.start();
          return;
        case Step::Loading:
          litAfterLoad = lit;
          if (core.persistence().scenes().sceneLoading() || lit == 0) {
            if (since.elapsed() > 20000) over();
            return;
          }
          shoot(window, QStringLiteral("meters-after-load"));
          fleet.command(QStringLiteral("level all ab off"));
          step = Step::Silenced;
          since.start();
          return;
        case Step::Silenced:
          scanAfterLoad = window->toolAction(CommandId::ScanAmps)->isEnabled();
          litSilenced = lit;
          if (lit != 0 && since.elapsed() < 2000) return;
          over();
          return;
        case Step::Over:
          return;
      }
    });
    drive.start(100);
  };
  const Deadline deadline(90000);
  runCorvane(start);
  EXPECT_EQ(step, Step::Over) << "seen: " << op.seen.join(" | ").toStdString();
  EXPECT_GT(litAfterScan, 0) << "dark after the configuration";
  EXPECT_GT(litAfterLoad, 0) << "dark after the load";
  EXPECT_EQ(litSilenced, 0) << "the meter did not follow the silenced output within 2 s";
  EXPECT_TRUE(scanAfterLoad);
}

}  // namespace
}  // namespace corvane::e2e

int main(int argc, char** argv) {
  // Windows without a screen, also when ctest only lists the tests.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

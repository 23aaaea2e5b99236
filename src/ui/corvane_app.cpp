// The program Corvane around its core.
#include "ui/corvane_app.h"

#include "app/app_core.h"
#include "app/startup.h"
#include "app/window_rules.h"
#include "core/data_folder.h"
#include "core/instance_lock.h"
#include "link/frames/frames.h"
#include "link/net/local_network.h"
#include "link/net/port_holder.h"
#include "link/net/qt_timer_service.h"
#include "link/net/qt_udp_link.h"
#include "persist/settings_file.h"
#include "ui/message_prompts.h"
#include "ui/window/main_window.h"
#include "ui/window/splash.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <csignal>

namespace corvane {
namespace {

// SIGTERM, SIGINT and SIGHUP write one byte into a socket pair; the event loop reads it and runs the
// close sequence. Nothing else happens inside the signal handler.
int gSignalPipe[2] = {-1, -1};
// A logout or a closed terminal sends SIGHUP, a shutdown or a service stop SIGTERM.
constexpr std::array kStopSignals{SIGTERM, SIGINT, SIGHUP};

void onSignal(int) {
  const char b = 1;
  [[maybe_unused]] const auto n = ::write(gSignalPipe[1], &b, 1);
}

class StopSignals {
 public:
  explicit StopSignals(std::function<void()> stop) : stop_(std::move(stop)) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalPipe) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(gSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
      char b = 0;
      [[maybe_unused]] const auto n = ::read(gSignalPipe[0], &b, 1);
      if (stop_) stop_();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (const int s : kStopSignals) ::sigaction(s, &sa, nullptr);
  }
  ~StopSignals() {
    for (const int s : kStopSignals) std::signal(s, SIG_DFL);
    notifier_.reset();
    for (int& fd : gSignalPipe) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  std::function<void()> stop_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

QString portHeldMessage(quint16 port, const QString& holder) {
  const QString who = holder.isEmpty() ? QStringLiteral("another program") : holder;
  return QStringLiteral(
             "UDP port %1 is already in use by %2.\nCorvane cannot reach the amplifiers "
             "beside it and will close.")
      .arg(port)
      .arg(who);
}

}  // namespace

int applySavedZoom(const QString& executablePath) {
  // The per-user folder's name depends on it, so it is set before the folder is chosen.
  QApplication::setApplicationName(startup_text::ApplicationTitle);
  const DataFolder files = chooseDataFolder(
      programFolder(executablePath), QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
  const DiskFileStore store;
  const int percent = readZoomPercent(store, files.path + settingsFileName(executablePath));
  // Every widget, font and fixed pixel size scales with it, so the 1024 by 768 layout stays whole.
  if (percent != 100 && !qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
    qputenv("QT_SCALE_FACTOR", QByteArray::number(percent / 100.0));
  return percent;
}

int runCorvane(const ProgramStart& start) {
  QApplication::setApplicationName(startup_text::ApplicationTitle);

  // Beside the program when that folder can be written, else in the per-user folder.
  const DataFolder files = chooseDataFolder(
      programFolder(start.executablePath), QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
  // A second instance would claim the same amplifiers: refused before anything is sent.
  InstanceLock instance(files.path, settingsFileName(start.executablePath));
  if (!instance.acquire()) {
    MessagePrompts().showMessage(instance.refusal());
    return 1;
  }
  // A copy started from another folder holds no lock of ours but the same ports: beside it
  // this one would run without its reply and command ports. Refused the same way.
  for (const quint16 port : {frames::kReplyPort, frames::kCommandSourcePort}) {
    if (udpPortFree(port)) continue;
    MessagePrompts().showMessage(portHeldMessage(port, udpPortHolder(port)));
    return 1;
  }

  ui::Splash splash;
  splash.show();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

  const auto net = selectLocalNetwork(systemAdapters());
  QtUdpLink udp;
  QtTimerService timers;
  MessagePrompts prompts;
  AppCore core(udp, timers, prompts, {start.executablePath, net.address, net.netmask}, files);
  // Set before access control, which may close the program at once.
  core.setTerminate(start.terminate);
  core.registry().ownAddresses = net.addresses;
  // A stop from outside (logout, shutdown, service stop) saves what the window's close saves
  // and releases the amplifiers, without the question. Nobody may be there to answer a box:
  // a failure to save goes to the report instead.
  StopSignals stops([&core, &prompts] {
    prompts.divertMessages([&core](const QString& text) {
      qWarning("%s", qPrintable(text));
      core.report().reportNote(text);
    });
    core.stopFromOutside();
  });

  WindowRules rules(core);
  core.initialise();
  ui::MainWindow window(core, rules, [&splash](int p) { splash.setProgress(p); });
  prompts.setParent(&window);
  // The one-second and "Mains" holds keep the thread, but the window goes on painting.
  timers.setHoldHooks({[] { QApplication::setOverrideCursor(Qt::BusyCursor); },
                       [shown = QPointer<ui::MainWindow>(&window)] {
                         if (shown) shown->paintPending();
                       },
                       [] { QApplication::restoreOverrideCursor(); }});
  window.show();
  core.timers().start(TimerId::Timer_Eventos);
  window.finishShowStep();
  splash.close();
  // Access control, then the start-up option one second later. A refused password has run
  // the close sequence already.
  if (!core.persistence().startUp()) return 1;
  window.refreshCommands();

  QObject::connect(qApp, &QApplication::lastWindowClosed, &window, [&core] { core.closeApplication(); });
  if (start.started) start.started(core);
  return QApplication::exec();
}

}  // namespace corvane

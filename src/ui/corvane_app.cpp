// The program Corvane around its core.
#include "ui/corvane_app.h"

#include "app/app_core.h"
#include "app/startup.h"
#include "app/stop_signals.h"
#include "app/window_rules.h"
#include "core/data_folder.h"
#include "core/instance_lock.h"
#include "link/net/local_network.h"
#include "link/net/qt_timer_service.h"
#include "link/net/qt_udp_link.h"
#include "persist/settings_file.h"
#include "ui/message_prompts.h"
#include "ui/window/main_window.h"
#include "ui/window/splash.h"

#include <QApplication>
#include <QPointer>
#include <QStandardPaths>

namespace corvane {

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
  // A copy started from another folder, or the service, holds no lock of ours but the same
  // ports: beside it this one would run without its reply and command ports. Refused the same way.
  InstanceLock instance(files.path, settingsFileName(start.executablePath));
  if (const QString refusal = claimFleetRefusal(instance); !refusal.isEmpty()) {
    MessagePrompts().showMessage(refusal);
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

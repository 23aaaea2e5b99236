// Corvane as a system service.
#include "app/service.h"

#include "app/admin_adapter.h"
#include "app/amps_config.h"
#include "app/app_core.h"
#include "app/service_prompts.h"
#include "app/startup.h"
#include "app/stop_signals.h"
#include "app/window_rules.h"
#include "core/instance_lock.h"
#include "link/net/local_network.h"
#include "link/net/qt_timer_service.h"
#include "link/net/qt_udp_link.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <cstdio>
#include <cstring>

namespace corvane {
namespace {

void toStderr(const QString& line) {
  std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
  std::fflush(stderr);
}

}  // namespace

bool serviceRequested(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], kServiceOption) == 0) return true;
  }
  return false;
}

DataFolder serviceDataFolder(const QString& executablePath) {
  // systemd lists one folder per StateDirectory= entry, separated by colons; the unit has one.
  const QString state = qEnvironmentVariable("STATE_DIRECTORY").section(QLatin1Char(':'), 0, 0);
  if (!state.isEmpty()) {
    const QString path = state.endsWith(QLatin1Char('/')) ? state : state + QLatin1Char('/');
    return {path, isWritableFolder(path) ? DataFolderKind::Program : DataFolderKind::Unwritable, {}};
  }
  return chooseDataFolder(programFolder(executablePath),
                          QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

int runService(const ServiceStart& start) {
  QCoreApplication::setApplicationName(startup_text::ApplicationTitle);
  const auto journal = start.journal ? start.journal : toStderr;

  const DataFolder files = serviceDataFolder(start.executablePath);
  InstanceLock instance(files.path, settingsFileName(start.executablePath));
  // Another instance in the folder, or a desktop Corvane started first, holds the fleet: the
  // service names it and ends, so that systemd shows the reason and the failure.
  if (const QString refusal = claimFleetRefusal(instance); !refusal.isEmpty()) {
    journal(refusal);
    return 1;
  }

  const auto net = selectLocalNetwork(systemAdapters());
  QtUdpLink udp;
  QtTimerService timers;
  ServicePrompts prompts;
  AppCore core(udp, timers, prompts, {start.executablePath, net.address, net.netmask}, files);
  core.setTerminate(start.terminate);
  core.registry().ownAddresses = net.addresses;
  core.report().setJournal(journal);
  prompts.setReport([&core](const QString& line) { core.report().reportNote(line); });
  // systemd's stop (SIGTERM) saves what the window's close saves, then releases the fleet.
  StopSignals stops([&core] { core.stopFromOutside(); });

  // The window's rules hold no widget: without a window they still keep every block's looks,
  // the zones' places and the telemetry each amplifier is asked for, so that the service
  // monitors and operates exactly as the window's program does.
  WindowRules rules(core);
  // Config Amps without its dialog: the end of a scan waits for the "OK" of a Manager's web
  // page, which administers the service through the same actions as the window's dialogs.
  AmpsConfig config(core, rules);
  AppAdminPort admin(core, rules, config);
  core.web().setAdminPort(&admin);
  core.initialise();
  core.timers().start(TimerId::Timer_Eventos);
  rules.disableAtShowStep();
  // No password prompt: nobody is there to answer it, and each remote session signs in with
  // the User or Manager password itself, which limits what it may do. The service's own
  // start-up option (a quick preset or the last scene) is the operator's choice made in the
  // settings, so it runs with Manager rights as it does after the window's start-up prompt.
  core.persistence().startUpWithout(OperatingMode::Manager);
  if (start.started) start.started(core);
  const int status = QCoreApplication::exec();
  core.web().setAdminPort(nullptr);
  return status;
}

}  // namespace corvane

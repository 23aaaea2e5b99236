// ampsim: a fleet of simulated networked amplifiers on real UDP sockets.
#include "lib/sim_config.h"
#include "lib/sim_fleet.h"
#include "lib/sim_host.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <unistd.h>
#include <csignal>
#include <cstdio>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int) {
  const char c = 1;
  [[maybe_unused]] const auto n = ::write(signalPipe[1], &c, 1);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QString error;
  bool help = false;
  const auto options = ampsim::parseArguments(app.arguments().mid(1), &error, &help);
  if (!options) {
    std::fprintf(help ? stdout : stderr, "%s\n", qPrintable(error));
    return help ? 0 : 2;
  }

  ampsim::Fleet fleet(options->fleet);
  ampsim::SimHost host(fleet, options->host);
  QObject::connect(&host, &ampsim::SimHost::quitRequested, &app, &QCoreApplication::quit,
                   Qt::QueuedConnection);

  // SIGTERM and SIGINT end the event loop, so the control socket is removed on the way out.
  if (::pipe(signalPipe) == 0) {
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
  }
  QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

  if (!host.start(&error)) {
    std::fprintf(stderr, "ampsim: %s\n", qPrintable(error));
    return 1;
  }
  std::printf("ampsim ready: %d amplifiers from %s\n", fleet.count(), qPrintable(fleet.amp(1).address));
  std::fflush(stdout);
  return app.exec();
}

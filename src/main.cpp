// Corvane: monitors and controls a fleet of networked two-channel power amplifiers.
#include "app/app_core.h"
#include "app/startup.h"
#include "link/net/local_network.h"
#include "link/net/qt_timer_service.h"
#include "link/net/qt_udp_link.h"
#include "ui/message_prompts.h"

#include <QApplication>
#include <QMainWindow>

#include <cstdlib>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Corvane"));

  const auto net = corvane::selectLocalNetwork(corvane::systemAdapters());
  corvane::QtUdpLink udp;
  corvane::QtTimerService timers;
  corvane::MessagePrompts prompts;
  corvane::AppCore core(udp, timers, prompts,
                        {QCoreApplication::applicationFilePath(), net.address, net.netmask});

  QMainWindow window;
  window.setObjectName(QStringLiteral("FPrincipal_Corvane"));
  window.setWindowTitle(QStringLiteral("Corvane"));
  window.resize(1024, 768);
  prompts.setParent(&window);
  core.initialise();
  window.show();
  core.onAccessGranted(corvane::OperatingMode::Manager);
  // Ending at once: no timer or datagram may be handled after the amplifiers were released.
  core.setTerminate([] { std::_Exit(0); });
  QObject::connect(&app, &QApplication::lastWindowClosed, &app, [&core] { core.closeApplication(); });
  return QApplication::exec();
}

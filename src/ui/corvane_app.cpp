// The program Corvane around its core.
#include "ui/corvane_app.h"

#include "app/app_core.h"
#include "core/instance_lock.h"
#include "link/net/local_network.h"
#include "link/net/qt_timer_service.h"
#include "app/startup.h"
#include "link/net/qt_udp_link.h"
#include "ui/message_prompts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMainWindow>

namespace corvane {
namespace {

// The window's close button asks the core's close query; "Cancel" keeps the window open.
class CloseQuery final : public QObject {
 public:
  explicit CloseQuery(AppCore& core) : core_(core) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close && !core_.requestClose()) {
      event->ignore();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  AppCore& core_;
};

}  // namespace

int runCorvane(const ProgramStart& start) {
  QApplication::setApplicationName(startup_text::ApplicationTitle);

  // A second instance would claim the same amplifiers: refused before anything is sent.
  InstanceLock instance(programFolder(start.executablePath),
                        settingsFileName(start.executablePath));
  if (!instance.acquire()) {
    MessagePrompts().showMessage(instance.refusal());
    return 1;
  }

  const auto net = selectLocalNetwork(systemAdapters());
  QtUdpLink udp;
  QtTimerService timers;
  MessagePrompts prompts;
  AppCore core(udp, timers, prompts, {start.executablePath, net.address, net.netmask});
  // Set before access control, which may close the program at once.
  core.setTerminate(start.terminate);
  core.registry().ownAddresses = net.addresses;

  QMainWindow window;
  window.setObjectName(QStringLiteral("FPrincipal_Corvane"));
  window.setWindowTitle(startup_text::ApplicationTitle);
  window.resize(1024, 768);
  prompts.setParent(&window);
  core.initialise();
  window.show();
  // Access control, then the start-up option one second later. A refused password has run
  // the close sequence already.
  if (!core.persistence().startUp()) return 1;

  CloseQuery query(core);
  window.installEventFilter(&query);
  QObject::connect(qApp, &QApplication::lastWindowClosed, &window, [&core] { core.closeApplication(); });
  if (start.started) start.started(core);
  return QApplication::exec();
}

}  // namespace corvane

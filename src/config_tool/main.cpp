// Corvane_Config: finds the amplifiers on the network and gives them new IP addresses.
#include "config_tool/core/config_tool.h"
#include "config_tool/ui/tool_window.h"
#include "link/net/local_network.h"
#include "link/net/qt_timer_service.h"
#include "link/net/qt_udp_link.h"

#include <QApplication>

// The link, timers and prompts are declared before the tool and the window that hold references to
// them, so they are destroyed after both. The options take the network chosen from the system's
// adapters and turn on the re-scan after "Apply".
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Corvane Config"));
  corvane::QtUdpLink link;
  corvane::QtTimerService timers;
  corvane::config::WidgetPrompts prompts;
  corvane::config::ConfigTool tool(link, timers, prompts,
                                   {corvane::selectLocalNetwork(corvane::systemAdapters()), true});
  corvane::config::ToolWindow window(tool, prompts);
  window.show();
  return QApplication::exec();
}

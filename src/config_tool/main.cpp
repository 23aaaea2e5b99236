// Corvane_Config: finds the amplifiers on the network and gives them new IP addresses.
#include "config_tool/core/config_tool.h"
#include "config_tool/core/qt_tool_link.h"
#include "config_tool/core/qt_tool_timers.h"
#include "config_tool/ui/tool_window.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Corvane Config"));
  corvane::config::QtToolLink link;
  corvane::config::QtToolTimers timers;
  corvane::config::WidgetPrompts prompts;
  corvane::config::ConfigTool tool(link, timers, prompts, {corvane::config::systemLocalNetwork(), true});
  corvane::config::ToolWindow window(tool, prompts);
  window.show();
  return QApplication::exec();
}

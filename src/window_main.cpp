// The window of Corvane, loaded by the program (src/main.cpp) only when no service is asked for:
// everything that needs the widget library lives in this module.
#include "ui/corvane_app.h"
#include "ui/perf_trace.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdlib>

extern "C" __attribute__((visibility("default"))) int corvane_window_main(int argc, char** argv) {
  // The scale is fixed when the application is created; the path is the one Qt reports later.
  const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  corvane::applySavedZoom(exe.isEmpty() ? QString::fromLocal8Bit(argv[0]) : exe);
  QApplication app(argc, argv);
  // Ending at once: no timer or datagram may be handled after the amplifiers were released.
  return corvane::runCorvane({QCoreApplication::applicationFilePath(), [] { std::_Exit(0); },
                              [](corvane::AppCore& core) { corvane::ui::startPerformanceTrace(core); }});
}

// Whole-process benchmark of a hold with the window shown, offscreen: the "Mains" meter mode
// and the complete view of a zone of 6 amplifiers hold the thread 2 s after each amplifier's
// requests (12 s in all). The window must keep painting: this prints the longest stretch
// between two paints during the hold (target under 50 ms, against 12 s for a frozen thread).
// Run: build/bench/ui_hold_bench
#include "app/app_core.h"
#include "app/window_rules.h"
#include "link/net/qt_timer_service.h"
#include "support/fake_link.h"
#include "support/fake_prompts.h"
#include "ui/window/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>

using namespace corvane;

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTextStream out(stdout);
  test::FakeUdpLink link;
  QtTimerService timers;
  test::FakePrompts prompts;
  AppCore core(link, timers, prompts,
               {QStringLiteral("/tmp/corvane-hold-bench/Corvane"), QStringLiteral("10.77.0.1"),
                QStringLiteral("255.255.0.0")});
  core.initialise();
  core.mode = OperatingMode::Manager;
  WindowRules rules(core);
  ui::MainWindow window(core, rules);

  QElapsedTimer clock;
  clock.start();
  qint64 last = -1;
  qint64 longest = 0;
  int pumps = 0;
  timers.setHoldHooks({[&] { last = clock.elapsed(); },
                       [&] {
                         window.paintPending();
                         const qint64 now = clock.elapsed();
                         longest = std::max(longest, now - last);
                         last = now;
                         ++pumps;
                       },
                       [&] { longest = std::max(longest, clock.elapsed() - last); }});
  window.show();

  AmpRegistry& r = core.registry();
  for (int p = 1; p <= 6; ++p) {
    r.appendScanAddress(QStringLiteral("10.77.1.%1").arg(p));
    AmpRecord& a = r.amp(++r.ampCount);
    a.ipAddress = QStringLiteral("10.77.1.%1").arg(p);
    a.id = QStringLiteral("Amp%1").arg(p);
    a.control.zone = 1;
    r.displayOrder.at(std::size_t(p)) = p;
  }
  r.displayCount = r.ampCount;
  SceneHost& host = core.persistence().sceneHost();
  host.clearWindow();
  for (int p = 1; p <= 6; ++p) host.buildBlock(p);
  host.rebuildZonesAndTree();
  host.applyTreeSelection();
  QApplication::processEvents();

  core.monitor().selectMeterMode(int(MeterMode::Mains));
  QApplication::processEvents();
  const qint64 start = clock.elapsed();
  rules.selectView(View::Complete);
  const qint64 held = clock.elapsed() - start;
  out << "Mains complete view of 6 amplifiers: held " << held << " ms, " << pumps
      << " paints, longest stretch without painting " << longest << " ms (target < 50 ms)\n";
  return longest < 50 ? 0 : 1;
}

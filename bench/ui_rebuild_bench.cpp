// Whole-process benchmark of the window rebuild that a configuration's apply or a scene load
// runs, offscreen: 100 amplifiers in 18 zones, every block built, placed and its zone page laid
// out while the "Updating" cover hides the pages (target under 100 ms), then the cover taken
// away and the first zone's page painted. Prints one line per run.
// Run: build/bench/ui_rebuild_bench [runs]
#include "app/app_core.h"
#include "app/window_rules.h"
#include "support/core_fixture.h"
#include "ui/window/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <ctime>

using namespace corvane;

namespace {
// Processor time of this process: on a shared machine the wall clock also counts other
// processes' turns.
double cpuMs() { return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC; }
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, QString::fromLatin1(argv[1]).toInt()) : 5;
  QTextStream out(stdout);
  QTemporaryDir folder;
  test::FakeUdpLink link;
  test::VirtualClock clock;
  test::FakePrompts prompts;
  AppCore core(link, clock, prompts,
               {folder.path() + QStringLiteral("/Corvane"), QStringLiteral("10.77.0.1"),
                QStringLiteral("255.255.0.0")});
  core.initialise();
  core.mode = OperatingMode::Manager;
  WindowRules rules(core);
  ui::MainWindow window(core, rules);
  window.show();
  QApplication::processEvents();

  QStringList addresses;
  for (int p = 1; p <= kMaxAmps; ++p) addresses << QStringLiteral("10.77.1.%1").arg(p);
  AmpRegistry& r = core.registry();
  test::placeAmpsIn(r, addresses);
  for (int p = 1; p <= kMaxAmps; ++p) {
    r.amp(p).control.zone = (p - 1) % kMaxZones + 1;
    r.amp(p).monitor.connected = true;
    r.amp(p).id = QStringLiteral("Amp %1").arg(p);
  }

  SceneHost& host = core.persistence().sceneHost();
  for (int run = 0; run < runs; ++run) {
    host.showUpdating(true);
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    const double cpu = cpuMs();
    host.clearWindow();
    for (int p = 1; p <= kMaxAmps; ++p) host.buildBlock(p);
    host.rebuildZonesAndTree();
    QApplication::processEvents();  // the looks drawn and the pages laid out behind the cover
    const qint64 wall = t.elapsed();
    const double used = cpuMs() - cpu;
    t.restart();
    const double cpu2 = cpuMs();
    host.applyTreeSelection();  // closes the notice: the first zone's page painted
    QApplication::processEvents();
    out << "rebuild 100 amps in 18 zones: " << wall << " ms wall, " << qRound(used)
        << " ms cpu; uncovered and "
        << "painted: " << t.elapsed() << " ms wall, " << qRound(cpuMs() - cpu2) << " ms cpu\n";
    out.flush();
  }
  return 0;
}

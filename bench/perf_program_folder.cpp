// Writes the program folder of an installation for whole-process measurements, with the
// program's own writers: no password, the last scene loaded at start, and a last scene of N
// amplifiers (10.77.1.1 ...) spread over Z zones, so that every one gets a block.
// Usage: perf_program_folder FOLDER AMPLIFIERS ZONES
#include "app/app_core.h"
#include "core/registry.h"
#include "support/fake_link.h"
#include "support/fake_prompts.h"
#include "support/virtual_clock.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  bool amountOk = false;
  bool zonesOk = false;
  const int amps = args.value(2).toInt(&amountOk);
  const int zones = args.value(3).toInt(&zonesOk);
  if (args.size() != 4 || !amountOk || !zonesOk || amps < 1 || amps > corvane::kMaxAmps || zones < 1) {
    std::fprintf(stderr, "usage: perf_program_folder FOLDER AMPLIFIERS(1-100) ZONES\n");
    return 2;
  }
  const QString folder = QDir(args.at(1)).absolutePath() + QLatin1Char('/');
  for (const char* sub : {"Presets", "Scenes", "Reports"}) QDir(folder).mkpath(QString::fromLatin1(sub));

  using namespace corvane;
  test::FakeUdpLink link;
  test::VirtualClock clock;
  test::FakePrompts prompts;
  AppCore core(
      link, clock, prompts,
      {folder + QStringLiteral("Corvane"), QStringLiteral("10.77.0.1"), QStringLiteral("255.255.0.0")});
  core.initialise();
  core.persistence().settings().startupOption = 7;  // the last scene
  AmpRegistry& r = core.registry();
  for (int p = 1; p <= amps; ++p) {
    const QString address = QStringLiteral("10.77.1.%1").arg(p);
    r.appendScanAddress(address);
    r.amp(p).ipAddress = address;
    r.amp(p).id = QStringLiteral("Amp%1").arg(p);
    r.amp(p).control.zone = (p - 1) % zones + 1;  // an amplifier without a zone gets no block
    r.displayOrder.at(std::size_t(p)) = p;
  }
  r.ampCount = amps;
  r.displayCount = amps;
  core.persistence().saveAtExit();
  if (!prompts.messages.isEmpty()) {
    std::fprintf(stderr, "perf_program_folder: %s\n",
                 qPrintable(prompts.messages.join(QStringLiteral(", "))));
    return 1;
  }
  return 0;
}

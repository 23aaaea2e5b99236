// Writes the program folder the web remote's end-to-end runs start Corvane from: settings with
// a User and a Manager password (protection off, so the program starts without a prompt),
// the start-up option "last scene", and a last scene that knows the simulated fleet in zones.
// Everything is written by the program's own writers, as an installation would hold it; the
// hand-made [Web] section is added by the caller.
//
//   web_e2e_folder FOLDER AMPS ZONE_SIZE USER_PASSWORD MANAGER_PASSWORD
//
// Amplifier p is 10.77.1.p, named AMP<p>, of model 1 (ampsim's default), in zone
// (p - 1) / ZONE_SIZE + 1.
#include "app/app_core.h"
#include "support/fake_link.h"
#include "support/fake_prompts.h"
#include "support/virtual_clock.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv) {
  using namespace corvane;
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 6) {
    std::fprintf(stderr, "usage: web_e2e_folder FOLDER AMPS ZONE_SIZE USER_PASSWORD MANAGER_PASSWORD\n");
    return 2;
  }
  const QString folder = QDir(args.at(1)).absolutePath() + QLatin1Char('/');
  const int amps = args.at(2).toInt();
  const int zoneSize = args.at(3).toInt();
  if (amps < 1 || amps > 100 || zoneSize < 1 || (amps - 1) / zoneSize + 1 > 18) {
    std::fprintf(stderr, "web_e2e_folder: 1..100 amplifiers in at most 18 zones\n");
    return 2;
  }
  for (const char* sub : {"Presets", "Scenes", "Reports"}) QDir(folder).mkpath(QString::fromLatin1(sub));

  test::FakeUdpLink link;
  test::VirtualClock clock;
  test::FakePrompts prompts;
  AppCore core(
      link, clock, prompts,
      {folder + QStringLiteral("Corvane"), QStringLiteral("10.77.0.1"), QStringLiteral("255.255.0.0")});
  core.initialise();
  AccessControl& access = core.persistence().access();
  access.setProtection(false);
  access.setPassword(PasswordKind::User, StoredPassword::fromEntry(args.at(4), access.iterations()));
  access.setPassword(PasswordKind::Manager, StoredPassword::fromEntry(args.at(5), access.iterations()));
  core.persistence().settings().startupOption = 7;  // the last scene
  core.report().setEnabled(true);
  AmpRegistry& r = core.registry();
  r.initialiseRegistry(QStringLiteral("10.77.0.1"));
  for (int p = 1; p <= amps; ++p) {
    const QString address = QStringLiteral("10.77.1.%1").arg(p);
    r.appendScanAddress(address);
    r.amp(p).ipAddress = address;
    r.amp(p).id = QStringLiteral("AMP%1").arg(p);
    // ampsim's default model and mains region, as a scan reads them from the serial field.
    r.amp(p).modelText = QStringLiteral("12 0    ");
    r.amp(p).monitor.model = 1;
    r.amp(p).control.zone = (p - 1) / zoneSize + 1;
    r.displayOrder.at(std::size_t(p)) = p;
  }
  r.ampCount = r.displayCount = amps;
  core.persistence().saveAtExit();
  if (!prompts.messages.isEmpty()) {
    std::fprintf(stderr, "web_e2e_folder: %s\n", qPrintable(prompts.messages.join(QStringLiteral(", "))));
    return 1;
  }
  return 0;
}

// Helpers of the persistence tests: readable QString failures and a configured registry.
#pragma once

#include "core/registry.h"
#include "persist/file_store.h"
#include "support/memory_file_store.h"
#include "support/qt_printers.h"

#include <QFile>
#include <QHash>
#include <QString>

#include <ostream>

namespace corvane::test {

// n amplifiers with distinct identities, zones, faders, mutes, solos, thresholds and flags.
inline void configureFleet(AmpRegistry& r, int n) {
  // Both counts are reset first. The loop then adds one amplifier per position, so calling this
  // again with a smaller n rebuilds positions 1..n.
  r.ampCount = 0;
  r.scanCount = 0;
  for (int p = 1; p <= n; ++p) {
    const QString address = QStringLiteral("10.77.1.%1").arg(p);
    r.appendScanAddress(address);
    AmpRecord& a = r.amp(p);
    a.ipAddress = address;
    // The serial is right-aligned in four characters and followed by four blanks, giving eight
    // characters (p = 2 gives "1002    "). modelText is likewise eight characters, so serialField
    // is sixteen, which is the length expectSane checks.
    a.serialNumber = QStringLiteral("%1").arg(1000 + p, 4) + QStringLiteral("    ");
    a.modelText = QStringLiteral("%1       ").arg(1 + p % 8);  // model 1 + p % 8
    a.serialField = a.serialNumber + a.modelText;
    a.id = QStringLiteral("Amp%1").arg(p);
    a.id1 = QStringLiteral("L%1").arg(p);
    a.id2 = QStringLiteral("R%1").arg(p);
    a.monitor.mainsRegion = 1 + p % 2;
    ControlState& c = a.control;
    // Zones cycle 1, 2, 3, 1, and so on, so every amplifier is placed in one of the three zones
    // that can be active.
    c.zone = 1 + (p - 1) % 3;
    // Unary minus binds before %, so this is -(p % 36), which always lies in -35..0; for example,
    // p = 2 gives -2 for channel A and -6 for channel B.
    c.a.faderPosition = -p % 36;
    c.b.faderPosition = -(p * 3) % 36;
    c.a.pressedMute = p % 2 == 0;
    c.b.pressedMute = p % 3 == 0;
    c.a.inducedMute = p % 4 == 0;
    c.b.inducedMute = p % 5 == 0;
    c.a.solo = p == 1;
    c.b.solo = p == 2;
    c.onLine = p != 3;
    c.faderLock = p % 2 == 1;
    c.powerOn = p % 2 == 0;
    c.a.thresholdMax = 16.0F + float(p);
    c.b.thresholdMax = 30.0F;
    c.a.thresholdMin = 2.0F;
    c.b.thresholdMin = float(p % 4);
    c.bridged = p == 4;
    // The display order is the identity: display position p shows amplifier p.
    r.displayOrder.at(std::size_t(p)) = p;
    ++r.ampCount;
  }
  r.displayCount = n;
  // Zones 1 to 3 are active only when there are at least that many amplifiers; every zone gets a
  // name, and its fader is set to minus its number.
  for (int z = 1; z <= kMaxZones; ++z) {
    Zone& zone = r.zone(z);
    zone.zoneActive = z <= 3 && z <= n;
    zone.zoneName = QStringLiteral("Stage %1").arg(z);
    zone.faderPosition = -z;
    zone.zoneMute = z == 2;
    zone.zoneSolo = z == 3;
  }
}

// Returns empty bytes when the file cannot be opened, so a missing file compares equal to an empty
// one.
inline QByteArray fileBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// True only when the file opened and every byte was written.
inline bool writeBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace corvane::test

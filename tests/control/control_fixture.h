// An AppCore on the fake link and virtual clock with amplifiers placed in zones, connected,
// and the event report writing into a temporary folder.
#pragma once

#include "control/control.h"
#include "support/bytes.h"
#include "support/core_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace corvane::test {

class ControlTest : public ::testing::Test {
 protected:
  ControlTest() {
    core().mode = OperatingMode::Manager;
    QDir(dir.path()).mkpath(QStringLiteral("Reports"));
    core().report().formFileName(dir.path() + QLatin1Char('/'));
    core().report().setEnabled(true);
  }

  AppCore& core() { return *f.core; }
  Control& control() { return core().control(); }
  AmpRegistry& reg() { return core().registry(); }
  ControlState& ctl(int p) { return reg().amp(p).control; }
  MonitorState& mon(int p) { return reg().amp(p).monitor; }
  const AmpBlockLook& look(int p) { return core().looks().amp(p); }
  const ZoneStripLook& zoneLook(int z) { return core().looks().zone(z); }
  const MasterStripLook& masterLook() { return core().looks().master(); }

  static QString addr(int p) { return QStringLiteral("10.77.1.%1").arg(p); }

  // Amplifiers 1..n in the given zones, connected, memberships and strips built.
  void placeInZones(const std::vector<int>& zones) {
    QStringList addresses;
    for (std::size_t i = 0; i < zones.size(); ++i) addresses << addr(int(i) + 1);
    f.placeAmps(addresses);
    for (std::size_t i = 0; i < zones.size(); ++i) {
      ctl(int(i) + 1).zone = zones[i];
      mon(int(i) + 1).connected = true;
    }
    control().zones().rebuildMembership();
    for (int k = 0; k < reg().activeZoneCount; ++k)
      control().zones().buildZoneStrip(reg().activeZones.at(std::size_t(k)), k);
    f.link.clearRecords();
  }

  // Command frames sent to an amplifier, optionally of one command only.
  std::vector<QByteArray> framesTo(int p, std::optional<frames::Command> c = {}) {
    std::vector<QByteArray> out;
    for (const auto& s : f.link.sentTo(addr(p))) {
      if (s.destPort != frames::kAmpCommandPort) continue;
      if (c && (s.data.size() < 2 || quint8(s.data.at(1)) != quint8(*c))) continue;
      out.push_back(s.data);
    }
    return out;
  }
  QByteArray lastAttenuation(int p) {
    const auto all = framesTo(p, frames::Command::SetAttenuation);
    return all.empty() ? QByteArray() : all.back();
  }
  static QByteArray attenuation(int a, int b) { return frames::buildSetAttenuation(quint8(a), quint8(b)); }

  // The event texts written to the report, without time stamp and prefix.
  QStringList events() {
    QFile file(core().report().filePath());
    QStringList out;
    if (!file.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : file.readAll().split('\n')) {
      const QString t = QString::fromUtf8(line).trimmed();
      if (t.isEmpty()) continue;
      const int arrow = t.indexOf(QStringLiteral(" ---> "));
      out << (arrow >= 0 ? t.mid(arrow + 6) : t.mid(t.indexOf(QStringLiteral("]: ")) + 3));
    }
    return out;
  }

  // As the status decoding leaves it after a report.
  void reports(int p, bool on, int attA, int attB) {
    mon(p).reportedOn = on;
    mon(p).reportedAttA = quint8(attA);
    mon(p).reportedAttB = quint8(attB);
    control().faders().noteReport(p);
  }

  QTemporaryDir dir;
  CoreFixture f;
};

}  // namespace corvane::test

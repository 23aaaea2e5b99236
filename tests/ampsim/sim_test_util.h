// Helpers for the simulator's unit tests: a fleet built in code and datagrams to and from it.
#pragma once

#include "lib/sim_config.h"
#include "lib/sim_fleet.h"
#include "link/frames/frames.h"

#include <QList>

namespace ampsim::test {

inline constexpr const char* kMaster = "10.77.0.1";
inline const QString kAmp1 = QStringLiteral("10.77.1.1");

// One steady amplifier whose telemetry can be worked out by hand.
inline AmpConfig steadyAmp(const QString& address, int model = 1) {
  AmpConfig a;
  a.address = address;
  a.mac = QStringLiteral("00-1C-A5-00-00-") + address.section(QLatin1Char('.'), 3);
  a.model = model;
  a.region = 2;
  a.serialNumber = 1234;
  a.id = QStringLiteral("FOH");
  a.id1 = QStringLiteral("LOW");
  a.id2 = QStringLiteral("HIGH");
  a.zone = 3;
  a.zoneAttenuation = 10;
  for (auto& c : a.channel) {
    c.levelDbu = 0;
    c.variationDb = 0;
    c.gainClass = 26;
    c.loadOhms = 8;
  }
  return a;
}

inline FleetConfig fleetOf(int n, int model = 1) {
  FleetConfig f;
  f.seed = 7;
  for (int i = 1; i <= n; ++i) f.amps.push_back(steadyAmp(QStringLiteral("10.77.1.%1").arg(i), model));
  return f;
}

inline Packet toCommandPort(const QString& amp, const QByteArray& data, const QString& from = kMaster) {
  return Packet{amp, corvane::frames::kAmpCommandPort, from, corvane::frames::kCommandSourcePort, data};
}

inline Packet toConfigPort(const QString& dest, const QByteArray& data, quint16 fromPort = 24000,
                           const QString& from = kMaster) {
  return Packet{dest, corvane::frames::kAmpConfigPort, from, fromPort, data};
}

// Runs the master setup of one amplifier; returns what it answered.
inline QList<Packet> claim(Fleet& fleet, const QString& amp, quint16 reportPort = 25000, qint64 now = 0) {
  QList<Packet> out;
  for (const QByteArray& d :
       corvane::frames::masterSetupDatagrams(QString::fromLatin1(kMaster), reportPort)) {
    out += fleet.receive(toConfigPort(amp, d), now);
  }
  return out;
}

inline QList<QByteArray> payloads(const QList<Packet>& packets) {
  QList<QByteArray> out;
  for (const Packet& p : packets) out.append(p.data);
  return out;
}

}  // namespace ampsim::test

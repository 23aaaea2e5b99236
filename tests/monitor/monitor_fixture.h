// A core with amplifiers in place, a report in a temporary folder and telemetry frame builders.
#pragma once

#include "link/frames/frames.h"
#include "monitor/monitor.h"
#include "support/bytes.h"
#include "support/core_fixture.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <ostream>

namespace corvane::test {

inline QByteArray bytes(std::initializer_list<quint8> b) {
  QByteArray out;
  for (quint8 v : b) out.append(char(v));
  return out;
}

// The five status bytes that close the longer replies.
struct Status {
  quint8 status = 0x01;  // channel A active
  quint8 ext = 0x80;     // channel B active
  quint8 attA = 0;
  quint8 attB = 0;
  quint8 power = 0x01;  // reports itself on
};

// Telemetry5A: measurements d0..d11 (see the decoder for their order), then the status block.
inline QByteArray telemetry5A(const std::array<quint8, 12>& d, const Status& s = {}) {
  QByteArray p(reinterpret_cast<const char*>(d.data()), 12);
  p += bytes({s.status, s.ext, s.attA, s.attB, s.power});
  return frames::buildReply(frames::ReplyCode::Telemetry5A, p);
}
inline QByteArray telemetry6A(const std::array<quint8, 12>& d, const Status& s = {}) {
  QByteArray p(reinterpret_cast<const char*>(d.data()), 12);
  p += bytes({s.status, s.ext, s.attA, s.attB, s.power});
  return frames::buildReply(frames::ReplyCode::Telemetry6A, p);
}
inline QByteArray telemetry8A(const std::array<quint8, 10>& d, const Status& s = {}) {
  QByteArray p(reinterpret_cast<const char*>(d.data()), 10);
  p += bytes({s.status, s.ext, s.attA, s.attB, s.power});
  return frames::buildReply(frames::ReplyCode::Telemetry8A, p);
}
inline QByteArray statusReport(const std::array<quint8, 4>& d, const Status& s = {}) {
  QByteArray p(reinterpret_cast<const char*>(d.data()), 4);
  p += bytes({s.status, s.ext, s.attA, s.attB, s.power});
  return frames::buildReply(frames::ReplyCode::StatusReport, p);
}
inline QByteArray statusNotice(quint8 alarms) {
  return frames::buildReply(frames::ReplyCode::StatusNotice, bytes({alarms, 0, 0}));
}

class MonitorTest : public ::testing::Test, public CoreFixture {
 protected:
  MonitorTest() {
    placeAmps({QStringLiteral("10.77.1.1"), QStringLiteral("10.77.1.2"), QStringLiteral("10.77.1.3")});
    core->link().openReplyEndpoint();
    QDir(dir.path()).mkpath(QStringLiteral("Reports"));
    core->report().formFileName(dir.path() + QLatin1Char('/'));
    for (int p = 1; p <= 3; ++p) {
      AmpRecord& a = amp(p);
      a.control.zone = 1;
      a.id = QStringLiteral("AMP%1").arg(p);
      a.id1 = QStringLiteral("LEFT");
      a.id2 = QStringLiteral("RIGHT");
    }
    core->registry().zone(1).zoneName = QStringLiteral("Stage");
    core->registry().zone(1).zoneActive = true;
    link.clearRecords();
  }

  AmpRecord& amp(int p) { return core->registry().amp(p); }
  MonitorState& mon(int p) { return amp(p).monitor; }
  const AmpBlockLook& look(int p) { return core->looks().amp(p); }
  Monitor& monitor() { return core->monitor(); }

  // A running amplifier, as after its switch-on settled.
  void running(int p, int model = 4) {
    amp(p).control.powerOn = true;
    amp(p).control.ampActive = true;
    mon(p).model = model;
  }
  void reply(int p, const QByteArray& datagram) {
    link.inject(Endpoint::Reply, QStringLiteral("10.77.1.%1").arg(p), datagram);
  }
  void enableReport() { core->report().setEnabled(true); }

  // The report file's text without the time stamps, one entry per line.
  QStringList reportEvents() const {
    QFile f(core->report().filePath());
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList out;
    for (const QByteArray& line : f.readAll().split('\n')) {
      if (line.isEmpty()) continue;
      out.append(QString::fromUtf8(line.mid(line.indexOf("]: ") + 3)).chopped(1));  // no CR
    }
    return out;
  }

  QTemporaryDir dir;
};

}  // namespace corvane::test

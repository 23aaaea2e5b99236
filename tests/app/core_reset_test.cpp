// The core fixture's reset, which the fuzz targets use between inputs: a core that ran an input
// and was reset runs the next one as a new core does, so that one input's leftovers can neither
// cause nor hide a fault found with the next.
#include "fuzz/core_scripts.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace corvane {
namespace {

using Script = void (*)(test::CoreFixture&, const std::uint8_t*, std::size_t);

QByteArray seed(const QString& target, const QString& name) {
  QFile f(QStringLiteral(CORVANE_SOURCE_DIR "/tests/fuzz/corpus/%1/%2").arg(target, name));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
  return f.readAll();
}

// Random bytes, with a good share of the control bytes that let time pass.
QByteArray noise(unsigned seedValue, int size) {
  std::mt19937 rng(seedValue);
  QByteArray out(size, '\0');
  for (char& c : out) c = char(rng() & 0xff);
  return out;
}

void run(Script script, test::CoreFixture& f, const QByteArray& input) {
  script(f, reinterpret_cast<const std::uint8_t*>(input.constData()), std::size_t(input.size()));
}

// Everything an input can leave behind that the next could meet: what was sent and shown,
// the registry, the looks, the history and the clock.
void expectSameState(const test::CoreFixture& a, const test::CoreFixture& b) {
  EXPECT_EQ(a.clock.nowMs(), b.clock.nowMs());
  EXPECT_EQ(a.link.ops, b.link.ops);
  ASSERT_EQ(a.link.sent.size(), b.link.sent.size());
  for (std::size_t i = 0; i < a.link.sent.size(); ++i) {
    const test::SentDatagram& x = a.link.sent.at(i);
    const test::SentDatagram& y = b.link.sent.at(i);
    EXPECT_TRUE(x.dest == y.dest && x.destPort == y.destPort && x.data == y.data && x.atMs == y.atMs)
        << "datagram " << i;
  }
  EXPECT_EQ(a.prompts.messages, b.prompts.messages);
  EXPECT_EQ(a.prompts.questions, b.prompts.questions);

  AppCore& ca = *a.core;
  AppCore& cb = *b.core;
  const AmpRegistry& ra = ca.registry();
  const AmpRegistry& rb = cb.registry();
  EXPECT_EQ(ra.ampCount, rb.ampCount);
  EXPECT_EQ(ra.scanCount, rb.scanCount);
  EXPECT_EQ(ra.displayCount, rb.displayCount);
  EXPECT_EQ(ra.lastRequestKind, rb.lastRequestKind);
  EXPECT_TRUE(ra.scanAddresses == rb.scanAddresses);
  for (int p = 1; p <= kMaxAmps; ++p) {
    const AmpRecord& x = ra.amp(p);
    const AmpRecord& y = rb.amp(p);
    EXPECT_TRUE(x.ipAddress == y.ipAddress && x.id == y.id && x.serialNumber == y.serialNumber &&
                x.silentTicks == y.silentTicks && x.reassemblyFill == y.reassemblyFill &&
                x.monitor.connected == y.monitor.connected && x.control.zone == y.control.zone &&
                x.control.powerOn == y.control.powerOn)
        << "position " << p;
    EXPECT_TRUE(ca.looks().amp(p) == cb.looks().amp(p)) << "look of position " << p;
    const QList<HistoryMarker> ma = ca.history().markers(p);
    const QList<HistoryMarker> mb = cb.history().markers(p);
    ASSERT_EQ(ma.size(), mb.size()) << "markers of position " << p;
    for (qsizetype i = 0; i < ma.size(); ++i) {
      EXPECT_TRUE(ma.at(i).kind == mb.at(i).kind && ma.at(i).text == mb.at(i).text) << "position " << p;
    }
  }
  for (int z = 0; z <= kMaxZones; ++z) {
    EXPECT_TRUE(ca.looks().zone(z) == cb.looks().zone(z)) << "zone " << z;
    EXPECT_EQ(ra.zone(z).zoneName, rb.zone(z).zoneName);
    EXPECT_EQ(ra.zone(z).zoneMemberCount, rb.zone(z).zoneMemberCount);
  }
  EXPECT_TRUE(ca.looks().master() == cb.looks().master());
  EXPECT_TRUE(ca.looks().scanning() == cb.looks().scanning());
  EXPECT_TRUE(ca.looks().commands() == cb.looks().commands());
  EXPECT_TRUE(ca.looks().subnetWarning() == cb.looks().subnetWarning());
  EXPECT_EQ(ca.mode, cb.mode);
  EXPECT_TRUE(ca.scan().state() == cb.scan().state());
  for (int id = 0; id < kTimerCount; ++id) {
    EXPECT_EQ(a.clock.isActive(id), b.clock.isActive(id)) << "timer " << id;
    EXPECT_EQ(a.clock.interval(id), b.clock.interval(id)) << "timer " << id;
  }
  for (const Endpoint e : {Endpoint::Reply, Endpoint::Scan, Endpoint::Loose})
    EXPECT_EQ(a.link.isOpen(e), b.link.isOpen(e));
}

struct Pair {
  const char* name;
  Script script;
  QByteArray first;   // leaves the core in some state
  QByteArray second;  // then meets the reset core
};

std::vector<Pair> pairs() {
  const QString r = QStringLiteral("fuzz_reception");
  const QString s = QStringLiteral("fuzz_scan");
  return {
      {"reception: telemetry, then a split identifier", &fuzz::receptionScript,
       seed(r, QStringLiteral("telemetry6a_8a_9a_4a")), seed(r, QStringLiteral("split_id_reply"))},
      {"reception: loose release, then strangers", &fuzz::receptionScript,
       seed(r, QStringLiteral("loose_release")), seed(r, QStringLiteral("stranger_and_time"))},
      {"reception: zone and serial, then status", &fuzz::receptionScript,
       seed(r, QStringLiteral("zone_and_serial")), seed(r, QStringLiteral("status_report_12"))},
      {"reception: noise, then noise", &fuzz::receptionScript, noise(1, 600), noise(2, 600)},
      {"scan: two amplifiers found, then hostile sources", &fuzz::scanScript,
       seed(s, QStringLiteral("two_amps_answer")), seed(s, QStringLiteral("hostile_sources"))},
      {"scan: hostile sources, then two amplifiers found", &fuzz::scanScript,
       seed(s, QStringLiteral("hostile_sources")), seed(s, QStringLiteral("two_amps_answer"))},
      {"scan: loose amplifiers, then garbage", &fuzz::scanScript,
       seed(s, QStringLiteral("loose_during_scan")), seed(s, QStringLiteral("nak_and_garbage"))},
      {"scan: noise, then two amplifiers found", &fuzz::scanScript, noise(3, 400),
       seed(s, QStringLiteral("two_amps_answer"))},
  };
}

test::CoreFixture* makeFixture() {
  return new test::CoreFixture(QStringLiteral("10.77.0.1"), QStringLiteral("255.255.0.0"),
                               fuzz::shortLimits());
}

TEST(CoreReset, ResetCoreRunsTheNextInputAsANewCoreDoes) {
  for (const Pair& c : pairs()) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<test::CoreFixture> fresh(makeFixture());
    run(c.script, *fresh, c.second);

    const std::unique_ptr<test::CoreFixture> reused(makeFixture());
    run(c.script, *reused, c.first);
    const AppCore* before = reused->core.get();
    reused->reset();
    EXPECT_EQ(reused->core.get(), before) << "reset in the same memory";
    run(c.script, *reused, c.second);

    expectSameState(*fresh, *reused);
  }
}

TEST(CoreReset, ResetCoreIsANewCore) {
  // The first input of each pair leaves the core busy (timers running, endpoints open, amplifiers
  // placed, messages shown); right after the reset nothing of it is left.
  for (const Pair& c : pairs()) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<test::CoreFixture> fresh(makeFixture());
    const std::unique_ptr<test::CoreFixture> reused(makeFixture());
    run(c.script, *reused, c.first);
    reused->reset();
    expectSameState(*fresh, *reused);
  }
}

}  // namespace
}  // namespace corvane

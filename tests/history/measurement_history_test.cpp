// Measurement history: 5-second aggregation, fixed memory for a full fleet over a long show,
// markers at the time of what happened, and the feed from monitoring and control.
#include "history/measurement_history.h"
#include "control/fader_scale.h"
#include "history/history_csv.h"
#include "monitor/monitor_fixture.h"
#include "support/virtual_clock.h"

#include <gtest/gtest.h>

#include <malloc.h>

namespace corvane {
namespace {

using test::MonitorTest;
using test::Status;
using test::VirtualClock;

constexpr qint64 kT0 = 1'797'000'000'000;  // wall-clock time at the virtual clock's zero

QString address(int p) { return QStringLiteral("10.77.1.%1").arg(p); }

class HistoryStore : public ::testing::Test {
 protected:
  HistoryStore() {
    history.setWallAnchor(kT0);
    for (int p = 1; p <= kMaxAmps; ++p) reg.amp(p).ipAddress = address(p);
  }
  AmpRegistry reg;
  VirtualClock clock;
  MeasurementHistory history{reg, clock};
};

TEST_F(HistoryStore, OnePointPerFiveSecondsWithMinimumMaximumAndMean) {
  history.record(1, 1, HistoryQuantity::LoadImpedance, 8.0);
  clock.advance(1000);
  history.record(1, 1, HistoryQuantity::LoadImpedance, 6.0);
  clock.advance(3999);  // still the first bucket
  history.record(1, 1, HistoryQuantity::LoadImpedance, 10.5);
  clock.advance(1);
  history.record(1, 1, HistoryQuantity::LoadImpedance, 4.0);
  clock.advance(10'000);  // one bucket without data, then a third point
  history.record(1, 1, HistoryQuantity::LoadImpedance, 7.0);

  const QList<HistoryPoint> points = history.points(1, 1, HistoryQuantity::LoadImpedance);
  ASSERT_EQ(points.size(), 3);
  EXPECT_EQ(points[0].timeMs, kT0);
  EXPECT_DOUBLE_EQ(points[0].minimum, 6.0);
  EXPECT_DOUBLE_EQ(points[0].maximum, 10.5);
  EXPECT_NEAR(points[0].mean, 24.5 / 3, 0.01);
  EXPECT_EQ(points[1].timeMs, kT0 + 5000);
  EXPECT_DOUBLE_EQ(points[1].mean, 4.0);
  EXPECT_EQ(points[2].timeMs, kT0 + 15'000);
  // Other series and amplifiers stay empty; values that are no reading are not kept.
  history.record(1, 2, HistoryQuantity::Temperature, std::nan(""));
  history.record(1, 1, HistoryQuantity::RailVoltage, 200.0);  // the rail belongs to the amplifier
  EXPECT_TRUE(history.points(1, 2, HistoryQuantity::LoadImpedance).isEmpty());
  EXPECT_TRUE(history.points(1, 2, HistoryQuantity::Temperature).isEmpty());
  EXPECT_TRUE(history.points(1, 1, HistoryQuantity::RailVoltage).isEmpty());
  EXPECT_TRUE(history.points(2, 1, HistoryQuantity::LoadImpedance).isEmpty());
  // Negative temperatures (the falling scale of some models) are kept as such.
  history.record(1, 2, HistoryQuantity::Temperature, -80.0);
  EXPECT_DOUBLE_EQ(history.points(1, 2, HistoryQuantity::Temperature).at(0).minimum, -80.0);
}

TEST_F(HistoryStore, HundredAmplifiersForTenHoursKeepTheLastEightHoursInFixedMemory) {
  const std::size_t bytes = history.storeBytes();
  const int buckets = history.options().buckets;
  EXPECT_GE(qint64(buckets) * history.options().bucketMs, 8LL * 3600 * 1000);
  auto feedOneBucket = [&](int b) {
    for (int p = 1; p <= kMaxAmps; ++p) {
      for (int ch : {1, 2}) {
        history.record(p, ch, HistoryQuantity::LoadImpedance, 4 + (b % 100) * 0.05);
        history.record(p, ch, HistoryQuantity::LoadImpedance, 6 + (b % 100) * 0.05);
        history.record(p, ch, HistoryQuantity::Temperature, 40 + b % 50);
        history.record(p, ch, HistoryQuantity::OutputLevel, b % 180);
        history.clipState(p, ch, true);  // a clip every 5 s: a new episode each time
      }
      history.record(p, 0, HistoryQuantity::RailVoltage, 190);
      history.operatorAction(p, 1, QStringLiteral("Mute A"));
    }
    clock.advance(5000);
  };
  const int hour = 720;
  for (int b = 0; b < hour; ++b) feedOneBucket(b);  // warm-up: every lazily built thing exists
  const size_t heapBefore = mallinfo2().uordblks;
  for (int b = hour; b < 10 * hour; ++b) feedOneBucket(b);
  const size_t heapAfter = mallinfo2().uordblks;

  EXPECT_EQ(history.storeBytes(), bytes);
  EXPECT_LT(heapAfter > heapBefore ? heapAfter - heapBefore : 0, std::size_t(64 * 1024))
      << "the history grew by " << (heapAfter - heapBefore) << " bytes";
  std::cout << "history store: " << bytes / 1024 / 1024.0 << " MiB for " << kMaxAmps << " amplifiers\n";

  // The newest `buckets` points of the last amplifier are there, with their values.
  const QList<HistoryPoint> load = history.points(kMaxAmps, 2, HistoryQuantity::LoadImpedance);
  ASSERT_EQ(load.size(), buckets);
  const int lastBucket = 10 * hour - 1;
  EXPECT_EQ(load.last().timeMs, kT0 + qint64(lastBucket) * 5000);
  EXPECT_EQ(load.first().timeMs, kT0 + qint64(lastBucket - buckets + 1) * 5000);
  EXPECT_NEAR(load.last().minimum, 4 + (lastBucket % 100) * 0.05, 0.011);
  EXPECT_NEAR(load.last().maximum, 6 + (lastBucket % 100) * 0.05, 0.011);
  EXPECT_NEAR(load.last().mean, 5 + (lastBucket % 100) * 0.05, 0.011);
  // Markers: the newest ones, oldest giving way.
  const QList<HistoryMarker> marks = history.markers(kMaxAmps);
  ASSERT_EQ(marks.size(), history.options().markersPerAmp);
  EXPECT_EQ(marks.last().timeMs, kT0 + qint64(lastBucket) * 5000);
  EXPECT_EQ(marks.last().kind, MarkerKind::OperatorAction);
}

TEST_F(HistoryStore, ABucketNotFedForAWholeLapShowsNoOldPoint) {
  history.record(3, 1, HistoryQuantity::OutputLevel, 50);
  clock.advance(qint64(history.options().buckets) * 5000);  // the ring comes round to the same slot
  history.record(3, 2, HistoryQuantity::OutputLevel, 20);
  EXPECT_TRUE(history.points(3, 1, HistoryQuantity::OutputLevel).isEmpty());
  EXPECT_EQ(history.points(3, 2, HistoryQuantity::OutputLevel).size(), 1);
}

TEST_F(HistoryStore, HistoryFollowsTheAmplifierAcrossARescan) {
  history.record(1, 1, HistoryQuantity::LoadImpedance, 8);
  history.record(2, 1, HistoryQuantity::LoadImpedance, 16);
  std::swap(reg.amp(1).ipAddress, reg.amp(2).ipAddress);  // a re-scan swapped their positions
  EXPECT_DOUBLE_EQ(history.points(1, 1, HistoryQuantity::LoadImpedance).at(0).mean, 16);
  EXPECT_DOUBLE_EQ(history.points(2, 1, HistoryQuantity::LoadImpedance).at(0).mean, 8);
  reg.amp(1).ipAddress = QStringLiteral("10.77.9.9");  // a new amplifier starts empty
  EXPECT_TRUE(history.points(1, 1, HistoryQuantity::LoadImpedance).isEmpty());
}

TEST_F(HistoryStore, EdgesMakeMarkersAndClipEpisodesAndFaderDragsAreOne) {
  history.protectionState(1, 1, false);  // no edge yet
  clock.advance(2000);
  history.protectionState(1, 1, true);
  history.protectionState(1, 1, true);
  clock.advance(1000);
  for (int i = 0; i < 10; ++i) {  // one clip episode: replies 500 ms apart
    history.clipState(1, 2, true);
    history.clipState(1, 2, false);
    clock.advance(500);
  }
  clock.advance(5000);
  history.clipState(1, 2, true);  // after a 5.5 s pause: a new episode
  history.operatorAction(1, 1, QStringLiteral("Fader A -3.0 dB"));
  clock.advance(1000);
  history.operatorAction(1, 1, QStringLiteral("Fader A -12.0 dB"));
  history.loadJudged(1, 1, LoadState::Correct);  // first judgement in range: nothing to mark
  history.loadJudged(1, 1, LoadState::High);
  history.protectionState(1, 1, false);
  history.connectionState(1, false);  // never lost: nothing
  history.connectionState(1, true);

  const QList<HistoryMarker> m = history.markers(1);
  auto at = [](qint64 ms) { return kT0 + ms; };
  ASSERT_EQ(m.size(), 7);
  EXPECT_EQ(m[0].kind, MarkerKind::Protection);
  EXPECT_EQ(m[0].timeMs, at(2000));
  EXPECT_EQ(m[0].channel, 1);
  EXPECT_EQ(m[1].kind, MarkerKind::Clip);
  EXPECT_EQ(m[1].timeMs, at(3000));
  EXPECT_EQ(m[1].channel, 2);
  EXPECT_EQ(m[2].kind, MarkerKind::Clip);
  EXPECT_EQ(m[2].timeMs, at(13'000));
  EXPECT_EQ(m[3].kind, MarkerKind::OperatorAction);
  EXPECT_EQ(m[3].timeMs, at(13'000));  // the drag's start, with the value it came to rest on
  EXPECT_EQ(m[3].text, "Fader A -12.0 dB");
  EXPECT_EQ(m[4].kind, MarkerKind::LoadHigh);
  EXPECT_EQ(m[5].kind, MarkerKind::ProtectionEnd);
  EXPECT_EQ(m[6].kind, MarkerKind::ConnectionLost);
  EXPECT_EQ(m[6].timeMs, at(14'000));
}

TEST_F(HistoryStore, CsvExportHoldsTheShownSpan) {
  history.record(1, 1, HistoryQuantity::LoadImpedance, 8);
  clock.advance(5000);
  history.record(1, 1, HistoryQuantity::LoadImpedance, 9);
  history.record(1, 0, HistoryQuantity::RailVoltage, 190.5);
  const HistoryLook look = history.look(1);
  const QStringList rows =
      historyCsv(look, kT0 + 5000, kT0 + 5000).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  const QString time =
      QDateTime::fromMSecsSinceEpoch(kT0 + 5000).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  EXPECT_EQ(rows, (QStringList{"time,quantity,channel,unit,minimum,mean,maximum",
                               time + ",Load impedance,A,ohm,9.00,9.00,9.00",
                               time + ",Rail voltage,Amp,V,190.50,190.50,190.50"}));
}

// The same store fed by the running core: monitoring's replies and supervision, control's
// operator actions and load judgement.
class HistoryFeed : public MonitorTest {
 protected:
  HistoryFeed() {
    core->registry().ampCount = 1;
    core->history().setWallAnchor(kT0);
    core->mode = OperatingMode::Manager;
    running(1);
  }
  QList<HistoryMarker> markers() { return core->history().markers(1); }
};

TEST_F(HistoryFeed, RepliesFeedTheSeriesAndAlarmEdgesBecomeMarkers) {
  clock.advance(7000);
  // Telemetry8A: output voltage A byte 100 (73.7 V) into current byte 40 (model 4: 9.19 A).
  const std::array<quint8, 10> d{0, 0, 0, 0, 0, 100, 40, 0, 0, 0};
  for (int i = 0; i < 5; ++i) reply(1, test::telemetry8A(d, Status{0x01, 0x82, 0, 0, 1}));
  const QList<HistoryPoint> out = core->history().points(1, 1, HistoryQuantity::OutputLevel);
  ASSERT_EQ(out.size(), 1);
  EXPECT_EQ(out[0].timeMs, kT0 + 5000);
  EXPECT_NEAR(out[0].mean, 73.7, 0.02);
  const QList<HistoryPoint> load = core->history().points(1, 1, HistoryQuantity::LoadImpedance);
  ASSERT_EQ(load.size(), 1);  // the filter gave its first value after five samples
  EXPECT_NEAR(load[0].mean, mon(1).loadZA, 0.02);

  clock.advance(2000);  // t = 9 s: channel A stops while the amplifier runs: protection; clip B
  reply(1, test::telemetry8A(d, Status{0x80, 0x82, 0, 0, 1}));
  ASSERT_EQ(markers().size(), 2);
  EXPECT_EQ(markers()[0].kind, MarkerKind::Clip);
  EXPECT_EQ(markers()[0].channel, 2);
  EXPECT_EQ(markers()[1].kind, MarkerKind::Protection);
  EXPECT_EQ(markers()[1].channel, 1);
  EXPECT_EQ(markers()[1].timeMs, kT0 + 9000);
}

TEST_F(HistoryFeed, ConnectionLossOperatorActionsAndLoadAlarmsAtTheirTimes) {
  core->control().faders().grabFader(1, 2);
  const qint64 movedAt = clock.nowMs();
  core->control().faders().faderMoved(1, 2, -10);
  clock.advance(500);
  core->control().faders().faderMoved(1, 2, -20);
  core->looks().updateAmp(1, [](AmpBlockLook& b) { b.a.load.text = QStringLiteral("25"); });
  clock.advance(500);
  const qint64 judgedAt = clock.nowMs();
  core->control().loads().judgeLoads();  // 25 ohms above the upper threshold of 20

  clock.start(TimerId::Timer2);
  clock.advance(250);  // first cycle restores: not a marker
  const qint64 restoredAt = clock.nowMs();
  clock.advance(39 * 250);  // the 40th silent cycle loses the amplifier
  const QList<HistoryMarker> m = markers();
  ASSERT_EQ(m.size(), 3);
  EXPECT_EQ(m[0].kind, MarkerKind::OperatorAction);
  EXPECT_EQ(m[0].timeMs, kT0 + movedAt);
  EXPECT_EQ(m[0].channel, 2);
  EXPECT_EQ(m[0].text, QStringLiteral("Fader B %1 dB").arg(fader::decibels(-20), 0, 'f', 1));
  EXPECT_EQ(m[1].kind, MarkerKind::LoadHigh);
  EXPECT_EQ(m[1].timeMs, kT0 + judgedAt);
  EXPECT_EQ(m[2].kind, MarkerKind::ConnectionLost);
  EXPECT_EQ(m[2].timeMs, kT0 + restoredAt + 39 * 250);
}

}  // namespace
}  // namespace corvane

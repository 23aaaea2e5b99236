// The history window of an amplifier: its plots, markers and threshold band found by name,
// zoom shared by every plot, and the CSV export of the shown span.
#include "ui/history/history_window.h"

#include "support/virtual_clock.h"

#include <QAreaSeries>
#include <QChartView>
#include <QDateTimeAxis>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QPushButton>
#include <QScatterSeries>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace corvane {
namespace {

// Wall-clock anchor in milliseconds; every expected time below is kT0 + seconds * 1000.
constexpr qint64 kT0 = 1'797'000'000'000;

// Amplifier 7 over 40 minutes: a load drifting upwards out of its band into protection, a
// fader move, clips, a lost connection and its return.
class HistoryWindowTest : public ::testing::Test {
 protected:
  HistoryWindowTest() {
    // The anchor is set before anything is recorded, so each sample is stamped kT0 plus the
    // clock's elapsed time.
    history.setWallAnchor(kT0);
    // The thresholds set here are what the bands of A (4 to 12) and B (3 to 10) are drawn from.
    AmpRecord& a = reg.amp(7);
    a.ipAddress = QStringLiteral("10.77.1.7");
    a.id = QStringLiteral("STAGE L");
    a.control.a.thresholdMin = 4;
    a.control.a.thresholdMax = 12;
    a.control.b.thresholdMin = 3;
    a.control.b.thresholdMax = 10;
    // One pass per simulated second, 2400 in all, and the clock advances 1000 ms only after each
    // pass's records; so an event at s is stamped kT0 + s * 1000.
    for (int s = 0; s < 40 * 60; s += 1) {
      // After 1200 s, load A rises by 1 ohm every 150 s. At s = 2100 the drift is 6, which puts
      // the load near 14, above the maximum of 12.
      const double drift = s > 1200 ? (s - 1200) / 150.0 : 0;
      history.record(7, 1, HistoryQuantity::LoadImpedance, 8 + drift + std::sin(s / 30.0) * 0.3);
      history.record(7, 2, HistoryQuantity::LoadImpedance, 6 + std::sin(s / 45.0) * 0.2);
      history.record(7, 1, HistoryQuantity::OutputLevel, 40 + 20 * std::sin(s / 20.0));
      history.record(7, 2, HistoryQuantity::OutputLevel, 35 + 15 * std::sin(s / 17.0));
      // Seconds 600 to 900 have no temperature at all, and that gap splits the temperature line.
      if (s < 600 || s > 900) {  // no temperature while the meters showed something else
        history.record(7, 1, HistoryQuantity::Temperature, 45 + s / 120.0);
        history.record(7, 2, HistoryQuantity::Temperature, 43 + s / 150.0);
      }
      history.record(7, 0, HistoryQuantity::RailVoltage, 185 + std::sin(s / 60.0) * 3);
      if (s == 300) history.operatorAction(7, 1, QStringLiteral("Fader A -6.0 dB"));
      // The clip is reported on for seconds 1501 to 1519, yet the test expects exactly one clip
      // marker, at 1501.
      if (s > 1500 && s < 1520) history.clipState(7, 1, true);
      if (s == 2100) history.loadJudged(7, 1, LoadState::High);
      // Protection starts and is never reported as ended, so the ProtectionEnd series exists but
      // stays empty.
      if (s == 2300) history.protectionState(7, 1, true);
      // connectionState true at 2350 is expected as the lost marker, and false at 2380 as the
      // restored one.
      if (s == 2350) history.connectionState(7, true);
      if (s == 2380) history.connectionState(7, false);
      clock.advance(1000);
    }
    window = std::make_unique<HistoryWindow>(history, 7);
    // With WA_DeleteOnClose off, closing the window cannot delete it, which keeps the unique_ptr
    // its only owner.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
  }

  // A series by name in any of the window's plots.
  template <typename T>
  T* series(const QString& name) {
    // Series are looked up among the children of each plot's chart.
    for (QChartView* view : window->findChildren<QChartView*>()) {
      if (T* s = view->chart()->findChild<T*>(name)) return s;
    }
    return nullptr;
  }

  AmpRegistry reg;
  test::VirtualClock clock;
  // Declared after reg and clock, so both already exist when the history is built from them.
  MeasurementHistory history{reg, clock};
  std::unique_ptr<HistoryWindow> window;
};

TEST_F(HistoryWindowTest, ShowsBothChannelsMarkersAndTheThresholdBand) {
  EXPECT_EQ(window->objectName(), "History_7");
  EXPECT_EQ(window->windowTitle(), "History - STAGE L (10.77.1.7)");
  for (const char* name : {"History_Load_A_7", "History_Load_B_7", "History_Output_A_7", "History_Output_B_7",
                           "History_Temp_A_7", "History_Temp_B_7", "History_Rail_Amp_7"}) {
    auto* s = series<QLineSeries>(QString::fromLatin1(name));
    ASSERT_NE(s, nullptr) << name;
    EXPECT_GT(s->count(), 0) << name;
    // Each plotted quantity also needs an area series named with the "_Range" suffix.
    EXPECT_NE(series<QAreaSeries>(QString::fromLatin1(name) + QStringLiteral("_Range")), nullptr) << name;
  }
  // 40 minutes of 5-second points; the temperature gap splits its line in two.
  EXPECT_EQ(series<QLineSeries>("History_Load_A_7")->count(), 480);
  EXPECT_NE(series<QLineSeries>("History_Temp_A_7_part2"), nullptr);
  // The gap removes 300 / 5 = 60 points, so the two parts together hold 420.
  EXPECT_EQ(series<QLineSeries>("History_Temp_A_7")->count() +
                series<QLineSeries>("History_Temp_A_7_part2")->count(),
            480 - 300 / 5);

  auto* band = series<QAreaSeries>("History_Band_A_7");
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(band->upperSeries()->at(0).y(), 12);
  EXPECT_EQ(band->lowerSeries()->at(0).y(), 4);
  ASSERT_NE(series<QAreaSeries>("History_Band_B_7"), nullptr);

  const struct {
    const char* name;
    qint64 atSecond;
  } marks[] = {{"History_Marker_Operator_7", 300},        {"History_Marker_Clip_7", 1501},
               {"History_Marker_LoadHigh_7", 2100},       {"History_Marker_Protection_7", 2300},
               {"History_Marker_ConnectionLost_7", 2350}, {"History_Marker_ConnectionRestored_7", 2380}};
  for (const auto& m : marks) {
    auto* s = series<QScatterSeries>(QString::fromLatin1(m.name));
    ASSERT_NE(s, nullptr) << m.name;
    ASSERT_EQ(s->count(), 1) << m.name;
    EXPECT_EQ(qint64(s->at(0).x()), kT0 + m.atSecond * 1000) << m.name;
  }
  EXPECT_EQ(series<QScatterSeries>("History_Marker_ProtectionEnd_7")->count(), 0);
}

TEST_F(HistoryWindowTest, ZoomIsSharedAndTheExportHoldsTheShownSpan) {
  // A 100-second span, from second 2000 to second 2100.
  const qint64 from = kT0 + 2000 * 1000;
  const qint64 to = kT0 + 2100 * 1000;
  window->showSpan(from, to);
  for (QDateTimeAxis* axis : window->findChildren<QDateTimeAxis*>()) {
    EXPECT_EQ(axis->min().toMSecsSinceEpoch(), from);
    EXPECT_EQ(axis->max().toMSecsSinceEpoch(), to);
  }
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("history.csv"));
  // The test takes an empty return string as a successful export.
  EXPECT_EQ(window->exportCsv(path), "");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Rows end in CRLF, and SkipEmptyParts drops the empty piece after the final line break.
  const QStringList rows = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  // 21 points (both ends included) of three quantities in two channels, and the rail.
  EXPECT_EQ(rows.size(), 1 + 21 * 7);
  EXPECT_TRUE(rows.at(1).contains(QStringLiteral(",Load impedance,A,ohm,")));

  window->findChild<QPushButton*>("History_ShowAll_7")->click();
  // Show all brings the start of the shown span back to the first sample, at kT0.
  EXPECT_EQ(window->shownFrom(), kT0);
}

// Pictures for the manual: CORVANE_SCREENSHOT_DIR=folder writes history_scale1.png and
// history_scale2.png.
TEST_F(HistoryWindowTest, RendersAtScaleOneAndTwo) {
  window->resize(1000, 860);
  window->showSpan(kT0 + 1500 * 1000, kT0 + 2400 * 1000);
  for (int scale : {1, 2}) {
    // The image is `scale` times the window in pixels, and the matching device pixel ratio lets
    // render() draw in the window's logical coordinates.
    QImage image(window->size() * scale, QImage::Format_ARGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    window->render(&image);
    EXPECT_FALSE(image.isNull());
    const QString folder = qEnvironmentVariable("CORVANE_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
      EXPECT_TRUE(image.save(QDir(folder).filePath(QStringLiteral("history_scale%1.png").arg(scale))));
    }
  }
}

}  // namespace
}  // namespace corvane

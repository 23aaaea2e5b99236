// The history window: Qt Charts plots drawn from the history's look, nothing decided here.
#include "ui/history/history_window.h"

#include "history/history_csv.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMessageBox>
#include <QPushButton>
#include <QScatterSeries>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <limits>

namespace corvane {

namespace {

// The window rereads the history every five seconds. kEmptySpanMs, ten minutes, is the span
// showAll shows when there is neither a point nor a marker.
constexpr int kRefreshMs = 5000;
constexpr qint64 kEmptySpanMs = 10 * 60 * 1000;

struct Plot {
  HistoryQuantity quantity;
  const char* key;
};
// The plot at index i here is drawn in views_ at index i + 1, because view 0 is the events lane.
constexpr Plot kPlots[] = {{HistoryQuantity::LoadImpedance, "Load"},
                           {HistoryQuantity::Temperature, "Temp"},
                           {HistoryQuantity::OutputLevel, "Output"},
                           {HistoryQuantity::RailVoltage, "Rail"}};

// `row` is the y value of the lane's markers on the events axis. Several kinds share a row: lost
// and restored connections both sit on row 1.
struct Lane {
  MarkerKind kind;
  const char* key;
  int row;
  QColor colour;
};
// Rows of the events lane, bottom to top.
const Lane kLanes[] = {
    {MarkerKind::OperatorAction, "Operator", 0, QColor(0, 0, 255)},
    {MarkerKind::ConnectionLost, "ConnectionLost", 1, QColor(255, 0, 0)},
    {MarkerKind::ConnectionRestored, "ConnectionRestored", 1, QColor(0, 160, 0)},
    {MarkerKind::LoadHigh, "LoadHigh", 2, QColor(255, 0, 0)},
    {MarkerKind::LoadLow, "LoadLow", 2, QColor(160, 0, 160)},
    {MarkerKind::LoadCorrect, "LoadCorrect", 2, QColor(0, 160, 0)},
    {MarkerKind::Clip, "Clip", 3, QColor(230, 120, 0)},
    {MarkerKind::Protection, "Protection", 4, QColor(255, 0, 0)},
    {MarkerKind::ProtectionEnd, "ProtectionEnd", 4, QColor(0, 160, 0)},
};
// The index of each name is the row it labels, 0 to 4, matching the rows used in kLanes.
const char* const kLaneNames[] = {"Operator", "Connection", "Load", "Clip", "Protection"};

// Channel 1 (A) is blue and channel 2 (B) is orange. Any other channel, such as 0 for the whole
// amplifier, is green.
QColor channelColour(int channel) {
  if (channel == 1) return {0, 90, 200};
  if (channel == 2) return {220, 110, 0};
  return {0, 130, 60};
}

QString channelKey(int channel) {
  if (channel == 1) return QStringLiteral("A");
  if (channel == 2) return QStringLiteral("B");
  return QStringLiteral("Amp");
}

QString channelLabel(int channel) {
  if (channel == 0) return QStringLiteral("Amplifier");
  return QStringLiteral("Channel ") + channelKey(channel);
}

// For example, "14:03:07 " is followed by the kind's name, then " A" or " B" only for channel 1 or
// 2, then ": " and the text if there is any.
QString markerText(const HistoryMarker& m) {
  QString s =
      QDateTime::fromMSecsSinceEpoch(m.timeMs).toString(QStringLiteral("HH:mm:ss ")) + markerKindName(m.kind);
  if (m.channel == 1 || m.channel == 2) s += QStringLiteral(" ") + channelKey(m.channel);
  if (!m.text.isEmpty()) s += QStringLiteral(": ") + m.text;
  return s;
}

// Points closer than one and a half buckets belong to one line; a longer silence breaks it, so
// no line pretends to know what happened while nothing was measured.
QList<QList<HistoryPoint>> runs(const QList<HistoryPoint>& points, qint64 bucketMs) {
  QList<QList<HistoryPoint>> out;
  for (const HistoryPoint& p : points) {
    if (out.isEmpty() || p.timeMs - out.last().last().timeMs > bucketMs * 3 / 2)
      out.append(QList<HistoryPoint>{});
    out.last().append(p);
  }
  return out;
}

}  // namespace

// build() must come first, because refresh() fills the views and time axes it creates. The window
// keeps a reference to `history`, which must outlive it. WA_DeleteOnClose deletes the window, and
// with it the child timer, on close.
HistoryWindow::HistoryWindow(const MeasurementHistory& history, int position, QWidget* parent)
    : QWidget(parent, Qt::Window), history_(history), position_(position) {
  setObjectName(QStringLiteral("History_%1").arg(position));
  setAttribute(Qt::WA_DeleteOnClose);
  resize(1000, 900);
  build();
  refresh();
  showAll();
  refreshTimer_ = new QTimer(this);
  connect(refreshTimer_, &QTimer::timeout, this, &HistoryWindow::refresh);
  refreshTimer_->start(kRefreshMs);
}

void HistoryWindow::build() {
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  auto button = [&](const QString& caption, const QString& name) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name + QString::number(position_));
    bar->addWidget(b);
    return b;
  };
  // Zoom In keeps the middle half of the shown span, so 0h to 8h becomes 2h to 6h. Zoom Out adds
  // half the span on each side, so 2h to 6h becomes 0h to 8h. Both read shownFrom_ and shownTo_ as
  // last recorded by spanChanged.
  connect(
      button(QStringLiteral("Zoom In"), QStringLiteral("History_ZoomIn_")), &QPushButton::clicked, this,
      [this] { showSpan(shownFrom_ + (shownTo_ - shownFrom_) / 4, shownTo_ - (shownTo_ - shownFrom_) / 4); });
  connect(
      button(QStringLiteral("Zoom Out"), QStringLiteral("History_ZoomOut_")), &QPushButton::clicked, this,
      [this] { showSpan(shownFrom_ - (shownTo_ - shownFrom_) / 2, shownTo_ + (shownTo_ - shownFrom_) / 2); });
  connect(button(QStringLiteral("Show All"), QStringLiteral("History_ShowAll_")), &QPushButton::clicked, this,
          &HistoryWindow::showAll);
  connect(button(QStringLiteral("Export CSV..."), QStringLiteral("History_Export_")), &QPushButton::clicked,
          this, &HistoryWindow::chooseExportFile);
  span_ = new QLabel(this);
  span_->setObjectName(QStringLiteral("History_Span_%1").arg(position_));
  bar->addStretch();
  bar->addWidget(span_);
  layout->addLayout(bar);

  // Each view gets its own bottom time axis. The axes are kept equal through spanChanged. The
  // minimum height is also used as the layout stretch, so the events lane grows less than the
  // plots.
  auto addView = [&](const QString& key, int minimumHeight) {
    auto* chart = new QChart;
    chart->setObjectName(QStringLiteral("History_Chart_%1_%2").arg(key).arg(position_));
    chart->setMargins(QMargins(4, 2, 4, 2));
    // Legends above the plots keep every plot as wide as the others.
    chart->legend()->setAlignment(Qt::AlignTop);
    auto* view = new QChartView(chart, this);
    view->setObjectName(QStringLiteral("History_View_%1_%2").arg(key).arg(position_));
    view->setRenderHint(QPainter::Antialiasing);
    view->setRubberBand(QChartView::HorizontalRubberBand);
    view->setMinimumHeight(minimumHeight);
    auto* axis = new QDateTimeAxis(chart);
    axis->setFormat(QStringLiteral("HH:mm"));
    axis->setTickCount(9);
    chart->addAxis(axis, Qt::AlignBottom);
    // A rubber-band zoom changes only the axis of the view it was drawn in. spanChanged copies
    // that range to every other axis.
    connect(axis, &QDateTimeAxis::rangeChanged, this, [this, axis] { spanChanged(axis); });
    layout->addWidget(view, minimumHeight);
    views_.append(view);
    timeAxes_.append(axis);
  };
  addView(QStringLiteral("Events"), 150);
  for (const Plot& p : kPlots) addView(QString::fromLatin1(p.key), 160);
}

// The shown span is saved before fill() rebuilds the series, so that a zoomed window returns to it
// afterwards. An unzoomed window follows the history's newest time instead.
void HistoryWindow::refresh() {
  look_ = history_.look(position_);
  setWindowTitle(look_.title);
  const qint64 from = shownFrom_;
  const qint64 to = shownTo_;
  fill();
  if (zoomed_) {
    showSpan(from, to);
  } else {
    showAll();
  }
}

// While syncing_ is set, axis changes made during the rebuild do not reach spanChanged. They
// therefore neither overwrite the shown span nor mark the window as zoomed.
void HistoryWindow::fill() {
  syncing_ = true;
  const qint64 bucketMs = history_.options().bucketMs;
  // The chart's vertical value axis is reused when one exists, so repeated fills do not stack new
  // axes. One is created only on the first fill.
  auto valueAxis = [](QChart* chart) {
    QValueAxis* axis = nullptr;
    for (QAbstractAxis* a : chart->axes(Qt::Vertical)) axis = qobject_cast<QValueAxis*>(a);
    if (!axis) {
      axis = new QValueAxis(chart);
      chart->addAxis(axis, Qt::AlignLeft);
    }
    return axis;
  };
  // A series must belong to the chart before it is attached to axes. The horizontal axis is the
  // time axis made in addView.
  auto attach = [](QChart* chart, QAbstractSeries* s, QAbstractAxis* y) {
    chart->addSeries(s);
    s->attachAxis(chart->axes(Qt::Horizontal).constFirst());
    s->attachAxis(y);
  };

  // Events lane.
  {
    QChart* chart = views_.at(0)->chart();
    // removeAllSeries also deletes the old series. Every refresh rebuilds all markers and lines
    // from look_.
    chart->removeAllSeries();
    chart->setTitle(QStringLiteral("Events"));
    QCategoryAxis* rows = nullptr;
    for (QAbstractAxis* a : chart->axes(Qt::Vertical)) rows = qobject_cast<QCategoryAxis*>(a);
    if (!rows) {
      rows = new QCategoryAxis(chart);
      rows->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
      rows->setTruncateLabels(false);
      for (int r = 0; r < 5; ++r) rows->append(QString::fromLatin1(kLaneNames[r]), r);
      // The range -0.5 to 4.5 leaves half a row above row 4 and below row 0, so those markers do
      // not sit on the chart's edge.
      rows->setRange(-0.5, 4.5);
      chart->addAxis(rows, Qt::AlignLeft);
    }
    for (const Lane& lane : kLanes) {
      auto* s = new QScatterSeries(chart);
      s->setObjectName(
          QStringLiteral("History_Marker_%1_%2").arg(QString::fromLatin1(lane.key)).arg(position_));
      s->setName(markerKindName(lane.kind));
      s->setColor(lane.colour);
      s->setBorderColor(lane.colour.darker());
      s->setMarkerSize(9);
      // The markers of this lane are kept in the hover handler's capture, so the tooltip can find
      // them by time.
      QList<HistoryMarker> shown;
      for (const HistoryMarker& m : look_.markers) {
        if (m.kind != lane.kind) continue;
        s->append(double(m.timeMs), lane.row);
        shown.append(m);
      }
      // Every marker of this lane lying within 1 ms of the hovered point's x is listed. Markers at
      // the same moment therefore appear together in one tooltip.
      connect(s, &QScatterSeries::hovered, this, [shown](const QPointF& at, bool state) {
        if (!state) return;
        QStringList texts;
        for (const HistoryMarker& m : shown) {
          if (std::abs(double(m.timeMs) - at.x()) < 1.0) texts.append(markerText(m));
        }
        QToolTip::showText(QCursor::pos(), texts.join(QLatin1Char('\n')));
      });
      attach(chart, s, rows);
      // A lane with no markers in the look keeps its series but shows no legend entry.
      chart->legend()->markers(s).constFirst()->setVisible(!shown.isEmpty());
    }
  }

  // One plot per quantity: a mean line and a min/max band per channel.
  for (int i = 0; i < int(std::size(kPlots)); ++i) {
    const Plot& plot = kPlots[i];
    QChart* chart = views_.at(i + 1)->chart();
    chart->removeAllSeries();
    chart->setTitle(quantityName(plot.quantity) + QStringLiteral(" (") + quantityUnit(plot.quantity) +
                    QStringLiteral(")"));
    QValueAxis* y = valueAxis(chart);
    // low and high start inverted, so the first value sets both. If nothing is drawn, low stays
    // above high and the axis falls back to 0 to 1.
    double low = std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::lowest();

    // Threshold bands are drawn only on the load impedance plot, as flat areas from look_.fromMs
    // to look_.toMs. Their limits enter low and high, so the thresholds stay in view even without
    // data. Bridged amplifiers get only band A.
    if (plot.quantity == HistoryQuantity::LoadImpedance) {
      auto band = [&](int channel, double minimum, double maximum) {
        auto* upper = new QLineSeries(chart);
        auto* lower = new QLineSeries(chart);
        upper->append(double(look_.fromMs), maximum);
        upper->append(double(look_.toMs), maximum);
        lower->append(double(look_.fromMs), minimum);
        lower->append(double(look_.toMs), minimum);
        auto* area = new QAreaSeries(upper, lower);
        area->setObjectName(QStringLiteral("History_Band_%1_%2").arg(channelKey(channel)).arg(position_));
        area->setName(QStringLiteral("Thresholds ") + channelKey(channel));
        QColor fillColour = channelColour(channel);
        fillColour.setAlpha(28);
        area->setBrush(fillColour);
        area->setPen(QPen(channelColour(channel).lighter(150), 1, Qt::DashLine));
        attach(chart, area, y);
        low = std::min(low, minimum);
        high = std::max(high, maximum);
      };
      band(1, look_.thresholdMinA, look_.thresholdMaxA);
      if (!look_.bridged) band(2, look_.thresholdMinB, look_.thresholdMaxB);
    }

    for (const HistorySeries& series : look_.series) {
      if (series.quantity != plot.quantity) continue;
      const QString name = QStringLiteral("History_%1_%2_%3")
                               .arg(QString::fromLatin1(plot.key), channelKey(series.channel))
                               .arg(position_);
      const QList<QList<HistoryPoint>> parts = runs(series.points, bucketMs);
      for (int k = 0; k < parts.size(); ++k) {
        // The first run of a series has no suffix; later runs get "_part2", "_part3" and so on.
        // Only the first run's mean line shows a legend entry, so each channel is listed once.
        const QString suffix = k == 0 ? QString() : QStringLiteral("_part%1").arg(k + 1);
        auto* mean = new QLineSeries(chart);
        auto* upper = new QLineSeries(chart);
        auto* lower = new QLineSeries(chart);
        for (const HistoryPoint& p : parts.at(k)) {
          mean->append(double(p.timeMs), p.mean);
          upper->append(double(p.timeMs), p.maximum);
          lower->append(double(p.timeMs), p.minimum);
          low = std::min(low, p.minimum);
          high = std::max(high, p.maximum);
        }
        auto* range = new QAreaSeries(upper, lower);
        range->setObjectName(name + QStringLiteral("_Range") + suffix);
        QColor rangeColour = channelColour(series.channel);
        rangeColour.setAlpha(60);
        range->setBrush(rangeColour);
        range->setPen(Qt::NoPen);
        mean->setObjectName(name + suffix);
        mean->setName(channelLabel(series.channel));
        mean->setPen(QPen(channelColour(series.channel), 1.5));
        attach(chart, range, y);
        attach(chart, mean, y);
        chart->legend()->markers(range).constFirst()->setVisible(false);
        chart->legend()->markers(mean).constFirst()->setVisible(k == 0);
      }
    }
    if (low > high) {
      low = 0;
      high = 1;
    }
    // The margin is 10% of the value span, but at least 0.5. For example, 4 to 8 gives a margin of
    // 0.5 and an axis of 3.5 to 8.5, while 0 to 100 gives a margin of 10 and an axis of -10 to
    // 110.
    const double margin = std::max((high - low) * 0.1, 0.5);
    y->setRange(low - margin, high + margin);
    y->setTitleText(quantityUnit(plot.quantity));
    y->setLabelFormat(QStringLiteral("%.1f"));
  }
  syncing_ = false;
}

// The earliest time is taken from the first point of each series and from every marker. When
// neither exists, first stays at toMs and the ten minutes before it are shown.
void HistoryWindow::showAll() {
  qint64 first = look_.toMs;
  for (const HistorySeries& s : look_.series) {
    if (!s.points.isEmpty()) first = std::min(first, s.points.constFirst().timeMs);
  }
  for (const HistoryMarker& m : look_.markers) first = std::min(first, m.timeMs);
  if (first >= look_.toMs) first = look_.toMs - kEmptySpanMs;
  showSpan(first, look_.toMs);
  // showSpan reaches spanChanged, which sets zoomed_. It is cleared afterwards so that refresh
  // keeps following the newest data.
  zoomed_ = false;
}

void HistoryWindow::showSpan(qint64 fromMs, qint64 toMs) {
  // Empty or reversed spans are ignored and leave every axis as it was.
  if (toMs <= fromMs) return;
  for (QDateTimeAxis* axis : std::as_const(timeAxes_)) {
    axis->setRange(QDateTime::fromMSecsSinceEpoch(fromMs), QDateTime::fromMSecsSinceEpoch(toMs));
  }
}

void HistoryWindow::spanChanged(QDateTimeAxis* source) {
  // Setting the other axes below emits their own rangeChanged. The guard stops that from
  // re-entering this method.
  if (syncing_) return;
  syncing_ = true;
  shownFrom_ = source->min().toMSecsSinceEpoch();
  shownTo_ = source->max().toMSecsSinceEpoch();
  for (QDateTimeAxis* axis : std::as_const(timeAxes_)) {
    if (axis != source) axis->setRange(source->min(), source->max());
  }
  // Spans shorter than two hours show seconds on the time labels.
  const bool shortSpan = shownTo_ - shownFrom_ < 2LL * 3600 * 1000;
  for (QDateTimeAxis* axis : std::as_const(timeAxes_))
    axis->setFormat(shortSpan ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
  span_->setText(source->min().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral("  to  ") +
                 source->max().toString(QStringLiteral("HH:mm:ss")));
  zoomed_ = true;
  syncing_ = false;
}

QString HistoryWindow::exportCsv(const QString& path) const {
  // The export covers exactly the span last recorded by spanChanged, not the whole history.
  return writeHistoryCsv(look_, shownFrom_, shownTo_, path);
}

void HistoryWindow::chooseExportFile() {
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export CSV"),
                                                    QStringLiteral("history_%1.csv").arg(position_),
                                                    QStringLiteral("CSV files (*.csv)"));
  if (path.isEmpty()) return;
  const QString error = exportCsv(path);
  if (!error.isEmpty()) QMessageBox::warning(this, QStringLiteral("Export CSV"), error);
}

HistoryWindow* openHistoryWindow(const MeasurementHistory& history, int position, QWidget* parent) {
  // An invalid position opens nothing and returns nullptr. Because the window deletes itself on
  // close, the returned pointer is only valid until then.
  if (!AmpRegistry::validPosition(position)) return nullptr;
  auto* w = new HistoryWindow(history, position, parent);
  w->show();
  w->raise();
  return w;
}

}  // namespace corvane

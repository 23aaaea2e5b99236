// The history window of one amplifier: load impedance, temperature, output level and rail
// voltage of both channels over the last hours, the events lane, zoom in time and CSV export.
#pragma once

#include "history/measurement_history.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QChart;
class QChartView;
class QDateTimeAxis;
class QLabel;
class QTimer;

namespace corvane {

class HistoryWindow : public QWidget {
  Q_OBJECT

 public:
  HistoryWindow(const MeasurementHistory& history, int position, QWidget* parent = nullptr);

  // Reads the history again; a zoomed span stays as it is.
  void refresh();
  // Shows [fromMs, toMs] (wall-clock milliseconds) on every plot.
  void showSpan(qint64 fromMs, qint64 toMs);
  void showAll();
  [[nodiscard]] qint64 shownFrom() const { return shownFrom_; }
  [[nodiscard]] qint64 shownTo() const { return shownTo_; }
  // Writes the series of the shown span; returns an error text, empty on success.
  QString exportCsv(const QString& path) const;

 private:
  void build();
  void fill();
  void chooseExportFile();
  void spanChanged(QDateTimeAxis* source);

  const MeasurementHistory& history_;
  int position_;
  HistoryLook look_;
  QList<QChartView*> views_;
  QList<QDateTimeAxis*> timeAxes_;
  QLabel* span_ = nullptr;
  QTimer* refreshTimer_ = nullptr;
  qint64 shownFrom_ = 0;
  qint64 shownTo_ = 0;
  bool zoomed_ = false;
  bool syncing_ = false;
};

// The entry "History..." of a block's and of the tree's context menu: opens the history window
// of the amplifier at `position` (an independent window, deleted when closed).
HistoryWindow* openHistoryWindow(const MeasurementHistory& history, int position, QWidget* parent);

}  // namespace corvane

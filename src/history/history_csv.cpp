// The history window's CSV export.
#include "history/history_csv.h"

#include "core/csv.h"

#include <QDateTime>

namespace corvane {

namespace {

// Channel 1 is labelled A and 2 is labelled B. Any other value, including the 0 that the
// rail-voltage series uses, is labelled "Amp".
QString channelName(int channel) {
  if (channel == 1) return QStringLiteral("A");
  if (channel == 2) return QStringLiteral("B");
  return QStringLiteral("Amp");
}

// Values are written in fixed notation with two decimals, so a stored 8.02 prints as "8.02" and 8
// prints as "8.00".
QString number(double v) { return QString::number(v, 'f', 2); }

}  // namespace

QString historyCsv(const HistoryLook& look, qint64 fromMs, qint64 toMs) {
  QString out = csv::row({QStringLiteral("time"), QStringLiteral("quantity"), QStringLiteral("channel"),
                          QStringLiteral("unit"), QStringLiteral("minimum"), QStringLiteral("mean"),
                          QStringLiteral("maximum")});
  for (const HistorySeries& s : look.series) {
    for (const HistoryPoint& p : s.points) {
      // Both bounds are inclusive. Rows come series by series rather than merged by time, so the
      // file is grouped by quantity and channel in the order of look.series.
      if (p.timeMs < fromMs || p.timeMs > toMs) continue;
      // toString on a QDateTime built from epoch milliseconds gives local time.
      const QString time =
          QDateTime::fromMSecsSinceEpoch(p.timeMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
      out += csv::row({time, quantityName(s.quantity), channelName(s.channel), quantityUnit(s.quantity),
                       number(p.minimum), number(p.mean), number(p.maximum)});
    }
  }
  return out;
}

QString writeHistoryCsv(const HistoryLook& look, qint64 fromMs, qint64 toMs, const QString& path) {
  return csv::writeFile(path, historyCsv(look, fromMs, toMs));
}

}  // namespace corvane

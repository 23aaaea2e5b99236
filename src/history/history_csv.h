// "Export CSV..." of the history window: the series shown, one row per point.
#pragma once

#include "history/measurement_history.h"

#include <QString>

namespace corvane {

// Rows "time, quantity, channel, unit, minimum, mean, maximum" for the points of `look` whose
// time lies in [fromMs, toMs] (wall-clock); time as yyyy-MM-dd HH:mm:ss local time.
[[nodiscard]] QString historyCsv(const HistoryLook& look, qint64 fromMs, qint64 toMs);
// Writes it to `path` as UTF-8 with a byte-order mark (spreadsheets then read names right),
// replacing the file only when everything was written. Returns an error text, empty on success.
[[nodiscard]] QString writeHistoryCsv(const HistoryLook& look, qint64 fromMs, qint64 toMs,
                                      const QString& path);

}  // namespace corvane

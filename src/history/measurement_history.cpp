// Measurement history: fixed rings of 5-second points and markers for up to 100 amplifiers.
#include "history/measurement_history.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane {

namespace {

// Values are kept in steps of 0.02 in 16 bits: ±655 covers every quantity shown (ohms, degrees,
// volts) at a resolution finer than any readout.
constexpr double kStep = 0.02;
// kEmpty is -32768, and quantise clamps to ±32767, so no recorded value can be mistaken for the
// empty mark.
constexpr qint16 kEmpty = std::numeric_limits<qint16>::min();
constexpr qint16 kLargest = std::numeric_limits<qint16>::max();

// For example, 8.00 / 0.02 = 400 steps, which reads back as 8.00. Anything beyond about ±655.34 is
// clamped to ±32767 steps instead of wrapping around.
qint16 quantise(double v) {
  const double steps = std::round(v / kStep);
  return qint16(std::clamp(steps, double(-kLargest), double(kLargest)));
}

// This is the inverse of quantise, so a stored 405 reads back as 8.10.
double value(qint16 q) { return q * kStep; }

// Fader coalescing matches this prefix with startsWith, so "Fader A -12 dB" and "Fader" both
// count.
const QString kFaderAction = QStringLiteral("Fader");

}  // namespace

QString quantityName(HistoryQuantity q) {
  switch (q) {
    case HistoryQuantity::LoadImpedance:
      return QStringLiteral("Load impedance");
    case HistoryQuantity::Temperature:
      return QStringLiteral("Temperature");
    case HistoryQuantity::OutputLevel:
      return QStringLiteral("Output level");
    case HistoryQuantity::RailVoltage:
      return QStringLiteral("Rail voltage");
  }
  // This is reached only for a value outside the enumerators, and gives an empty string.
  return {};
}

QString quantityUnit(HistoryQuantity q) {
  switch (q) {
    case HistoryQuantity::LoadImpedance:
      return QStringLiteral("ohm");
    case HistoryQuantity::Temperature:
      return QStringLiteral("deg");
    case HistoryQuantity::OutputLevel:
    case HistoryQuantity::RailVoltage:
      return QStringLiteral("V");
  }
  return {};
}

QString markerKindName(MarkerKind k) {
  switch (k) {
    case MarkerKind::Protection:
      return QStringLiteral("Protection");
    case MarkerKind::ProtectionEnd:
      return QStringLiteral("Protection ended");
    case MarkerKind::Clip:
      return QStringLiteral("Clip");
    case MarkerKind::LoadHigh:
      return QStringLiteral("High Z Load");
    case MarkerKind::LoadLow:
      return QStringLiteral("Low Z Load");
    case MarkerKind::LoadCorrect:
      return QStringLiteral("Correct Load");
    case MarkerKind::ConnectionLost:
      return QStringLiteral("Connection lost");
    case MarkerKind::ConnectionRestored:
      return QStringLiteral("Connection restored");
    case MarkerKind::OperatorAction:
      return QStringLiteral("Operator action");
  }
  return {};
}

// wallAnchor_ is the epoch time at timer time 0, so wall(timerMs) = wallAnchor_ + timerMs turns
// any timer time into a wall-clock label.
MeasurementHistory::MeasurementHistory(const AmpRegistry& reg, const TimerService& timers,
                                       HistoryOptions options)
    : reg_(reg),
      timers_(timers),
      options_(options),
      wallAnchor_(QDateTime::currentMSecsSinceEpoch() - timers.nowMs()) {
  // Each option is held at 1 or more. This keeps bucketNow from dividing by zero and keeps
  // pointIndex and the marker ring from taking a modulo by zero.
  options_.bucketMs = std::max<qint64>(options_.bucketMs, 1);
  options_.buckets = std::max(options_.buckets, 1);
  options_.markersPerAmp = std::max(options_.markersPerAmp, 1);
  // Everything is allocated here, once; feeding and reading never allocate in the stores.
  points_.assign(std::size_t(kMaxAmps) * kSeriesPerAmp * std::size_t(options_.buckets),
                 Stored{kEmpty, kEmpty, kEmpty});
  // There is one running sum per series of each slot, laid out like the series blocks of points_.
  live_.assign(std::size_t(kMaxAmps) * kSeriesPerAmp, Live{});
  // Each slot owns a contiguous ring of markersPerAmp markers, starting at (slot - 1) *
  // markersPerAmp.
  markers_.assign(std::size_t(kMaxAmps) * std::size_t(options_.markersPerAmp), StoredMarker{});
}

// The total uses capacity rather than size. The vectors are sized once in the constructor, so the
// result stays fixed afterwards.
std::size_t MeasurementHistory::storeBytes() const {
  return points_.capacity() * sizeof(Stored) + live_.capacity() * sizeof(Live) +
         markers_.capacity() * sizeof(StoredMarker) + sizeof(flags_);
}

// Layout is LoadImpedance A/B → 0/1, Temperature → 2/3, OutputLevel → 4/5 and RailVoltage → 6
// (channel 0 only). For example, Temperature (1) on channel 2 gives 1*2+1 = 3. Any other pairing
// returns -1.
int MeasurementHistory::seriesIndex(int channel, HistoryQuantity q) {
  if (q == HistoryQuantity::RailVoltage) return channel == 0 ? 6 : -1;
  if (channel != 1 && channel != 2) return -1;
  return int(q) * 2 + (channel - 1);
}

// The slot is 1-based, hence slot - 1. For example, with 5772 buckets, slot 2, series 3 and bucket
// 5775, ring = 3 and the index is (1*7+3)*5772+3 = 57723.
std::size_t MeasurementHistory::pointIndex(int slot, int series, qint64 bucket) const {
  const auto ring = std::size_t(bucket % options_.buckets);
  return (std::size_t(slot - 1) * kSeriesPerAmp + std::size_t(series)) * std::size_t(options_.buckets) + ring;
}

// A negative timer time is treated as 0, so bucket numbers are never negative.
qint64 MeasurementHistory::bucketNow() const {
  return std::max<qint64>(timers_.nowMs(), 0) / options_.bucketMs;
}

// advanceTo only moves forward. A bucket at or behind head_ is left untouched, which is why a late
// record still lands in head_'s ring entry.
void MeasurementHistory::advanceTo(qint64 bucket) {
  if (bucket <= head_) return;
  // Buckets skipped while nothing arrived are emptied, so no point of the previous lap shows.
  const qint64 first = head_ < 0 ? bucket : std::max(head_ + 1, bucket - options_.buckets + 1);
  for (qint64 b = first; b <= bucket; ++b) {
    for (int slot = 1; slot <= kMaxAmps; ++slot) {
      for (int s = 0; s < kSeriesPerAmp; ++s)
        points_[pointIndex(slot, s, b)] = Stored{kEmpty, kEmpty, kEmpty};
    }
  }
  // Every slot's accumulator restarts, because a new bucket begins for all series at once.
  std::fill(live_.begin(), live_.end(), Live{});
  head_ = bucket;
}

// The cached slot is used only while its stored address still equals the registry's address for
// this position. Otherwise a linear search runs, and 0 means this amplifier has no history yet.
int MeasurementHistory::findSlot(int position) const {
  if (!AmpRegistry::validPosition(position)) return 0;
  const QString& address = reg_.amp(position).ipAddress;
  const int cached = slotOfPosition_.at(std::size_t(position));
  if (cached > 0 && flags_.at(std::size_t(cached)).address == address) return cached;
  for (int s = 1; s <= kMaxAmps; ++s) {
    // QString treats null and empty as equal. A slot stored with "" therefore still matches an
    // amplifier whose address is null.
    if (!flags_.at(std::size_t(s)).address.isNull() && flags_.at(std::size_t(s)).address == address) return s;
  }
  return 0;
}

// Marker entries are not overwritten here. Resetting AmpFlags zeroes markerCount and markerNext,
// which hides them. It also clears the protection, clip, load and connection state, so later edges
// start from defaults.
void MeasurementHistory::clearSlot(int slot) {
  for (int s = 0; s < kSeriesPerAmp; ++s) {
    const std::size_t begin = pointIndex(slot, s, 0);
    std::fill_n(points_.begin() + std::ptrdiff_t(begin), options_.buckets, Stored{kEmpty, kEmpty, kEmpty});
    live_[std::size_t(slot - 1) * kSeriesPerAmp + std::size_t(s)] = Live{};
  }
  flags_.at(std::size_t(slot)) = AmpFlags{};
}

int MeasurementHistory::slotFor(int position) {
  if (!AmpRegistry::validPosition(position)) return 0;
  int slot = findSlot(position);
  if (slot == 0) {
    // A free slot, or else the one fed longest ago.
    for (int s = 1; s <= kMaxAmps && slot == 0; ++s) {
      if (flags_.at(std::size_t(s)).address.isNull()) slot = s;
    }
    if (slot == 0) {
      slot = 1;
      // A slot never fed has usedMs -1 and goes first. The strict < keeps the lowest slot number
      // on ties.
      for (int s = 2; s <= kMaxAmps; ++s) {
        if (flags_.at(std::size_t(s)).usedMs < flags_.at(std::size_t(slot)).usedMs) slot = s;
      }
    }
    clearSlot(slot);
    const QString& address = reg_.amp(position).ipAddress;
    // An empty but non-null string is stored so that the slot counts as taken even when the
    // registry has no address.
    flags_.at(std::size_t(slot)).address = address.isNull() ? QStringLiteral("") : address;
  }
  slotOfPosition_.at(std::size_t(position)) = slot;
  // The slot is stamped on every feed call, marker calls included, which keeps busy amplifiers
  // away from eviction.
  flags_.at(std::size_t(slot)).usedMs = timers_.nowMs();
  return slot;
}

void MeasurementHistory::record(int position, int channel, HistoryQuantity q, double v) {
  const int series = seriesIndex(channel, q);
  // Rejected values return before slotFor, so they never claim or evict a slot.
  if (series < 0 || !std::isfinite(v)) return;
  const int slot = slotFor(position);
  if (slot == 0) return;
  const qint64 bucket = bucketNow();
  // This has to happen before the ring entry is taken. Otherwise the entry could still hold a
  // point from the previous lap.
  advanceTo(bucket);
  Live& live = live_[std::size_t(slot - 1) * kSeriesPerAmp + std::size_t(series)];
  Stored& point = points_[pointIndex(slot, series, bucket)];
  const qint16 qv = quantise(v);
  // The first value of a bucket overwrites whatever the entry held; later values only widen min
  // and max.
  if (live.count == 0) {
    point = Stored{qv, qv, qv};
  } else {
    point.minimum = std::min(point.minimum, qv);
    point.maximum = std::max(point.maximum, qv);
  }
  live.sum += v;
  ++live.count;
  // The mean comes from the unquantised sum, so rounding does not build up. For example, 8.00 and
  // 8.20 give min 400, max 410 and mean 8.10 → 405 steps.
  point.mean = quantise(live.sum / live.count);
}

void MeasurementHistory::addMarker(int position, int channel, MarkerKind kind, const QString& text) {
  const int slot = slotFor(position);
  if (slot == 0) return;
  AmpFlags& f = flags_.at(std::size_t(slot));
  const int n = options_.markersPerAmp;
  StoredMarker* const base = markers_.data() + std::ptrdiff_t(slot - 1) * n;
  const qint64 now = timers_.nowMs();
  // Texts are cut to the 22 UTF-16 units a StoredMarker holds.
  const QString shown = text.left(int(std::tuple_size_v<decltype(StoredMarker::text)>));

  if (kind == MarkerKind::OperatorAction && shown.startsWith(kFaderAction) && f.markerCount > 0) {
    // This is the newest marker. For example, with markerNext 0 and n 512 it is index 511.
    StoredMarker& newest = base[(f.markerNext - 1 + n) % n];
    const QString newestText = QString::fromUtf16(newest.text.data(), newest.length);
    // lastMs moves forward on each merge. A drag whose updates keep coming less than coalesceMs
    // apart therefore stays one marker for as long as it lasts.
    if (newest.kind == kind && newest.channel == channel && newestText.startsWith(kFaderAction) &&
        now - newest.lastMs < options_.coalesceMs) {
      // One drag, one marker: its start time with the value the fader came to rest on.
      newest.lastMs = now;
      newest.length = quint8(shown.size());
      std::copy_n(shown.utf16(), shown.size(), newest.text.begin());
      return;
    }
  }
  // The marker is written at markerNext. Once the ring is full this overwrites the oldest, and
  // markerCount stays at n.
  StoredMarker& m = base[f.markerNext];
  m.timeMs = now;
  m.lastMs = now;
  m.kind = kind;
  m.channel = quint8(channel);
  m.length = quint8(shown.size());
  std::copy_n(shown.utf16(), shown.size(), m.text.begin());
  f.markerNext = (f.markerNext + 1) % n;
  f.markerCount = std::min(f.markerCount + 1, n);
}

void MeasurementHistory::protectionState(int position, int channel, bool on) {
  if (channel != 1 && channel != 2) return;
  const int slot = slotFor(position);
  if (slot == 0) return;
  bool& was = flags_.at(std::size_t(slot)).protection.at(std::size_t(channel));
  // Only changes make markers. The state starts false, so a first "off" report adds nothing.
  if (was == on) return;
  was = on;
  addMarker(position, channel, on ? MarkerKind::Protection : MarkerKind::ProtectionEnd, {});
}

void MeasurementHistory::clipState(int position, int channel, bool on) {
  // Only "on" reports count, and "off" is ignored.
  if (!on || (channel != 1 && channel != 2)) return;
  const int slot = slotFor(position);
  if (slot == 0) return;
  qint64& last = flags_.at(std::size_t(slot)).lastClipMs.at(std::size_t(channel));
  const qint64 now = timers_.nowMs();
  // last is updated on every report, so steady clipping stays one episode. For example, with a
  // 5000 ms gap, reports at 0, 4000 and 8000 make one marker, and one at 14000 starts another.
  const bool newEpisode = last < 0 || now - last >= options_.clipEpisodeGapMs;
  last = now;
  if (newEpisode) addMarker(position, channel, MarkerKind::Clip, {});
}

void MeasurementHistory::connectionState(int position, bool lost) {
  const int slot = slotFor(position);
  if (slot == 0) return;
  bool& was = flags_.at(std::size_t(slot)).lost;
  if (was == lost) return;
  was = lost;
  // Connection markers belong to the whole amplifier and carry channel 0.
  addMarker(position, 0, lost ? MarkerKind::ConnectionLost : MarkerKind::ConnectionRestored, {});
}

void MeasurementHistory::loadJudged(int position, int channel, LoadState state) {
  if (channel != 1 && channel != 2) return;
  const int slot = slotFor(position);
  if (slot == 0) return;
  LoadState& was = flags_.at(std::size_t(slot)).load.at(std::size_t(channel));
  // The state starts as Correct (the first enumerator), so a first Correct judgement adds no
  // marker.
  if (was == state) return;
  was = state;
  const MarkerKind kind = state == LoadState::High  ? MarkerKind::LoadHigh
                          : state == LoadState::Low ? MarkerKind::LoadLow
                                                    : MarkerKind::LoadCorrect;
  addMarker(position, channel, kind, {});
}

void MeasurementHistory::operatorAction(int position, int channel, const QString& text) {
  addMarker(position, channel, MarkerKind::OperatorAction, text);
}

QList<HistoryPoint> MeasurementHistory::points(int position, int channel, HistoryQuantity q) const {
  QList<HistoryPoint> out;
  const int series = seriesIndex(channel, q);
  // findSlot is used because reading must not claim or evict a slot.
  const int slot = findSlot(position);
  if (series < 0 || slot == 0 || head_ < 0) return out;
  // Only buckets of the current lap are read, oldest first. Before the first lap is complete,
  // reading starts at bucket 0.
  for (qint64 b = std::max<qint64>(0, head_ - options_.buckets + 1); b <= head_; ++b) {
    const Stored& s = points_[pointIndex(slot, series, b)];
    if (s.mean == kEmpty) continue;
    // The point time is the start of the bucket, turned into wall-clock time.
    out.append(HistoryPoint{wall(b * options_.bucketMs), value(s.minimum), value(s.maximum), value(s.mean)});
  }
  return out;
}

HistoryMarker MeasurementHistory::toMarker(const StoredMarker& m) const {
  return HistoryMarker{wall(m.timeMs), m.kind, m.channel, QString::fromUtf16(m.text.data(), m.length)};
}

QList<HistoryMarker> MeasurementHistory::markers(int position) const {
  QList<HistoryMarker> out;
  const int slot = findSlot(position);
  if (slot == 0) return out;
  const AmpFlags& f = flags_.at(std::size_t(slot));
  const int n = options_.markersPerAmp;
  const StoredMarker* const base = markers_.data() + std::ptrdiff_t(slot - 1) * n;
  // For example, with n 512, markerNext 3 and a full ring, oldest is 3. With markerNext 5 and
  // count 5, oldest is 0.
  const int oldest = (f.markerNext - f.markerCount + n) % n;
  for (int i = 0; i < f.markerCount; ++i) out.append(toMarker(base[(oldest + i) % n]));
  return out;
}

HistoryLook MeasurementHistory::look(int position) const {
  HistoryLook l;
  l.position = position;
  // An invalid position yields only the position, with no series, markers or span.
  if (!AmpRegistry::validPosition(position)) return l;
  const AmpRecord& a = reg_.amp(position);
  l.title = QStringLiteral("History - ") + a.id.trimmed() + QStringLiteral(" (") + a.ipAddress +
            QStringLiteral(")");
  for (HistoryQuantity q :
       {HistoryQuantity::LoadImpedance, HistoryQuantity::Temperature, HistoryQuantity::OutputLevel}) {
    // The series come in a fixed order of seven: load A/B, temperature A/B, output A/B, then the
    // rail voltage. CSV rows follow this order.
    for (int channel : {1, 2}) l.series.append(HistorySeries{q, channel, points(position, channel, q)});
  }
  l.series.append(
      HistorySeries{HistoryQuantity::RailVoltage, 0, points(position, 0, HistoryQuantity::RailVoltage)});
  l.markers = markers(position);
  l.thresholdMinA = a.control.a.thresholdMin;
  l.thresholdMaxA = a.control.a.thresholdMax;
  l.thresholdMinB = a.control.b.thresholdMin;
  l.thresholdMaxB = a.control.b.thresholdMax;
  l.bridged = a.control.bridged;
  // Taking bucketNow keeps the span reaching the present even when nothing has been recorded
  // lately. For example, with head 100 and 5000 ms buckets, toMs is wall(505000).
  const qint64 head = std::max<qint64>(head_, bucketNow());
  l.fromMs = wall(std::max<qint64>(0, head - options_.buckets + 1) * options_.bucketMs);
  l.toMs = wall((head + 1) * options_.bucketMs);
  return l;
}

}  // namespace corvane

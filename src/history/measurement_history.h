// Measurement history: per amplifier and channel, one min/max/mean point per 5 s of load
// impedance, temperature, output level and rail voltage, plus markers of what happened, in
// memory allocated once for the whole fleet.
#pragma once

#include "core/registry.h"
#include "core/timers.h"

#include <QList>
#include <QString>

#include <array>
#include <vector>

namespace corvane {

enum class HistoryQuantity : int { LoadImpedance, Temperature, OutputLevel, RailVoltage };

enum class MarkerKind : quint8 {
  Protection,
  ProtectionEnd,
  Clip,
  LoadHigh,
  LoadLow,
  LoadCorrect,
  ConnectionLost,
  ConnectionRestored,
  OperatorAction,
};

// Load judgement of a channel as the load supervision decides it.
enum class LoadState : quint8 { Correct, High, Low };

struct HistoryOptions {
  qint64 bucketMs = 5000;
  int buckets = 8 * 720 + 12;      // 8 hours and one minute of 5-second points
  int markersPerAmp = 512;         // the oldest marker of an amplifier gives way to the newest
  qint64 clipEpisodeGapMs = 5000;  // clip replies closer than this are one episode, one marker
  qint64 coalesceMs = 5000;        // a fader drag within this time is one operator marker
};

// What the history window shows, as data.
struct HistoryPoint {
  qint64 timeMs = 0;  // wall-clock milliseconds since the epoch, start of the 5-second bucket
  double minimum = 0;
  double maximum = 0;
  double mean = 0;
};

struct HistorySeries {
  HistoryQuantity quantity = HistoryQuantity::LoadImpedance;
  int channel = 0;  // 1 A, 2 B, 0 the whole amplifier (rail voltage)
  QList<HistoryPoint> points;
};

struct HistoryMarker {
  qint64 timeMs = 0;  // wall-clock milliseconds since the epoch
  MarkerKind kind = MarkerKind::OperatorAction;
  int channel = 0;
  QString text;
};

struct HistoryLook {
  int position = 0;
  QString title;  // "History - " and the amplifier's name
  QList<HistorySeries> series;
  QList<HistoryMarker> markers;
  // Threshold band of each channel's load plot, ohms.
  double thresholdMinA = 0, thresholdMaxA = 0, thresholdMinB = 0, thresholdMaxB = 0;
  bool bridged = false;
  qint64 fromMs = 0;  // the span the history covers, wall-clock
  qint64 toMs = 0;
};

[[nodiscard]] QString quantityName(HistoryQuantity q);  // "Load impedance" ...
[[nodiscard]] QString quantityUnit(HistoryQuantity q);  // "ohm" ...
[[nodiscard]] QString markerKindName(MarkerKind k);     // "Protection" ...

class MeasurementHistory {
 public:
  // Series kept per amplifier: three per channel and the rail voltage.
  static constexpr int kSeriesPerAmp = 7;

  MeasurementHistory(const AmpRegistry& reg, const TimerService& timers, HistoryOptions options = {});

  // Wall-clock milliseconds since the epoch at the timer service's time 0 (the system clock
  // unless replaced): bucket times come from the monotonic timer time, labels from this.
  void setWallAnchor(qint64 epochMsAtZero) { wallAnchor_ = epochMsAtZero; }

  // --- Feed ---
  // A value computed by the monitor; channel 1 A, 2 B, 0 for the rail voltage.
  void record(int position, int channel, HistoryQuantity q, double value);
  // Edges make markers: protection on and off, clip on (one per episode), connection.
  void protectionState(int position, int channel, bool on);
  void clipState(int position, int channel, bool on);
  void connectionState(int position, bool lost);
  void loadJudged(int position, int channel, LoadState state);
  // Something the operator did to the amplifier; a text starting with "Fader" replaces the
  // previous fader marker of the same channel while the drag goes on.
  void operatorAction(int position, int channel, const QString& text);

  // --- Reading ---
  [[nodiscard]] HistoryLook look(int position) const;
  [[nodiscard]] QList<HistoryPoint> points(int position, int channel, HistoryQuantity q) const;
  [[nodiscard]] QList<HistoryMarker> markers(int position) const;
  // Bytes of the point and marker stores, fixed at construction.
  [[nodiscard]] std::size_t storeBytes() const;
  [[nodiscard]] const HistoryOptions& options() const { return options_; }

 private:
  // One stored point: values in steps of kStep; mean kEmpty marks a bucket without data.
  struct Stored {
    qint16 minimum;
    qint16 maximum;
    qint16 mean;
  };
  struct Live {  // the bucket being filled
    double sum = 0;
    int count = 0;
  };
  struct StoredMarker {
    qint64 timeMs = 0;  // timer time
    qint64 lastMs = 0;  // last time the marker was extended (coalescing)
    MarkerKind kind = MarkerKind::OperatorAction;
    quint8 channel = 0;
    quint8 length = 0;
    std::array<char16_t, 22> text{};
  };
  // History follows the amplifier, not the position: a re-scan may give an address another
  // position, so each stored slot belongs to an address.
  struct AmpFlags {
    std::array<bool, 3> protection{};
    std::array<qint64, 3> lastClipMs{-1, -1, -1};
    std::array<LoadState, 3> load{};
    std::array<bool, 3> loadKnown{};
    bool lost = false;
    int markerCount = 0;
    int markerNext = 0;
    QString address;     // the amplifier this slot belongs to; empty when free
    qint64 usedMs = -1;  // last time it was fed, to give the oldest slot away when all are taken
  };

  static int seriesIndex(int channel, HistoryQuantity q);
  // The slot (1..100) holding the history of the amplifier at `position`; a new amplifier gets
  // a free slot or the one fed longest ago, cleared. 0 for an invalid position.
  int slotFor(int position);
  [[nodiscard]] int findSlot(int position) const;
  void clearSlot(int slot);
  [[nodiscard]] std::size_t pointIndex(int position, int series, qint64 bucket) const;
  [[nodiscard]] qint64 bucketNow() const;
  void advanceTo(qint64 bucket);
  void addMarker(int position, int channel, MarkerKind kind, const QString& text);
  [[nodiscard]] HistoryMarker toMarker(const StoredMarker& m) const;
  [[nodiscard]] qint64 wall(qint64 timerMs) const { return wallAnchor_ + timerMs; }

  const AmpRegistry& reg_;
  const TimerService& timers_;
  HistoryOptions options_;
  qint64 wallAnchor_ = 0;
  qint64 head_ = -1;  // newest bucket held; buckets head_-buckets+1 .. head_ are valid
  std::vector<Stored> points_;
  std::vector<Live> live_;
  std::vector<StoredMarker> markers_;
  std::array<AmpFlags, kMaxAmps + 1> flags_{};
  std::array<int, kMaxAmps + 1> slotOfPosition_{};  // cache, checked against the address
};

}  // namespace corvane

// The fader scale and the attenuation byte composition.
#include "control/fader_scale.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace corvane::fader {
namespace {

// One position below -18: the code sent to the amplifier and the decibels shown for it, row i
// standing for position -19 - i.
struct Row {
  int code;
  double decibels;
};

// Positions -19..-35; 0..-18 are half-decibel steps equal to minus the position.
constexpr std::array<Row, 17> kLowerRows{{{20, 10},
                                          {22, 11},
                                          {24, 12},
                                          {28, 14},
                                          {32, 16},
                                          {36, 18},
                                          {40, 20},
                                          {52, 26},
                                          {64, 32},
                                          {76, 38},
                                          {88, 44},
                                          {98, 50},
                                          {104, 56},
                                          {110, 62},
                                          {116, 68},
                                          {122, 74},
                                          {126, 80}}};

// Every lookup clamps first, so -19 - p indexes kLowerRows only within 0..16.
int clampPosition(int p) { return std::clamp(p, kBottom, kTop); }

}  // namespace

int nearestPosition(double position) {
  // A position that is NaN or infinite falls back to the top, 0, with no attenuation; otherwise
  // rounding is half away from zero, so -2.5 gives -3 and -2.4 gives -2.
  if (!std::isfinite(position)) return kTop;
  return clampPosition(int(std::lround(std::clamp(position, double(kBottom), double(kTop)))));
}

int code(int position) {
  const int p = clampPosition(position);
  // Upper half of the scale: position -10 sends code 10. Below it, position -19 reads row 0 (code
  // 20) and -35 reads row 16 (code 126).
  if (p >= -18) return -p;
  return kLowerRows.at(std::size_t(-19 - p)).code;
}

double decibels(int position) {
  const int p = clampPosition(position);
  // Position -10 shows 5.0 dB and -18 shows 9.0, then -19 jumps to the table's 10.
  if (p >= -18) return -p / 2.0;
  return kLowerRows.at(std::size_t(-19 - p)).decibels;
}

std::optional<int> positionForDecibels(double db) {
  if (!std::isfinite(db) || db < 0) return std::nullopt;
  // Walks from 0 down to -34 and stops at the first position that reaches db. 4.2 dB gives -9 (4.5
  // dB) and 9.5 dB gives -19 (10 dB); anything above 74 dB falls through to -35 (80 dB).
  for (int p = kTop; p > kBottom; --p) {
    if (decibels(p) >= db) return p;
  }
  return kBottom;
}

int codeToFader(int c) {
  if (c <= 0) return 0;
  if (c <= 18) return -c;
  // Codes grow with the attenuation, so the first row at or above the code is the nearest one
  // that is not louder; a code beyond the table takes the bottom.
  for (std::size_t i = 0; i < kLowerRows.size(); ++i) {
    // Code 30 passes 28 and stops at 32, which is row 4 and position -23.
    if (kLowerRows.at(i).code >= c) return -19 - int(i);
  }
  return kBottom;
}

namespace {

QString formatDecibels(int position, bool doubled, QChar decimalSeparator) {
  // Position -35 doubled reads 160, shown with no decimal; -3 doubled reads 3.0.
  const double db = decibels(position) * (doubled ? 2 : 1);
  if (db >= 100) return QString::number(db, 'f', 0);
  QString t = QString::number(db, 'f', 1);
  t.replace(QLatin1Char('.'), decimalSeparator);
  return t;
}

// 36 positions, each with a plain text at an even index and a doubled one at the next odd index.
constexpr std::size_t kPositions = kTop - kBottom + 1;
using TextTable = std::array<QString, 2 * kPositions>;

TextTable makeTextTable(QChar decimalSeparator) {
  TextTable t;
  for (int p = kBottom; p <= kTop; ++p) {
    for (const bool doubled : {false, true}) {
      // Position -35 plain lands at index 0; position 0 doubled lands at 71.
      t.at(std::size_t(p - kBottom) * 2 + (doubled ? 1 : 0)) = formatDecibels(p, doubled, decimalSeparator);
    }
  }
  return t;
}

}  // namespace

QString decibelText(int position, bool doubled, QChar decimalSeparator) {
  // Every fader is captioned again at each scan, load and move: the texts of the two usual
  // separators are made once and shared.
  static const TextTable point = makeTextTable(QLatin1Char('.'));
  // Function-local statics, built once on the first call.
  static const TextTable comma = makeTextTable(QLatin1Char(','));
  const std::size_t i = std::size_t(clampPosition(position) - kBottom) * 2 + (doubled ? 1 : 0);
  if (decimalSeparator == QLatin1Char('.')) return point.at(i);
  if (decimalSeparator == QLatin1Char(',')) return comma.at(i);
  // Any other separator is formatted on every call; decibels clamps the position itself.
  return formatDecibels(position, doubled, decimalSeparator);
}

quint8 composeByte(int channel, int zone) {
  // A muted zone mutes the channel but keeps the channel's own bits: channel 10 gives 0x8A.
  if (zone >= kMuteBit) return quint8((channel | kMuteBit) & 0xFF);
  // Channel 100 with zone 30 sums to 130, past bit 7, so the byte becomes 100 | 0x80 = 228 rather
  // than a wrapped sum.
  if ((channel & kMuteBit) != 0 || channel + zone >= kMuteBit) return quint8((channel | kMuteBit) & 0xFF);
  // Channel 10 with zone 20 sends 30.
  return quint8(channel + zone);
}

Derived derive(int r, int z) {
  // For an unmuted byte, the channel code is what remains after the zone: 30 reported with zone 20
  // gives 10.
  if (r < kMuteBit) return {r - z, ChannelState::Unmuted};
  // With bit 7 set, the low bits are the channel's own code. The cause is checked in order: zone
  // mute, then overflow (low + zone beyond 127, the limit composeByte also uses), then the
  // channel's own mute.
  const int low = r & ~kMuteBit;
  if (z >= kMuteBit) return {low, ChannelState::ZoneMuted};
  if (low + z > 127) return {low, ChannelState::OverflowMuted};
  return {low, ChannelState::ChannelMuted};
}

}  // namespace corvane::fader

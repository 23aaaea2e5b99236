// Per-model constants and the fixed conversion tables.
#include "monitor/meter_tables.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Row 0 is the fallback for no model or an invalid model; modelInfo maps every invalid model to
// it.
constexpr std::array<ModelInfo, kModelCount + 1> kModels{{
    {"", "", 0.0, 0.0, 0.95, 1.2111, 10, false},  // no model
    {"KRM 2.2", "22T", 0.19696, 0.1452, 0.95, 2.0852, 10, true},
    {"KRM 3.9", "39T", 0.19696, 0.1452, 0.95, 1.5639, 10, true},
    {"KRM 5.1", "51T", 0.22978, 0.1693, 0.92, 1.3902, 20, true},
    {"KRM 6.8", "68T", 0.22978, 0.1693, 0.92, 1.1842, 20, true},
    {" V1200 ", "12V", 0.09849, 0.0726, 0.95, 2.5022, 10, false},
    {" V1800 ", "18V", 0.09849, 0.0726, 0.95, 2.0852, 10, false},
    {" V2700 ", "27V", 0.1313, 0.0968, 0.95, 1.7873, 10, false},
    {" V3600 ", "36V", 0.16414, 0.121, 0.95, 1.5639, 10, false},
}};

// Upper byte of each dBu step, from -24 upwards.
struct DbuStep {
  int lastByte;
  int dbu;
};
constexpr std::array<DbuStep, 38> kDbuSteps{{
    {1, -24},  {2, -18},  {3, -14},  {4, -12},  {5, -10},  {6, -8},   {7, -7},   {8, -6},
    {9, -5},   {10, -4},  {11, -3},  {13, -2},  {14, -1},  {16, 0},   {18, 1},   {20, 2},
    {23, 3},   {26, 4},   {29, 5},   {32, 6},   {37, 7},   {41, 8},   {46, 9},   {52, 10},
    {58, 11},  {65, 12},  {73, 13},  {82, 14},  {92, 15},  {104, 16}, {117, 17}, {131, 18},
    {147, 19}, {165, 20}, {185, 21}, {208, 22}, {233, 23}, {255, 24},
}};

// Each byte up to and including lastByte takes that step's value. Bytes 0-1 are −24, and bytes
// 12-13 are −2.
std::array<int, 256> buildDbuTable() {
  std::array<int, 256> t{};
  int b = 0;
  for (const auto& s : kDbuSteps) {
    for (; b <= s.lastByte; ++b) t.at(std::size_t(b)) = s.dbu;
  }
  return t;
}

// Entry i is round(40·log10(i/10)): 20 gives 12, and 1000 gives 80. Entries below 10 stay 0.
std::array<int, 1001> buildHeadroomTable() {
  std::array<int, 1001> t{};
  for (int i = 10; i <= 1000; ++i) t.at(std::size_t(i)) = int(std::lround(40.0 * std::log10(i / 10.0)));
  return t;
}

constexpr std::array<double, 16> kDialThresholds{0.9434, 0.8734, 0.8032, 0.7407, 0.6849, 0.6289,
                                                 0.5814, 0.5362, 0.4902, 0.4425, 0.3953, 0.3396,
                                                 0.2778, 0.2132, 0.1428, 0.0227};
constexpr std::array<int, 17> kDialLabels{0,  -20, -14, -12, -10, -9, -8, -7, -6,
                                          -5, -4,  -4,  -3,  -2,  -2, -1, 0};

constexpr std::array<FullScaleRow, 7> kFullScale32{{
    {129, "6.4", 18},
    {145, "7.2", 19},
    {163, "8.1", 20},
    {183, "9.1", 21},
    {205, "10.2", 22},
    {231, "11.5", 23},
    {257, "12.8", 24},
}};
constexpr std::array<FullScaleRow, 13> kFullScale38{{
    {63, "3.2", 12},
    {74, "3.7", 13},
    {83, "4.1", 14},
    {93, "4.6", 15},
    {104, "5.2", 16},
    {117, "5.8", 17},
    {131, "6.5", 18},
    {147, "7.3", 19},
    {166, "8.2", 20},
    {186, "9.2", 21},
    {207, "10.3", 22},
    {233, "11.5", 23},
    {255, "12.8", 24},
}};

}  // namespace

const ModelInfo& modelInfo(int model) { return kModels.at(validModel(model) ? std::size_t(model) : 0); }

// Ties go down: 2.5 gives 2, and −2.5 gives −3. An exact whole number has lo equal to hi and is
// returned unchanged.
double roundHalfDown(double x, int decimals) {
  const double scale = std::pow(10.0, decimals);
  const double scaled = x * scale;
  const double lo = std::floor(scaled);
  const double hi = std::ceil(scaled);
  return (scaled <= (lo + hi) / 2 ? lo : hi) / scale;
}

int truncToInt(double x) { return int(std::trunc(x)); }

int rawToDbu(int raw) {
  static const std::array<int, 256> table = buildDbuTable();
  return table.at(std::size_t(std::clamp(raw, 0, 255)));
}

int headroomEntry(int index) {
  static const std::array<int, 1001> table = buildHeadroomTable();
  if (index < 0 || index > 1000) return 0;
  return table.at(std::size_t(index));
}

// Only the low 7 bits count. Codes 0-96 are half-dB steps, 97-126 are whole dB steps minus 48 (97
// gives 49 dB), and 127 gives 104 dB. The result is the linear factor: code 12 is 6 dB, about
// 1.995.
double attenuationFactor(int code) {
  code &= 0x7F;
  double db = 0;
  if (code <= 96) {
    db = code / 2.0;
  } else if (code <= 126) {
    db = code - 48;
  } else {
    db = 104;
  }
  return std::pow(10.0, db / 20.0);
}

int dialPosition(double ratio) {
  int p = 0;
  for (double t : kDialThresholds) {
    if (ratio > t) ++p;
  }
  return p;
}

QString dialLabel(int position) {
  // Position 0 and out-of-range positions show minus infinity, so entry 0 of kDialLabels is never
  // read.
  if (position <= 0 || position > 16) return QStringLiteral("-\u221E");
  return QString::number(kDialLabels.at(std::size_t(position)));
}

// The smaller code is halved and masked to 6 bits, then capped at the table's last row. For
// example, gain 32 with codes 9 and 20 gives 4, which is "10.2".
int fullScaleIndex(int gainClass, int attA, int attB) {
  const int last = gainClass == 38 ? int(kFullScale38.size()) - 1 : int(kFullScale32.size()) - 1;
  const int index = (std::min(attA, attB) >> 1) & 0x3F;
  return std::min(index, last);
}

// Any class other than 38 uses the 32 table, and out-of-range indexes are clamped.
const FullScaleRow& fullScaleRow(int gainClass, int index) {
  if (gainClass == 38)
    return kFullScale38.at(std::size_t(std::clamp(index, 0, int(kFullScale38.size()) - 1)));
  return kFullScale32.at(std::size_t(std::clamp(index, 0, int(kFullScale32.size()) - 1)));
}

}  // namespace corvane

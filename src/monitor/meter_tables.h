// Per-model constants and the fixed tables that turn raw readings into shown values.
#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace corvane {

struct ModelInfo {
  const char* name;        // shown as written, blanks included
  const char* serialCode;  // prefix of the serial number
  double currentFactor;    // amperes per output-current step; 0 when unknown
  double powerFactor;      // watts per voltage-step times current-step
  double supplyFactor;     // volts per supply-reading step
  double mainsFactor;      // mains reading per rail volt
  double clipMargin;       // volts between the rail and the largest output voltage
  bool rawTemperature;     // temperature byte shown as it comes
};

inline constexpr int kModelCount = 8;

// The row of a model index; any index outside 1..8 gets the "no model" row.
const ModelInfo& modelInfo(int model);
[[nodiscard]] inline bool validModel(int model) { return model >= 1 && model <= kModelCount; }
// Models 1 to 4 read inputs on the reference dBu scale and temperatures raw.
[[nodiscard]] inline bool referenceScaleModel(int model) { return model >= 1 && model <= 4; }

inline constexpr double kVoltsPerStep = 0.737;

// Nearest value with `decimals` decimals; a tie goes to the lower value.
double roundHalfDown(double x, int decimals);
// Rounded toward zero, as an integer.
int truncToInt(double x);

// Byte 0..255 to whole dBu.
int rawToDbu(int raw);
// Half-decibel headroom for an index 0..1000 (0 outside).
int headroomEntry(int index);
// Linear voltage factor of an attenuation code (the mute bit is ignored).
double attenuationFactor(int code);

// Front-panel dial position 0..16 of a post-to-reference ratio, and the dial's label.
int dialPosition(double ratio);
QString dialLabel(int position);

// Input full-scale tables of the 32 and 38 dB gain classes, indexed by the attenuation in dB.
struct FullScaleRow {
  int raw;
  const char* volts;
  int dbu;
};
// Index from the smaller reported attenuation code, clamped to the table of `gainClass`.
int fullScaleIndex(int gainClass, int attA, int attB);
// Row of the 32 or 38 dB table; `gainClass` must be 32 or 38.
const FullScaleRow& fullScaleRow(int gainClass, int index);

}  // namespace corvane

// Physics of one simulated amplifier: model constants, byte scales and the per-channel model
// that turns programme level, gain, attenuation, knob and load into telemetry bytes.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <array>

namespace ampsim {

// Per-model constants; the meters of the workstation divide by the same factors.
struct ModelRow {
  int index = 0;
  double currentFactor = 0.2;  // A per current step
  double supplyFactor = 0.95;  // V per supply step
  double mainsFactor = 1.2111;
  double clipMargin = 10;       // V below the rail where the output clips
  bool rawTemperature = false;  // byte = degrees; otherwise degrees = 302.5 - 1.5 * byte
  double nominalPowerW = 1000;  // per channel into its rated load, shapes the heating
};

// Models 1..10 (9 and 10 exist only in the address tool's table); anything else gets the
// generic row.
const ModelRow& modelRow(int model);

inline constexpr double kVoltsPerStep = 0.737;
// Input and post levels: 15.61 steps at 0 dBu (0.7746 V).
inline constexpr double kLevelStepsAt0dBu = 15.61;
inline constexpr double kVoltsAt0dBu = 0.7746;
inline constexpr double kAmbientC = 28.0;
inline constexpr double kTempAlarmOnC = 85.0;
inline constexpr double kTempAlarmOffC = 80.0;
inline constexpr double kProtectOnC = 95.0;
inline constexpr double kProtectOffC = 85.0;
inline constexpr double kThermalTauMs = 30000.0;
inline constexpr int kGainClasses[3] = {26, 32, 38};

// Attenuation in dB of a code (bit 7, the mute bit, is ignored here).
double attenuationDb(quint8 code);
// Linear factor of a front-panel knob position 0..16 (0 = fully down), chosen in the middle
// of the band the workstation maps to that position.
double knobFactor(int position);
// The 16-character serial field: four serial digits, four blanks, then the model text whose
// 1st character is the units digit of the model, 2nd the mains region, 4th the tens digit.
QByteArray composeSerialField(int serialNumber, int model, int region);
// Mains voltage the rails are built for: region 1 is the low-voltage mains.
double nominalMains(int region);
// Rail voltage from the mains voltage; region 1 amplifiers double their mains.
double railVolts(int model, int region, double mainsVolts);

enum class LoadKind { Normal, Open, Short };

// What the operator or a test can change on one channel.
struct ChannelSetup {
  double levelDbu = 6.0;     // programme level at the input, before the variation
  bool signal = true;        // false: no programme at all
  double variationDb = 3.0;  // depth of the seeded programme variation
  int gainClass = 32;        // 26, 32 or 38 dB
  int knob = 16;             // front-panel knob position 0..16
  double loadOhms = 8.0;
  LoadKind load = LoadKind::Normal;
  bool forceClip = false;
  bool forceTemp = false;
  bool forceFault = false;
};

// State the model integrates over time.
struct ChannelThermal {
  double temperatureC = kAmbientC;
  bool tempAlarm = false;  // with hysteresis
  bool protect = false;    // over-temperature shutdown of the channel, with hysteresis
};

// One channel's telemetry at one instant.
struct ChannelReading {
  quint8 input = 0;
  quint8 reference = 0;
  quint8 post = 0;
  quint8 voltage = 0;
  quint8 current = 0;
  quint8 temperature = 0;
  bool active = false;
  bool clip = false;
  bool tempAlarm = false;
  bool fault = false;
  bool measurable = false;
  double outputVolts = 0;
  double outputAmps = 0;
  double outputWatts = 0;
};

struct ChannelInputs {
  int model = 1;
  bool powered = false;
  quint8 attenuation = 0;  // with the mute bit
  double railVolts = 0;
  double programmeDbu = 0;  // the level at this instant, variation included
};

ChannelReading readChannel(const ChannelSetup& s, const ChannelThermal& t, const ChannelInputs& in);
// Temperature byte of a model for a temperature in degrees.
quint8 temperatureByte(int model, double celsius);
// Moves the thermal state `dtMs` forward with the channel dissipating `outputWatts`.
void advanceThermal(ChannelThermal& t, int model, double outputWatts, double dtMs);

// Seeded, smooth programme variation in dB within [-depth, +depth]; a pure function of its
// arguments so the model is reproducible whatever the polling order.
double programmeVariation(quint64 seed, int amp, int channel, qint64 nowMs, double depthDb);

quint8 clampByte(double v);

}  // namespace ampsim

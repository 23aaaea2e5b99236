// Physics of one simulated amplifier.
#include "lib/sim_model.h"

#include <algorithm>
#include <cmath>

namespace ampsim {

namespace {

// Each row's index equals its model number, so modelRow can index by model directly, with row 0 as
// the fallback. The columns follow ModelRow's field order.
constexpr std::array<ModelRow, 11> kModels{{
    {0, 0.2, 0.95, 1.2111, 10, false, 1000},  // generic
    {1, 0.19696, 0.95, 2.0852, 10, true, 1100},
    {2, 0.19696, 0.95, 1.5639, 10, true, 1950},
    {3, 0.22978, 0.92, 1.3902, 20, true, 2550},
    {4, 0.22978, 0.92, 1.1842, 20, true, 3400},
    {5, 0.09849, 0.95, 2.5022, 10, false, 600},
    {6, 0.09849, 0.95, 2.0852, 10, false, 900},
    {7, 0.1313, 0.95, 1.7873, 10, false, 1350},
    {8, 0.16414, 0.95, 1.5639, 10, false, 1800},
    {9, 0.1313, 0.95, 1.2111, 10, false, 1350},
    {10, 0.16414, 0.95, 1.2111, 10, false, 1800},
}};

// Lower edges of the knob bands 1..16 as the workstation reads the post/reference ratio.
constexpr std::array<double, 17> kKnobBandEdges{0.0,    0.0227, 0.1428, 0.2132, 0.2778, 0.3396,
                                                0.3953, 0.4425, 0.4902, 0.5362, 0.5814, 0.6289,
                                                0.6849, 0.7407, 0.8032, 0.8734, 0.9434};

// A 64-bit mixing step in which nearby inputs give unrelated outputs, so neighbouring knots are
// independent.
quint64 splitmix(quint64 x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// Mixes amp, channel and knot index into one key, then mixes that with the seed, so each knot is a
// fixed pseudo-random value. The top 53 bits become a double in [0, 1), which is then scaled to
// [-1, 1).
double knotValue(quint64 seed, int amp, int channel, qint64 knot) {
  const quint64 h =
      splitmix(seed ^ splitmix(quint64(amp) * 131 + quint64(channel) * 7 + quint64(knot) * 1000003));
  return double(h >> 11) / double(1ULL << 53) * 2.0 - 1.0;
}

double gainFactor(int gainClass) {
  // 26 dB is the base; each further class adds 6 dB, a factor of two on the levels.
  switch (gainClass) {
    case 38:
      return 4.0;
    case 32:
      return 2.0;
    default:
      // Any other class, 26 included, gets the base factor 1.
      return 1.0;
  }
}

}  // namespace

const ModelRow& modelRow(int model) {
  // Only models 1 to 10 have their own row; 0, negatives and anything above 10 fall back to row 0.
  if (model >= 1 && model <= 10) return kModels.at(std::size_t(model));
  return kModels[0];
}

quint8 clampByte(double v) {
  // The negated test also sends NaN to 0. Values round to the nearest step, so 254.6 gives 255 and
  // 0.4 gives 0.
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return quint8(std::lround(v));
}

double attenuationDb(quint8 code) {
  // Bit 7 is masked off, so a muted code reads like its unmuted one. Codes 0..96 are half-dB steps
  // (40 is 20 dB), 97..126 are whole dB from 49 to 78, and 127 is 104 dB.
  const int c = code & 0x7F;
  if (c <= 96) return c / 2.0;
  if (c <= 126) return c - 48.0;
  return 104.0;
}

double knobFactor(int position) {
  // Positions outside 1..15 are clamped to off or full. Position 1 gives (0.0227 + 0.1428) / 2 =
  // 0.08275, and position 15 gives (0.8734 + 0.9434) / 2 = 0.9084.
  if (position <= 0) return 0.0;
  if (position >= 16) return 1.0;
  return (kKnobBandEdges.at(std::size_t(position)) + kKnobBandEdges.at(std::size_t(position + 1))) / 2.0;
}

QByteArray composeSerialField(int serialNumber, int model, int region) {
  // For example, serial 42, model 3 and region 1 give "0042", four blanks, then '3', '1', a blank
  // and '0'. A serial over 9999 is clamped, and any region other than 1 is written as '2'.
  QByteArray f(16, ' ');
  const QByteArray digits = QByteArray::number(qBound(0, serialNumber, 9999)).rightJustified(4, '0');
  for (int i = 0; i < 4; ++i) f[i] = digits[i];
  const int m = qBound(0, model, 99);
  f[8] = char('0' + m % 10);
  f[9] = region == 1 ? '1' : '2';
  f[11] = char('0' + m / 10);
  return f;
}

double nominalMains(int region) { return region == 1 ? 120.0 : 230.0; }

double railVolts(int model, int region, double mainsVolts) {
  // The mains meter reads rail times the model's mains factor; region 1 amplifiers are
  // scaled to read twice their mains.
  const double reading = region == 1 ? 2.0 * mainsVolts : mainsVolts;
  return reading / modelRow(model).mainsFactor;
}

quint8 temperatureByte(int model, double celsius) {
  if (modelRow(model).rawTemperature) return clampByte(celsius);
  // At the 28 degree ambient this gives (302.5 - 28) / 1.5 = 183, and hotter channels give smaller
  // bytes.
  return clampByte((302.5 - celsius) / 1.5);
}

ChannelReading readChannel(const ChannelSetup& s, const ChannelThermal& t, const ChannelInputs& in) {
  const ModelRow& m = modelRow(in.model);
  ChannelReading r;
  const double inputLinear = s.signal ? std::pow(10.0, in.programmeDbu / 20.0) : 0.0;
  const double inputSteps = kLevelStepsAt0dBu * inputLinear;
  r.input = clampByte(inputSteps);
  r.temperature = temperatureByte(in.model, t.temperatureC);
  r.active = in.powered && !t.protect;

  const bool muted = (in.attenuation & 0x80) != 0;
  const double att = std::pow(10.0, -attenuationDb(in.attenuation) / 20.0);
  const double gain = gainFactor(s.gainClass);
  const double knob = knobFactor(s.knob);
  double idealVolts = 0;
  // Channels that are off, protected or muted keep reference, post and ideal voltage at zero. For
  // example, +6 dBu is a linear 1.995, or 31 input steps; class 32 doubles this to 62 at full
  // knob, with an ideal output of 0.7746 × 1.995 × 19.953 × 2 = 61.7 V.
  if (r.active && !muted) {
    const double refSteps = inputSteps * gain * att;
    r.reference = clampByte(refSteps);
    r.post = clampByte(refSteps * knob);
    // 26 dB of voltage gain is a factor of 19.95; each class above doubles it.
    idealVolts = kVoltsAt0dBu * inputLinear * 19.953 * gain * att * knob;
  }
  // For example, model 1 at 230 V in region 2 clips above 110.3 - 10 = 100.3 V.
  const double maxVolts = std::max(0.0, in.railVolts - m.clipMargin);
  r.clip = r.active && idealVolts > maxVolts;
  double volts = std::min(idealVolts, maxVolts);

  switch (s.load) {
    case LoadKind::Normal: {
      // The current limiter holds the output below the largest current the telemetry can
      // carry; it clips like the rail does.
      const double limitVolts = 254.0 * m.currentFactor * std::max(0.1, s.loadOhms);
      if (volts > limitVolts) {
        volts = limitVolts;
        r.clip = r.active;
      }
      // Rounding to a byte and converting back makes outputVolts match the telemetry. For example,
      // 61.7 V is 84 steps, read back as 61.9 V; into 8 ohms that is 7.74 A, a current byte of 39
      // at model 1's 0.19696 A per step.
      r.voltage = clampByte(volts / kVoltsPerStep);
      volts = r.voltage * kVoltsPerStep;
      const double ohms = std::max(0.1, s.loadOhms);
      r.outputAmps = volts / ohms;
      // Current from the voltage as sent, so that voltage over current reads the load.
      r.current = clampByte(r.outputAmps / m.currentFactor);
      break;
    }
    case LoadKind::Open:
      r.voltage = clampByte(volts / kVoltsPerStep);
      volts = r.voltage * kVoltsPerStep;
      r.outputAmps = 0;
      r.current = 0;
      break;
    case LoadKind::Short:
      // The current limiter holds the output near zero volts into the short.
      if (volts > 1.0) {
        r.voltage = 1;
        r.current = 255;
        volts = kVoltsPerStep;
        r.outputAmps = 255 * m.currentFactor;
      } else {
        volts = 0;
      }
      break;
  }
  r.outputVolts = volts;
  // Only a normal load dissipates power here, so open and shorted channels do not heat.
  r.outputWatts = s.load == LoadKind::Normal ? volts * r.outputAmps : 0.0;
  r.measurable = r.active && (r.voltage >= 3 || r.current > 19);
  r.fault = s.forceFault || t.protect || (r.active && s.load == LoadKind::Short);
  r.tempAlarm = s.forceTemp || t.tempAlarm;
  r.clip = r.clip || s.forceClip;
  return r;
}

void advanceThermal(ChannelThermal& t, int model, double outputWatts, double dtMs) {
  if (dtMs <= 0) return;
  const double target = kAmbientC + 50.0 * outputWatts / modelRow(model).nominalPowerW;
  // A first-order approach to the target: after 30 s about 37% of the gap remains. Model 1 running
  // at its 1100 W heads for 28 + 50 = 78 degrees, and twice that power heads for 128 degrees.
  t.temperatureC += (target - t.temperatureC) * (1.0 - std::exp(-dtMs / kThermalTauMs));
  // Between the on and off thresholds each flag keeps its value: the alarm sets at 85 and clears
  // below 80, and protection sets at 95 and clears below 85.
  if (t.temperatureC >= kTempAlarmOnC) t.tempAlarm = true;
  if (t.temperatureC < kTempAlarmOffC) t.tempAlarm = false;
  if (t.temperatureC >= kProtectOnC) t.protect = true;
  if (t.temperatureC < kProtectOffC) t.protect = false;
}

double programmeVariation(quint64 seed, int amp, int channel, qint64 nowMs, double depthDb) {
  if (depthDb <= 0) return 0.0;
  constexpr qint64 kKnotMs = 400;
  // Knots lie 400 ms apart, and the value moves from knot k to knot k+1 along a smoothstep, which
  // has zero slope at each knot. For example, at 1000 ms k is 2 and frac is 0.5, giving depth
  // times the mean of knots 2 and 3.
  const qint64 k = nowMs >= 0 ? nowMs / kKnotMs : 0;
  const double frac = double(nowMs - k * kKnotMs) / double(kKnotMs);
  const double a = knotValue(seed, amp, channel, k);
  const double b = knotValue(seed, amp, channel, k + 1);
  const double smooth = frac * frac * (3.0 - 2.0 * frac);
  return depthDb * (a + (b - a) * smooth);
}

}  // namespace ampsim

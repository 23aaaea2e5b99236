// The simulated telemetry read through the workstation's conversion formulas gives back what
// the simulation set: load in ohms, gain class, knob position, headroom, mains, temperature,
// input level and power.
#include "ampsim/sim_test_util.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ampsim::test {
namespace {

namespace frames = corvane::frames;

// The workstation's conversions, written out here from the meter scaling rules.
struct Factors {
  // Multiplies the current byte to give amps in the load test; the open/short test writes the
  // model 4 value out by hand.
  double current;
  // Multiplies the product of the voltage and current bytes to give watts.
  double power;
  // Multiplies the larger of the two rail bytes (payload offsets 0 and 6 of Telemetry5A) to give
  // the rail used by the headroom and mains checks.
  double supply;
  double mains;
  // Subtracted from the rail to give the clip voltage; voutMeter takes it in tenths.
  double clipMargin;
  // True means temperature byte 11 is shown as degrees directly; false means 302.5 - 1.5 × byte.
  bool rawTemperature;
};

// Models 1..7 have their own rows; every other number, 8 included, falls to the default row.
Factors factorsOf(int model) {
  switch (model) {
    case 1:
      return {0.19696, 0.1452, 0.95, 2.0852, 10, true};
    case 2:
      return {0.19696, 0.1452, 0.95, 1.5639, 10, true};
    case 3:
      return {0.22978, 0.1693, 0.92, 1.3902, 20, true};
    case 4:
      return {0.22978, 0.1693, 0.92, 1.1842, 20, true};
    case 5:
      return {0.09849, 0.0726, 0.95, 2.5022, 10, false};
    case 6:
      return {0.09849, 0.0726, 0.95, 2.0852, 10, false};
    case 7:
      return {0.1313, 0.0968, 0.95, 1.7873, 10, false};
    default:
      return {0.16414, 0.121, 0.95, 1.5639, 10, false};
  }
}

// Ties go down: 8.5 has midpoint (8+9)/2 = 8.5, so it gives 8, while 8.6 gives 9. A whole number
// has equal floor and ceil and comes back unchanged.
double roundHalfDown(double x) {
  const double f = std::floor(x);
  const double c = std::ceil(x);
  return x <= (f + c) / 2 ? f : c;
}

// Bytes 0 and 1 read as -24. Otherwise, for example, 31 gives 20·log10(31/15.61) ≈ 5.96, which
// rounds to 6.
int rawToDbu(int b) { return b <= 1 ? -24 : int(std::lround(20 * std::log10(b / 15.61))); }

double attFactor(int code) {
  // Only the low seven bits count, so 0..127 with the top bit ignored.
  const int c = code & 0x7F;
  // Codes 0..96 step half a decibel, 97..126 step one decibel (49..78 dB), and 127 gives 104 dB.
  // Code 12 gives 6 dB, a factor of about 1.995.
  const double db = c <= 96 ? c / 2.0 : (c <= 126 ? c - 48.0 : 104.0);
  return std::pow(10.0, db / 20.0);
}

int gainClassOf(int ref, int input, int attCode) {
  // Reference 40, input 20 and code 0 give a ratio of 2.0, which is class 32. Below 1.5 is 26, and
  // 3.25 or more is 38.
  const double ratio = ref * attFactor(attCode) / input;
  return ratio < 1.5 ? 26 : (ratio < 3.25 ? 32 : 38);
}

int dialPosition(double ratio) {
  static const double kThresholds[] = {0.0227, 0.1428, 0.2132, 0.2778, 0.3396, 0.3953, 0.4425, 0.4902,
                                       0.5362, 0.5814, 0.6289, 0.6849, 0.7407, 0.8032, 0.8734, 0.9434};
  // Counts the thresholds the ratio strictly exceeds, so the result runs from 0 to 16. A ratio of
  // 0.5 passes eight of them and gives 8.
  int p = 0;
  for (double t : kThresholds) {
    if (ratio > t) ++p;
  }
  return p;
}

int voutMeter(int vByte, double rail, double clipMargin) {
  const int v = int(vByte * 0.737);
  if (v == 0) return -100;
  const int r = int(rail);
  // Integer division throughout, with the rail truncated first. A rail of 100, a margin of 10 and
  // v = 45 give (1000 - 100) / 45 = 20.
  const int i = (r * 10 - int(10 * clipMargin)) / v;
  // An output too small for i to stay below 1000 reads like no output, -100.
  if (i >= 1000) return -100;
  // i below 10 means the output is at or above the clip voltage, so the meter shows 0.
  if (i < 10) return 0;
  // i = 20 gives -40·log10(2) ≈ -12 half decibels, the 6 dB headroom case checked later.
  return -int(std::lround(40 * std::log10(i / 10.0)));
}

// Telemetry8A payload as the workstation reads it.
struct T8 {
  // Field order is not payload order; t8() maps each field to its byte offset.
  int vA, iA, inA, refA, postA;
  int vB, iB, inB, refB, postB;
  int status, ext, attA, attB, power;
};

class Physics : public ::testing::Test {
 protected:
  void make(int model, int region = 2) {
    FleetConfig f = fleetOf(1, model);
    // Overrides the region steadyAmp sets (2), so the mains test can try region 1.
    f.amps[0].region = region;
    fleet = std::make_unique<Fleet>(f);
    // The amplifier is claimed by the master before any command; the power-on is sent after that
    // claim.
    claim(*fleet, QStringLiteral("10.77.1.1"));
    send(frames::buildSetPower(true));
  }
  QByteArray send(const QByteArray& frame) {
    const QList<Packet> out = fleet->receive(toCommandPort(QStringLiteral("10.77.1.1"), frame), 0);
    // Only the last answer counts; no answer gives an empty array, whose indexing in later helpers
    // is not guarded.
    return out.isEmpty() ? QByteArray() : out.last().data;
  }
  // Drops the first two bytes of the answer, so offsets below index the payload proper.
  QByteArray payload(frames::Command c) { return send(frames::buildTelemetryRequest(c)).mid(2); }
  T8 t8() {
    const QByteArray p = payload(frames::Command::RequestTelemetry8A);
    const auto b = [&p](int i) { return int(quint8(p[i])); };
    return {b(5), b(6), b(2), b(8), b(9), b(0), b(1), b(7), b(3), b(4), b(10), b(11), b(12), b(13), b(14)};
  }
  SimAmp& amp() { return fleet->amp(1); }
  void setAll(const std::function<void(ChannelSetup&)>& f) {
    for (auto& c : amp().channel) f(c);
  }

  std::unique_ptr<Fleet> fleet;
};

TEST_F(Physics, LoadReadsTheSimulatedOhms) {
  int checked = 0;
  // 8 models × 4 loads × 3 levels = 96 cases, each on a new fleet built by make().
  for (int model = 1; model <= 8; ++model) {
    for (double ohms : {2.0, 4.0, 8.0, 16.0}) {
      for (double level : {0.0, 6.0, 10.0}) {
        make(model);
        setAll([&](ChannelSetup& c) {
          c.loadOhms = ohms;
          c.levelDbu = level;
          c.gainClass = 32;
        });
        const T8 t = t8();
        SCOPED_TRACE(QStringLiteral("model %1, %2 ohms, %3 dBu: v %4 i %5")
                         .arg(model)
                         .arg(ohms)
                         .arg(level)
                         .arg(t.vA)
                         .arg(t.iA)
                         .toStdString());
        EXPECT_EQ(t.ext & 0x02, 0x02);  // measurable
        // A valid sample needs more than 6 current steps; below 12 the byte's resolution
        // alone moves the reading by more than half an ohm at 8 ohms.
        if (t.iA < 12) continue;
        // The floor of 0.1 keeps a zero current byte from dividing by zero.
        const double z = t.vA * 0.737 / std::max(0.1, t.iA * factorsOf(model).current);
        EXPECT_EQ(roundHalfDown(z), ohms);
        ++checked;
      }
    }
  }
  // Most of the 96 cases must clear the 12-step filter, so the check cannot pass by skipping.
  EXPECT_GT(checked, 70);
}

TEST_F(Physics, OpenLoadReadsHighAndShortReadsZero) {
  make(4);
  amp().channel[0].load = LoadKind::Open;
  amp().channel[1].load = LoadKind::Short;
  const T8 t = t8();
  // Clamped to at least 0.1 both ways. 0.22978 is the model 4 current factor used by make(4).
  const auto z = [](int v, int i) { return std::max(0.1, v * 0.737 / std::max(0.1, i * 0.22978)); };
  EXPECT_GT(t.vA, 5);
  EXPECT_GT(z(t.vA, t.iA), 99);  // shown as "99"
  EXPECT_EQ(t.ext & 0x0A, 0x0A);
  // Short: measurable through the current (voltage below 6, current above 19), reads 0.
  EXPECT_LT(t.vB, 6);
  EXPECT_GT(t.iB, 19);
  // A short gives a large current over a voltage below 6, so the quotient rounds down to 0.
  EXPECT_EQ(roundHalfDown(z(t.vB, t.iB)), 0);
  EXPECT_EQ(t.status & 0x40, 0x40);  // fault B
}

TEST_F(Physics, GainClassAndKnobComeOutAsSet) {
  int dialsChecked = 0;
  for (int model : {1, 5}) {
    make(model);
    for (int gain : {26, 32, 38}) {
      for (int att : {0, 6, 20, 40}) {
        for (int knob = 0; knob <= 16; ++knob) {
          setAll([&](ChannelSetup& c) {
            c.gainClass = gain;
            c.levelDbu = 10;
            c.knob = knob;
          });
          send(frames::buildSetAttenuation(quint8(att), quint8(att)));
          const T8 t = t8();
          SCOPED_TRACE(QStringLiteral("model %1 gain %2 att %3 knob %4: in %5 ref %6 post %7")
                           .arg(model)
                           .arg(gain)
                           .arg(att)
                           .arg(knob)
                           .arg(t.inA)
                           .arg(t.refA)
                           .arg(t.postA)
                           .toStdString());
          ASSERT_GT(t.inA, 4);
          // Reference bytes at the ends of the range are skipped, since they may be clamped and
          // their ratio would mean nothing.
          if (t.refA >= 5 && t.refA <= 252) {
            EXPECT_EQ(gainClassOf(t.refA, t.inA, t.attA), gain);
          }
          // Both bytes are rounded, so a single reading lands in the knob's band once the
          // reference has about 45 steps (the workstation averages over many readings).
          if (t.refA >= 45) {
            EXPECT_EQ(dialPosition(double(t.postA) / t.refA), knob);
            ++dialsChecked;
          }
          // Channel B reads the same from its own bytes.
          if (t.refB >= 5 && t.refB <= 252) {
            EXPECT_EQ(gainClassOf(t.refB, t.inB, t.attB), gain);
          }
        }
      }
    }
  }
  // Models 1 and 5 × 3 classes × 4 codes × 17 knobs give 408 readings, and over 200 must have a
  // reference large enough to check.
  EXPECT_GT(dialsChecked, 200);
}

TEST_F(Physics, HeadroomMeterReadsZeroAtClipAndSixDbBelowHalfway) {
  for (int model = 1; model <= 8; ++model) {
    SCOPED_TRACE(model);
    make(model);
    const Factors f = factorsOf(model);
    const QByteArray p5 = payload(frames::Command::RequestTelemetry5A);
    // The rail is taken before the levels change, from the fleet make() just built.
    const double rail = std::max(quint8(p5[0]), quint8(p5[6])) * f.supply;
    const double maxOut = rail - f.clipMargin;
    // Drive far into clipping: clip bit and a meter at 0.
    setAll([](ChannelSetup& c) {
      c.levelDbu = 24;
      c.gainClass = 38;
    });
    QByteArray p = payload(frames::Command::RequestTelemetry5A);
    EXPECT_EQ(quint8(p[12]) & 0x90, 0x90);  // clip A and B
    // -1 rather than 0 allows for the truncations inside voutMeter.
    EXPECT_GE(voutMeter(quint8(p[7]), rail, f.clipMargin), -1);
    EXPECT_NEAR(quint8(p[7]) * 0.737, maxOut, 0.737);
    // Output at half the clip voltage: 6 dB of headroom, -12 in half decibels.
    const double wantVolts = maxOut / 2;
    // Turns the wanted volts back into a channel level in dBu, with the gain class left as set
    // above.
    const double level = 20 * std::log10(wantVolts / (0.7746 * 19.953 * 4));
    setAll([&](ChannelSetup& c) { c.levelDbu = level; });
    p = payload(frames::Command::RequestTelemetry5A);
    EXPECT_EQ(quint8(p[12]) & 0x90, 0);
    // Half the clip voltage doubles i to about 20, and 40·log10(2) ≈ 12, so the meter reads about
    // -12.
    EXPECT_NEAR(voutMeter(quint8(p[7]), rail, f.clipMargin), -12, 2);
  }
}

TEST_F(Physics, MainsReadingFollowsTheMainsVoltageAndRegion) {
  for (int model = 1; model <= 8; ++model) {
    for (int region : {1, 2}) {
      SCOPED_TRACE(QStringLiteral("model %1 region %2").arg(model).arg(region).toStdString());
      make(model, region);
      // Region 1 amplifiers read on the 200..260 scale labelled 100..130: twice the mains.
      const double mains = region == 1 ? 118 : 236;
      amp().mainsVolts = mains;
      const QByteArray p = payload(frames::Command::RequestTelemetry5A);
      const Factors f = factorsOf(model);
      const double rail = std::max(quint8(p[0]), quint8(p[6])) * f.supply;
      const int reading = int(rail * f.mains);
      const double shown = region == 1 ? reading / 2.0 : reading;
      // The tolerance is half of one rail byte step after both factors, plus one for the
      // truncation. For model 1 that is about 0.95 × 2.0852 / 2 + 1 ≈ 1.99.
      EXPECT_NEAR(shown, mains, f.supply * f.mains / 2 + 1);
    }
  }
}

TEST_F(Physics, TemperatureBytesReadAsDegrees) {
  for (int model : {1, 4, 5, 8}) {
    make(model);
    for (double celsius : {25.0, 60.0, 90.0}) {
      amp().thermal[0].temperatureC = celsius;
      const QByteArray p = payload(frames::Command::RequestTelemetry6A);
      const int b = quint8(p[11]);
      const double shown = factorsOf(model).rawTemperature ? b : 302.5 - 1.5 * b;
      // 0.76 sits just above half of the 1.5-degree step of the converted scale.
      EXPECT_NEAR(shown, celsius, 0.76) << "model " << model;
    }
  }
}

TEST_F(Physics, InputAndPostLevelsReadAsTheProgrammeLevel) {
  make(2);
  // Below -8 dBu one byte step is more than a decibel, so the scale itself skips values.
  for (int dbu = -8; dbu <= 20; ++dbu) {
    setAll([&](ChannelSetup& c) {
      c.levelDbu = dbu;
      c.gainClass = 32;
    });
    send(frames::buildSetAttenuation(12, 12));  // 6 dB
    const T8 t = t8();
    EXPECT_EQ(rawToDbu(t.inA), dbu);
    // On the 32 dB class the post byte is twice the level after attenuation (volts: byte x
    // 0.5; dBu: table value minus 6).
    if (t.postA > 20 && t.postA < 250) {
      // Subtracting 6 on both sides reduces the check to rawToDbu(postA) == dbu. The window keeps
      // clear of the scale's coarse low end and of a full byte.
      EXPECT_EQ(rawToDbu(t.postA) - 6, dbu - 6) << dbu;
    }
  }
}

TEST_F(Physics, PowerReadingMatchesVoltsSquaredOverLoad) {
  for (int model = 1; model <= 8; ++model) {
    make(model);
    setAll([](ChannelSetup& c) {
      c.levelDbu = 6;
      c.loadOhms = 4;
    });
    const T8 t = t8();
    const double volts = t.vA * 0.737;
    const double watts = t.vA * t.iA * factorsOf(model).power;
    // Allows 6 % between the byte-product power and volts squared over the 4-ohm load.
    EXPECT_NEAR(watts, volts * volts / 4, volts * volts / 4 * 0.06) << "model " << model;
  }
}

TEST_F(Physics, TemperatureRisesWithOutputPower) {
  double last = 0;
  for (double level : {-20.0, 0.0, 6.0, 9.0}) {
    // Each level starts a new fleet, so the temperatures compared come from separate 60-second
    // runs.
    make(3);
    setAll([&](ChannelSetup& c) {
      c.levelDbu = level;
      c.loadOhms = 4;
    });
    fleet->advance(0);
    // 600 steps of 100 ms after the first step at time 0.
    for (qint64 t = 100; t <= 60000; t += 100) fleet->advance(t);
    EXPECT_GT(amp().thermal[0].temperatureC, last) << level;
    last = amp().thermal[0].temperatureC;
  }
}

TEST(ProgrammeVariation, IsBoundedSmoothAndSeeded) {
  double maxStep = 0;
  double prev = programmeVariation(5, 1, 0, 0, 3);
  bool differs = false;
  for (qint64 t = 10; t < 20000; t += 10) {
    const double v = programmeVariation(5, 1, 0, t, 3);
    EXPECT_LE(std::abs(v), 3.0);
    maxStep = std::max(maxStep, std::abs(v - prev));
    prev = v;
    // The same arguments must give the same value, so the variation is a pure function of them.
    EXPECT_EQ(v, programmeVariation(5, 1, 0, t, 3));
    // Changing only the first argument must change at least one sample.
    differs = differs || v != programmeVariation(6, 1, 0, t, 3);
  }
  EXPECT_LT(maxStep, 0.5);
  EXPECT_TRUE(differs);
  // A bound of zero gives exactly zero.
  EXPECT_EQ(programmeVariation(5, 1, 0, 1234, 0), 0.0);
}

}  // namespace
}  // namespace ampsim::test

// Meter quantities: raw readings to meter values, load impedance, gain and dial estimates.
#include "monitor/botones.h"
#include "monitor/filters.h"
#include "monitor/meter_tables.h"
#include "monitor/monitor.h"

#include <algorithm>

namespace corvane {

namespace {

// Returned by outputHeadroom when there is no output or the headroom is off the table.
constexpr int kNoSignal = -100;

// Readout text of an impedance: whole ohms, capped at 99.
QString impedanceText(double ohms) {
  // Rounds ties down: 8.5 gives "8", and 123.4 gives "99".
  const int value = int(roundHalfDown(ohms, 0));
  return value > 99 ? QStringLiteral("99") : QString::number(value);
}

void readoutGrey(TextLook& t) {
  t.background = botones::shade::ReadoutGrey;
  t.colour = colour::Black;
}

// A running mean's ring: while it fills, the sample is added; once full, it takes the oldest
// sample's place. True when the ring was full, so that the mean is over the whole ring.
template <std::size_t N>
bool pushSample(std::array<float, N>& ring, float& sum, int& stored, int& next, float sample) {
  // stored counts the filled slots, and next is used only once the ring is full. With N = 5,
  // samples one to five fill slots 0-4, and the sixth replaces slot 0.
  if (stored < int(N)) {
    ring.at(std::size_t(stored)) = sample;
    sum += sample;
    ++stored;
    return false;
  }
  if (next >= int(N)) next = 0;
  sum -= ring.at(std::size_t(next));
  ring.at(std::size_t(next)) = sample;
  sum += sample;
  ++next;
  return true;
}

}  // namespace

// Keeps the minimum of each group of five samples. Each group puts one value into the ring, and
// filtered is then the ring mean. After a group the minimum restarts at 100, so a group whose
// samples are all above 100 contributes 100.
void impedanceSample(ImpedanceFilter& f, float& filtered, float z) {
  ++f.samples;
  if (z <= f.windowMin) f.windowMin = z;
  if (f.samples < 5) return;

  const float mn = f.windowMin;
  const float last = filtered;
  float w = mn;
  // A rise is damped; a fall is followed at once and slightly overshot.
  if (last != 0 && mn > last) w = 0.2F * mn + 0.8F * last;
  if (last != 0 && mn < last) w = 1.1F * mn - 0.1F * last;
  filtered = pushSample(f.ring, f.sum, f.windows, f.next, w) ? f.sum * 0.2F : f.sum / float(f.windows);
  f.samples = 0;
  f.windowMin = 100.0F;
}

// A negative count only counts up to zero. After that, filtered is published once more than five
// samples are stored, and once the ring is full it is sum × 0.02, the mean of 50.
void gainSample(MeanFilter<kGainWindow>& f, float& filtered, float ratio) {
  if (f.count < 0) {
    // Samples right after an attenuation change still carry the old setting.
    ++f.count;
  } else if (pushSample(f.ring, f.sum, f.count, f.next, ratio)) {
    filtered = f.sum * 0.02F;
  } else if (f.count > 5) {
    filtered = f.sum / float(f.count);
  }
}

// After this, the next 50 ratios are discarded and filling restarts at slot 0. While filtered
// stays 0, gainChannel leaves the gain class as it is.
void restartGain(MeanFilter<kGainWindow>& f, float& filtered) {
  f.count = -kGainWindow;
  f.sum = 0;
  f.next = 0;
  filtered = 0;
}

void knobSample(MeanFilter<kKnobWindow>& f, float& filtered, float ratio) {
  if (f.count < kKnobWarmUp) {
    pushSample(f.ring, f.sum, f.count, f.next, ratio);
    return;
  }
  // Each later sample is first pulled halfway towards the current value.
  const float sample = (ratio + filtered) / 2;
  filtered = pushSample(f.ring, f.sum, f.count, f.next, sample) ? f.sum * 0.04F : f.sum / float(f.count);
}

// The state keeps the truncated value for putStoredValuesBack, while the meter shows the unrounded
// one.
void Monitor::setMeter(int p, int channel, double shown) {
  MonitorState& m = reg_.amp(p).monitor;
  (channel == 1 ? m.meterValueA : m.meterValueB) = truncToInt(shown);
  editLook(p, [&](AmpBlockLook& l) { l.channel(channel).meter.value = shown; });
}

// Volt scales show the raw step. On dBu, a non-reference model is shifted by 2.9 and truncated:
// raw 16 is 0 dBu, which becomes trunc(−2.9) = −2.
int Monitor::levelValue(int p, int raw) const {
  const bool volts = settings.levelScale <= 2;
  if (volts) return raw;
  const int model = reg_.amp(p).monitor.model;
  return referenceScaleModel(model) ? rawToDbu(raw) : truncToInt(rawToDbu(raw) - 2.9);
}

void Monitor::showInputLevel(int p, int inputA, int inputB) {
  setMeters(p, levelValue(p, inputA), levelValue(p, inputB));
}

// Gain 26 behaves like the input. Gain 32 halves volts or subtracts 6 (8.9 for non-reference
// models). Gain 38 quarters volts or subtracts 12 (14.9). For example, raw 100 at gain 38 on volts
// shows 25.
int Monitor::postValue(int p, int raw) const {
  const bool volts = settings.levelScale <= 2;
  const MonitorState& m = reg_.amp(p).monitor;
  const bool reference = referenceScaleModel(m.model);
  switch (m.gainClass) {
    case 26:
      return levelValue(p, raw);
    case 32:
      if (volts) return truncToInt(raw * 0.5);
      return reference ? rawToDbu(raw) - 6 : truncToInt(rawToDbu(raw) - 8.9);
    case 38:
      if (volts) return truncToInt(raw * 0.25);
      return reference ? rawToDbu(raw) - 12 : truncToInt(rawToDbu(raw) - 14.9);
    default:
      return volts ? raw : rawToDbu(raw);
  }
}

void Monitor::showPostLevel(int p, int postA, int postB) {
  const int a = postValue(p, postA);
  const int b = postValue(p, postB);
  // When bridged, meter A shows the mean of both channels.
  setMeters(p, reg_.amp(p).control.bridged ? (a + b) / 2 : a, b);
}

// The rail-minus-margin in tenths is divided by whole output volts, using integer division. For
// example, rail 100, margin 10 and v 9 give 900/9 = 100, which shows −headroomEntry(100) = −40. An
// index of 1000 or more means no signal, and below 10 means clipping at 0.
int Monitor::outputHeadroom(int p, int vout) const {
  const int v = truncToInt(vout * kVoltsPerStep);
  if (v == 0) return kNoSignal;
  const MonitorState& m = reg_.amp(p).monitor;
  const int r = truncToInt(m.railVoltage);
  const int i = (r * 10 - truncToInt(10 * modelInfo(m.model).clipMargin)) / v;
  if (i >= 1000) return kNoSignal;
  if (i < 10) return 0;
  return -headroomEntry(i);
}

void Monitor::showOutputHeadroom(int p, int voutA, int voutB) {
  const int a = outputHeadroom(p, voutA);
  const int b = outputHeadroom(p, voutB);
  if (reg_.amp(p).control.bridged) {
    // Only meter A is set when bridged: it shows the larger, meaning less negative, headroom of
    // the two channels.
    setMeter(p, 1, std::max(a, b));
  } else {
    setMeters(p, a, b);
  }
}

void Monitor::showMains(int p) {
  const MonitorState& m = reg_.amp(p).monitor;
  const int value = truncToInt(m.railVoltage * modelInfo(m.model).mainsFactor);
  setMeters(p, value, value);
}

void Monitor::showCurrent(int p, int ioutA, int ioutB) {
  if (reg_.amp(p).control.bridged) {
    // The mean rounds ties down: 101 and 102 show 101.
    setMeter(p, 1, roundHalfDown((ioutA + ioutB) / 2.0, 0));
  } else {
    setMeters(p, ioutA, ioutB);
  }
}

void Monitor::showPower(int p, int voutA, int ioutA, int voutB, int ioutB) {
  const double factor = modelInfo(reg_.amp(p).monitor.model).powerFactor;
  const double a = voutA * ioutA * factor;
  const double b = voutB * ioutB * factor;
  if (reg_.amp(p).control.bridged) {
    setMeter(p, 1, roundHalfDown((a + b) / 2, 0));
  } else {
    setMeters(p, roundHalfDown(a, 0), roundHalfDown(b, 0));
  }
}

void Monitor::showTemperature(int p, int tempA, int tempB) {
  const bool raw = referenceScaleModel(reg_.amp(p).monitor.model);
  // Non-reference models convert the byte on a falling scale: 150 gives 302.5 − 225 = 77.5.
  auto degrees = [raw](int t) { return raw ? double(t) : 302.5 - 1.5 * t; };
  if (history_) {
    history_->record(p, 1, HistoryQuantity::Temperature, degrees(tempA));
    history_->record(p, 2, HistoryQuantity::Temperature, degrees(tempB));
  }
  if (reg_.amp(p).control.bridged) {
    // The hotter channel: the larger raw byte, or the smaller one where the scale falls.
    setMeter(p, 1, raw ? degrees(std::max(tempA, tempB)) : degrees(std::min(tempA, tempB)));
  } else {
    setMeters(p, degrees(tempA), degrees(tempB));
  }
}

// Returns whether the readout should be grey. Measuring needs an active amplifier, the status bit,
// and vout above 5 or iout above 19. Amps and impedance are floored at 0.1, and a value counts
// only when z > 45 or iout > 6. Vout exactly 5 without measuring changes neither the filter nor
// the greying.
bool Monitor::loadChannel(int p, int channel, int vout, int iout, bool measurableBit) {
  AmpRecord& a = reg_.amp(p);
  const bool bridgedA = a.control.bridged && channel == 1;
  const bool alarm = a.control.channel(channel).loadAlarm;
  bool grey = false;
  const bool measurable = a.control.ampActive && measurableBit && (vout > 5 || (vout < 6 && iout > 19));
  if (measurable) {
    const double volts = vout * kVoltsPerStep;
    const double amps = std::max(iout * modelInfo(a.monitor.model).currentFactor, 0.1);
    const double z = std::max(volts / amps, 0.1);
    if (z > 45 || iout > 6) {
      float& filtered = channel == 1 ? a.monitor.loadZA : a.monitor.loadZB;
      impedanceSample(channel == 1 ? a.monitor.impedanceA : a.monitor.impedanceB, filtered, float(z));
      // History records only once the filter has produced a value.
      if (history_ && filtered != 0) history_->record(p, channel, HistoryQuantity::LoadImpedance, filtered);
      if (!bridgedA) {
        editLook(p, [&](AmpBlockLook& l) {
          TextLook& t = l.channel(channel).load;
          t.background = alarm ? colour::Red : colour::Lime;
          t.colour = alarm ? colour::White : colour::Black;
        });
      }
    } else {
      grey = true;
    }
  } else if (vout < 5) {
    grey = true;
  }
  if (history_) history_->record(p, channel, HistoryQuantity::OutputLevel, vout * kVoltsPerStep);
  // When bridged, channel A's panel is painted later by updateLoadImpedance from the sum.
  if (bridgedA) return grey;

  const float filtered = channel == 1 ? a.monitor.loadZA : a.monitor.loadZB;
  editLook(p, [&](AmpBlockLook& l) {
    TextLook& t = l.channel(channel).load;
    if (grey) readoutGrey(t);
    // Text changes only once the filter has a value, so a greyed panel keeps its last figure.
    if (filtered != 0) t.text = impedanceText(filtered);
  });
  return grey;
}

void Monitor::updateLoadImpedance(int p, int voutA, int ioutA, int voutB, int ioutB, quint8 extStatusByte) {
  if (!AmpRegistry::validPosition(p)) return;
  // Bit 0x02 gates channel A and bit 0x08 gates channel B.
  const bool greyA = loadChannel(p, 1, voutA, ioutA, extStatusByte & 0x02);
  loadChannel(p, 2, voutB, ioutB, extStatusByte & 0x08);
  const AmpRecord& a = reg_.amp(p);
  if (!a.control.bridged) return;
  // A bridged amplifier drives one load across both channels: panel A shows their sum.
  const bool alarm = a.control.a.loadAlarm || a.control.b.loadAlarm;
  // For example, 4 Ω and 4 Ω show "8".
  const double sum = double(a.monitor.loadZA) + double(a.monitor.loadZB);
  editLook(p, [&](AmpBlockLook& l) {
    TextLook& t = l.a.load;
    if (greyA) {
      readoutGrey(t);
      return;
    }
    t.text = impedanceText(sum);
    t.background = alarm ? colour::Red : colour::Lime;
    t.colour = alarm ? colour::White : colour::Black;
  });
}

void Monitor::restartGainEstimate(int p) {
  if (!AmpRegistry::validPosition(p)) return;
  MonitorState& m = reg_.amp(p).monitor;
  restartGain(m.gainFilterA, m.gainRatioA);
  restartGain(m.gainFilterB, m.gainRatioB);
}

void Monitor::gainChannel(int p, int channel, int ref, int input) {
  MonitorState& m = reg_.amp(p).monitor;
  // Readings with input at 4 or below, or ref outside 5..252, are dropped before they reach the
  // filter.
  if (input <= 4 || ref < 5 || ref > 252) return;
  MeanFilter<kGainWindow>& f = channel == 1 ? m.gainFilterA : m.gainFilterB;
  float& filtered = channel == 1 ? m.gainRatioA : m.gainRatioB;
  int& gainClass = channel == 1 ? m.gainClassA : m.gainClassB;
  const int att = channel == 1 ? m.reportedAttA : m.reportedAttB;
  gainSample(f, filtered, float(ref * attenuationFactor(att) / input));
  if (filtered == 0) return;
  // For example, a mean ratio of 2 gives class 32.
  if (filtered < 1.5F) {
    gainClass = 26;
  } else if (filtered < 3.25F) {
    gainClass = 32;
  } else {
    gainClass = 38;
  }
}

void Monitor::updateGainEstimate(int p, int refA, int inputA, int refB, int inputB) {
  if (!AmpRegistry::validPosition(p)) return;
  gainChannel(p, 1, refA, inputA);
  gainChannel(p, 2, refB, inputB);
  MonitorState& m = reg_.amp(p).monitor;
  // Nothing is shown until a channel has a class. The amplifier uses the higher class, and when
  // bridged, panel A shows it plus 6, so gain 32 shows as 38.
  if (m.gainClassA < 1 && m.gainClassB < 1) return;
  m.gainClass = std::max(m.gainClassA, m.gainClassB);
  const bool bridged = reg_.amp(p).control.bridged;
  const int shown = m.gainClass;
  editLook(p, [&](AmpBlockLook& l) {
    l.a.gain.text = QString::number(bridged ? shown + 6 : shown);
    l.a.gain.colour = colour::Black;
    if (!bridged) {
      l.b.gain.text = QString::number(shown);
      l.b.gain.colour = colour::Black;
    }
  });
}

void Monitor::knobChannel(int p, int channel, int post, int ref) {
  MonitorState& m = reg_.amp(p).monitor;
  // Refs of 14 or below are dropped. The ratio is capped at 16, and post 0 gives 0.
  if (ref <= 14) return;
  MeanFilter<kKnobWindow>& f = channel == 1 ? m.knobFilterA : m.knobFilterB;
  float& filtered = channel == 1 ? m.knobRatioA : m.knobRatioB;
  knobSample(f, filtered, post == 0 ? 0.0F : std::min(float(post) / float(ref), 16.0F));
  // The position follows only after warm-up; the first sample past it is averaged with the
  // previous value.
  if (f.count > kKnobWarmUp) (channel == 1 ? m.frontKnobA : m.frontKnobB) = dialPosition(filtered);
}

void Monitor::updateFrontKnob(int p, int postA, int refA, int postB, int refB) {
  if (!AmpRegistry::validPosition(p)) return;
  knobChannel(p, 1, postA, refA);
  knobChannel(p, 2, postB, refB);
  const MonitorState& m = reg_.amp(p).monitor;
  const bool bridged = reg_.amp(p).control.bridged;
  // Panel B's dial is left alone when bridged.
  const bool readyA = m.knobFilterA.count > kKnobWarmUp;
  const bool readyB = m.knobFilterB.count > kKnobWarmUp;
  editLook(p, [&](AmpBlockLook& l) {
    if (readyA) {
      l.a.dialPosition = m.frontKnobA;
      l.a.dial.text = dialLabel(m.frontKnobA);
      if (bridged) l.a.dialIndicator = colour::Black;
    }
    if (readyB && !bridged) {
      l.b.dialPosition = m.frontKnobB;
      l.b.dial.text = dialLabel(m.frontKnobB);
    }
  });
}

}  // namespace corvane

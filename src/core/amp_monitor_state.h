// Per-amplifier monitoring state: decoded status, measurements, their filters and latches.
#pragma once

#include <QtGlobal>

#include <array>

namespace corvane {

// Load-impedance filter of one channel: the minimum of five samples makes a window value,
// five window values are averaged.
struct ImpedanceFilter {
  int samples = 0;           // valid samples in the current window
  float windowMin = 100.0F;  // smallest sample of the current window
  int windows = 0;           // window values stored, up to 5
  std::array<float, 5> ring{};
  float sum = 0;
  int next = 0;  // ring slot of the next window value once the ring is full
};

// Moving mean of the last N samples, filling from empty first.
template <int N>
struct MeanFilter {
  std::array<float, N> ring{};
  float sum = 0;
  int count = 0;  // samples stored; negative while samples are being discarded
  int next = 0;   // ring slot of the next sample once the ring is full
};

// Event latches of one channel: the event already written, so a lasting state is logged once.
struct ChannelLatches {
  bool temp = false;
  bool noTemp = true;
  bool prot = false;
  bool noProt = true;
};

struct MonitorState {
  // Decoded status.
  bool channelAActive = false;
  bool channelBActive = false;
  int standByRunWith = 0;     // consecutive status blocks with the stand-by bit
  int standByRunWithout = 0;  // and without it
  bool standBy = false;
  bool directOn = false;    // running although the application did not switch it on
  bool reportedOn = false;  // the amplifier reports itself switched on
  quint8 reportedAttA = 0;  // attenuation codes the amplifier runs with
  quint8 reportedAttB = 0;
  int clipRunA = 0, clipRunB = 0;
  int faultRunA = 0, faultRunB = 0;
  bool faultA = false, faultB = false;
  bool protA = false, protB = false;
  int clipCountA = 0, clipCountB = 0;  // clip replies counted for the report
  bool tempAlarmA = false, tempAlarmB = false;
  bool clipA = false, clipB = false;
  bool fullTelemetry = false;  // polled with the full request of the meter mode

  // Event latches.
  ChannelLatches latchA;
  ChannelLatches latchB;
  bool latchDirectOn = false;
  bool latchRemoteOn = false;
  bool latchRemoteOff = false;
  bool latchConnectionLost = false;

  // Model and measurements.
  int model = 0;        // ModelTable index 1..8, 0 when none is set
  int mainsRegion = 0;  // 1 low-voltage mains, 2 (or unset) the others
  float railVoltage = 0;
  int meterValueA = 0;  // the last value put on each meter
  int meterValueB = 0;
  float loadZA = 0;  // filtered load impedance, ohms
  float loadZB = 0;
  ImpedanceFilter impedanceA;
  ImpedanceFilter impedanceB;
  int gainClassA = 0;  // 26, 32 or 38 dB; 0 until estimated
  int gainClassB = 0;
  int gainClass = 0;
  MeanFilter<50> gainFilterA;
  MeanFilter<50> gainFilterB;
  float gainRatioA = 0;  // filtered gain ratios
  float gainRatioB = 0;
  int frontKnobA = 0;  // front-panel dial positions 0..16
  int frontKnobB = 0;
  MeanFilter<25> knobFilterA;
  MeanFilter<25> knobFilterB;
  float knobRatioA = 0;  // filtered post-to-reference ratios
  float knobRatioB = 0;
  int meterClass = 0;  // scale class from gain and model, recomputed by the meter refresh

  // Indicators and supervision.
  int signalThreshold = 255;  // raw input level above which the signal light turns red
  bool connected = false;

  // Clears everything a rebuild clears; the measured attenuations survive.
  void resetForRebuild() {
    MonitorState fresh;
    fresh.reportedAttA = reportedAttA;
    fresh.reportedAttB = reportedAttB;
    *this = fresh;
  }
};

}  // namespace corvane

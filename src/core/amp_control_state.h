// Per-amplifier commanded state: power, faders, mutes, solos, lock, load thresholds.
#pragma once

#include <QtGlobal>

#include <utility>

namespace corvane {

// One channel's commanded state. The channel letter of the flat names goes to the member:
// `a.pressedMute` is pressedMuteA, `b.attCode` is attCodeB, `a.thresholdMax` thresholdMaxA.
struct ChannelControl {
  int faderPosition = 0;       // -35..0
  bool faderAttached = false;  // the move action is attached: a move sends
  int attCode = 0;             // code of the fader position; bit 7 while muted
  quint8 lastSent = 0;         // byte of the last SetAttenuation, after zone and mute
  bool attPending = false;     // the last sent byte is not yet confirmed
  bool pressedMute = false;    // by the operator, a zone mute or adoption
  bool inducedMute = false;    // by solo logic
  bool solo = false;
  float thresholdMax = 20.0F;  // ohms
  float thresholdMin = 1.0F;   // ohms
  bool loadAlarm = false;      // last judged impedance outside the thresholds
  bool autoThreshold = false;  // learning the thresholds from the measured load
  // The load event already written; writing one clears the other two.
  bool latchHighZ = false;
  bool latchLowZ = false;
  bool latchCorrectLoad = false;
};

struct ControlState {
  int zone = 0;  // 0 = no zone, 1..18
  bool onLine = true;
  bool powerOn = false;             // commanded on (or adopted from the amplifier)
  bool powerChangePending = false;  // a switch was sent, the report does not agree yet
  bool ampActive = false;           // indicators, meters and load supervision are updated
  bool powerOnSettling = false;     // the two seconds after a switch-on
  int settlingTicks = 0;            // 100-ms ticks of that period
  bool bridged = false;
  bool faderLock = false;
  int lockOffsetAB = 0;        // A minus B positions when the lock was set
  int lockOffsetBA = 0;        // B minus A
  int lastGrabbed = 0;         // 1 fader A, 2 fader B
  bool deleted = false;        // removed by "Delete Amp"; kept out of the display order
  int reportedZoneValue = -1;  // zone value of this amplifier's last zone reply; -1 none yet
  bool attReportFresh = true;  // a status block arrived since the last SetAttenuation
  ChannelControl a;
  ChannelControl b;

  ChannelControl& channel(int c) { return c == 2 ? b : a; }
  [[nodiscard]] const ChannelControl& channel(int c) const { return c == 2 ? b : a; }

  // Clears everything a rebuild clears; thresholds, lock, mutes, solos and the settling after
  // a switch-on survive.
  void resetForRebuild() {
    ControlState fresh;
    fresh.faderLock = faderLock;
    fresh.powerOnSettling = powerOnSettling;
    fresh.settlingTicks = settlingTicks;
    for (auto [from, to] : {std::pair{&a, &fresh.a}, std::pair{&b, &fresh.b}}) {
      to->thresholdMax = from->thresholdMax;
      to->thresholdMin = from->thresholdMin;
      to->pressedMute = from->pressedMute;
      to->inducedMute = from->inducedMute;
      to->solo = from->solo;
    }
    *this = fresh;
  }
};

}  // namespace corvane

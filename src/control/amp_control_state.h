// Per-amplifier commanded state: power, faders, mutes, solos, lock, load thresholds.
#pragma once

#include <QtGlobal>

namespace corvane {

struct ChannelControl {
  int faderPosition = 0;  // -35..0
  bool mutePressed = false;
  bool muteInduced = false;
  bool solo = false;
  float thresholdMax = 20.0F;  // ohms
  float thresholdMin = 1.0F;   // ohms
};

struct ControlState {
  int zone = 0;  // 0 = no zone, 1..18
  bool onLine = true;
  bool powerOn = false;
  bool bridged = false;
  bool faderLock = false;
  bool settling = false;  // the short quiet time right after switching on
  ChannelControl a;
  ChannelControl b;

  // Clears everything a rebuild clears; thresholds, lock, mutes, solos and settling survive.
  void resetForRebuild() {
    ControlState fresh;
    fresh.faderLock = faderLock;
    fresh.settling = settling;
    for (auto [from, to] : {std::pair{&a, &fresh.a}, std::pair{&b, &fresh.b}}) {
      to->thresholdMax = from->thresholdMax;
      to->thresholdMin = from->thresholdMin;
      to->mutePressed = from->mutePressed;
      to->muteInduced = from->muteInduced;
      to->solo = from->solo;
    }
    *this = fresh;
  }
};

}  // namespace corvane

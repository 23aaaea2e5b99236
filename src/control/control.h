// The control subsystem: power, faders, mutes and solos, zones and load supervision, sharing
// one context; it owns the handlers of its timers.
#pragma once

#include "control/control_context.h"
#include "control/fader_control.h"
#include "control/load_supervision.h"
#include "control/mute_solo.h"
#include "control/power_control.h"
#include "control/zone_control.h"

namespace corvane {

class Control {
 public:
  explicit Control(ControlContext ctx);
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  PowerControl& power() { return power_; }
  FaderControl& faders() { return faders_; }
  MuteSoloControl& mutes() { return mutes_; }
  ZoneControl& zones() { return zones_; }
  LoadSupervision& loads() { return loads_; }
  ControlHooks& hooks() { return ctx_.hooks; }
  ControlContext& context() { return ctx_; }

 private:
  ControlContext ctx_;
  PowerControl power_;
  FaderControl faders_;
  MuteSoloControl mutes_;
  ZoneControl zones_;
  LoadSupervision loads_;
};

}  // namespace corvane

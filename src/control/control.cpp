// The control subsystem's wiring: its timers' handlers.
#include "control/control.h"

#include <QLocale>

namespace corvane {

// Members are built in declaration order, so ctx_ is moved in before the parts receive it. Each
// part also gets this Control to reach its siblings.
Control::Control(ControlContext ctx)
    : ctx_(std::move(ctx)),
      power_(ctx_, *this),
      faders_(ctx_, *this),
      mutes_(ctx_, *this),
      zones_(ctx_, *this),
      loads_(ctx_, *this) {
  // Fader texts use the locale's decimal character instead of the '.' default.
  ctx_.decimalSeparator = QLocale().decimalPoint().at(0);
  TimerService& t = ctx_.timers;
  // Each timer's expiry is routed to one part's handler. The handlers capture this.
  t.setHandler(TimerId::Timer_On_Secuencial, [this] { power_.onSequenceTick(); });
  t.setHandler(TimerId::Timer_No_Monit_0, [this] { power_.onSettlingTick(); });
  t.setHandler(TimerId::Timer_Atenuadores, [this] { faders_.reconcileAttenuation(); });
  t.setHandler(TimerId::Timer_ATT_Zona, [this] { zones_.pollZoneData(); });
  t.setHandler(TimerId::TimerApagadas, [this] { zones_.updateZoneIndicators(); });
  t.setHandler(TimerId::Timer_Leds_Zona, [this] { zones_.updateProtectionIndicators(); });
  t.setHandler(TimerId::Timer_Umbrales_Z, [this] { loads_.judgeLoads(); });
  t.setHandler(TimerId::Timer_Umb_Z, [this] { loads_.onLearningTick(); });
}

}  // namespace corvane

// Corvane's timers by name and interval, on the numbered timer service of the link layer.
#pragma once

#include "link/net/timer_service.h"

#include <array>
#include <string_view>

namespace corvane {

// Unscoped inside its own namespace: the names stay qualified (TimerId::Delay1) and a
// TimerId is the timer service's number as it is.
namespace timer_ids {
enum TimerId : int {
  TimerConfig,
  TimerMaster0,
  Timer_Master,
  Timer_Identificar,
  Timer_Identificar1,
  Timer_Identificar2,
  Timer_Identificar3,
  Timer_Identificar4,
  TimerScanning,
  Delay1,
  TimerSueltas,
  Timer2,
  TimerMax_Vum,
  Timer_Vumetros,
  Timer_Atenuadores,
  Delay3,
  Timer_On_Secuencial,
  TimerApagadas,
  Timer_No_Monit_0,
  Timer_ATT_Zona,
  Timer_Leds_Zona,
  Timer_Umbrales_Z,
  Delay2,
  Retardo,
  Retardo2,
  Timer_Report_Clip,
  Timer_Eventos,
  ScanningDialog,  // the scanning dialog's own timer
  Timer_Umb_Z,     // the threshold panels' learning timers, one schedule for all positions
  TimerOkConfig,
  TimerCancelConfig,
  Timer_OSC,      // remote subscribers: change pushes and expiry, while any subscribes
  UpdatingCheck,  // the "Updating" notice's own check
  Timer_Web,      // the web remote: change pushes, pings and silent sockets, while it listens
  Count
};
}  // namespace timer_ids
using timer_ids::TimerId;

inline constexpr int kTimerCount = int(TimerId::Count);

struct TimerDef {
  TimerId id;
  std::string_view name;
  int intervalMs;
};

// Name and interval as created. Every timer is periodic; the one-shot ones stop themselves.
inline constexpr std::array<TimerDef, kTimerCount> kTimerTable{{
    {TimerId::TimerConfig, "TimerConfig", 50},
    {TimerId::TimerMaster0, "TimerMaster0", 40},
    {TimerId::Timer_Master, "Timer_Master", 50},
    {TimerId::Timer_Identificar, "Timer_Identificar", 50},
    {TimerId::Timer_Identificar1, "Timer_Identificar1", 50},
    {TimerId::Timer_Identificar2, "Timer_Identificar2", 50},
    {TimerId::Timer_Identificar3, "Timer_Identificar3", 50},
    {TimerId::Timer_Identificar4, "Timer_Identificar4", 70},
    {TimerId::TimerScanning, "TimerScanning", 750},
    {TimerId::Delay1, "Delay1", 100},
    {TimerId::TimerSueltas, "TimerSueltas", 1000},
    {TimerId::Timer2, "Timer2", 250},
    {TimerId::TimerMax_Vum, "TimerMax_Vum", 500},
    {TimerId::Timer_Vumetros, "Timer_Vumetros", 3000},
    {TimerId::Timer_Atenuadores, "Timer_Atenuadores", 500},
    {TimerId::Delay3, "Delay3", 50},
    {TimerId::Timer_On_Secuencial, "Timer_On_Secuencial", 1000},
    {TimerId::TimerApagadas, "TimerApagadas", 250},
    {TimerId::Timer_No_Monit_0, "Timer_No_Monit_0", 100},
    {TimerId::Timer_ATT_Zona, "Timer_ATT_Zona", 50},
    {TimerId::Timer_Leds_Zona, "Timer_Leds_Zona", 200},
    {TimerId::Timer_Umbrales_Z, "Timer_Umbrales_Z", 1000},
    {TimerId::Delay2, "Delay2", 2000},
    {TimerId::Retardo, "Retardo", 100},
    {TimerId::Retardo2, "Retardo2", 1000},
    {TimerId::Timer_Report_Clip, "Timer_Report_Clip", 1000},
    {TimerId::Timer_Eventos, "Timer_Eventos", 2500},
    {TimerId::ScanningDialog, "ScanningDialog", 1500},
    {TimerId::Timer_Umb_Z, "Timer_Umb_Z", 1000},
    {TimerId::TimerOkConfig, "TimerOkConfig", 3000},
    {TimerId::TimerCancelConfig, "TimerCancelConfig", 3000},
    {TimerId::Timer_OSC, "Timer_OSC", 100},
    {TimerId::UpdatingCheck, "UpdatingCheck", 3000},
    {TimerId::Timer_Web, "Timer_Web", 100},
}};

constexpr const TimerDef& timerDef(TimerId id) { return kTimerTable.at(std::size_t(id)); }

// Creates Corvane's timers on `timers` with their intervals; existing ones stay as they are.
inline void addCorvaneTimers(TimerService& timers) {
  for (const auto& t : kTimerTable) timers.addTimer(t.id, t.intervalMs);
}

// The same, in a constructor's initialiser list: before any subsystem sets a handler.
inline TimerService& withCorvaneTimers(TimerService& timers) {
  addCorvaneTimers(timers);
  return timers;
}

}  // namespace corvane

// The main window's timers by name, behind an interface: QTimer in the programs, a virtual
// clock in tests.
#pragma once

#include <QtGlobal>

#include <array>
#include <functional>
#include <string_view>

namespace corvane {

enum class TimerId : int {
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
  Count
};

inline constexpr int kTimerCount = int(TimerId::Count);

struct TimerSpec {
  TimerId id;
  std::string_view name;
  int intervalMs;
};

// Name and interval as created. Every timer is periodic; the one-shot ones stop themselves.
inline constexpr std::array<TimerSpec, kTimerCount> kTimerTable{{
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
}};

constexpr const TimerSpec& timerSpec(TimerId id) { return kTimerTable.at(std::size_t(id)); }

// Semantics shared by both implementations:
// - start() on a running timer changes nothing; restart() begins a fresh interval;
// - setInterval() on a running timer begins a fresh interval with the new length;
// - a tick runs to completion before any other tick or datagram;
// - hold() blocks the thread: no tick runs during it, due ticks run afterwards.
class TimerService {
 public:
  using Handler = std::function<void()>;
  virtual ~TimerService() = default;

  virtual void setHandler(TimerId id, Handler h) = 0;
  virtual void start(TimerId id) = 0;
  virtual void restart(TimerId id) = 0;
  virtual void stop(TimerId id) = 0;
  [[nodiscard]] virtual bool isActive(TimerId id) const = 0;
  virtual void setInterval(TimerId id, int ms) = 0;
  [[nodiscard]] virtual int interval(TimerId id) const = 0;
  virtual void hold(int ms) = 0;
  // Milliseconds since an arbitrary start; for time stamps and measurements.
  [[nodiscard]] virtual qint64 nowMs() const = 0;

  void stopAll() {
    for (const auto& t : kTimerTable) stop(t.id);
  }
};

}  // namespace corvane

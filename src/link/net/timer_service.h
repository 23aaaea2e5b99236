// Periodic timers keyed by a number, behind an interface: QTimer in the programs, a virtual
// clock in tests. Each program keeps its own table of numbers, names and intervals.
#pragma once

#include <QtGlobal>

#include <functional>

namespace corvane {

// Semantics shared by both implementations:
// - every timer is periodic; the one-shot ones stop themselves;
// - a timer used before addTimer() exists with interval 0;
// - start() on a running timer changes nothing; restart() begins a fresh interval;
// - setInterval() on a running timer begins a fresh interval with the new length;
// - a tick runs to completion before any other tick or datagram;
// - hold() blocks the thread: no tick runs during it, due ticks run afterwards.
class TimerService {
 public:
  using Handler = std::function<void()>;
  virtual ~TimerService() = default;

  // Creates timer `id`, stopped, with `intervalMs`; an existing timer is left as it is.
  virtual void addTimer(int id, int intervalMs) = 0;
  virtual void setHandler(int id, Handler h) = 0;
  virtual void start(int id) = 0;
  virtual void restart(int id) = 0;
  virtual void stop(int id) = 0;
  [[nodiscard]] virtual bool isActive(int id) const = 0;
  virtual void setInterval(int id, int ms) = 0;
  [[nodiscard]] virtual int interval(int id) const = 0;
  virtual void stopAll() = 0;
  virtual void hold(int ms) = 0;
  // Milliseconds since an arbitrary start; for time stamps and measurements.
  [[nodiscard]] virtual qint64 nowMs() const = 0;
};

}  // namespace corvane

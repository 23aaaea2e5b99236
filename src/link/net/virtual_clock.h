// TimerService on a virtual clock: advance(10'000) runs ten seconds of ticks in microseconds.
#pragma once

#include "core/timers.h"

#include <array>
#include <functional>

namespace corvane::test {

class VirtualClock final : public TimerService {
 public:
  VirtualClock();

  void setHandler(TimerId id, Handler h) override { slot(id).handler = std::move(h); }
  void start(TimerId id) override;
  void restart(TimerId id) override;
  void stop(TimerId id) override { slot(id).active = false; }
  [[nodiscard]] bool isActive(TimerId id) const override { return slot(id).active; }
  void setInterval(TimerId id, int ms) override;
  [[nodiscard]] int interval(TimerId id) const override { return slot(id).interval; }
  void hold(int ms) override { now_ += ms; }
  [[nodiscard]] qint64 nowMs() const override { return now_; }

  // Runs every tick due within the next `ms` milliseconds, in time order.
  void advance(qint64 ms);
  // Advances in steps of `step` until `done` holds or `limitMs` passed; true when it held.
  bool advanceUntil(const std::function<bool()>& done, qint64 limitMs, qint64 step = 1);
  // Number of ticks each timer has run.
  [[nodiscard]] int ticks(TimerId id) const { return slot(id).ticks; }

 private:
  struct Slot {
    int interval = 0;
    bool active = false;
    qint64 due = 0;
    int ticks = 0;
    Handler handler;
  };
  Slot& slot(TimerId id) { return slots_.at(std::size_t(id)); }
  [[nodiscard]] const Slot& slot(TimerId id) const { return slots_.at(std::size_t(id)); }

  std::array<Slot, kTimerCount> slots_;
  qint64 now_ = 0;
};

}  // namespace corvane::test

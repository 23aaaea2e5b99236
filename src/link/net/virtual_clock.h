// TimerService on a virtual clock: advance(10'000) runs ten seconds of ticks in microseconds.
#pragma once

#include "link/net/timer_service.h"

#include <functional>
#include <utility>
#include <vector>

namespace corvane {

class VirtualClock : public TimerService {
 public:
  VirtualClock() { slots_.reserve(64); }

  void addTimer(int id, int intervalMs) override;
  void setHandler(int id, Handler h) override { slot(id).handler = std::move(h); }
  void start(int id) override;
  void restart(int id) override;
  void stop(int id) override { slot(id).active = false; }
  [[nodiscard]] bool isActive(int id) const override;
  void setInterval(int id, int ms) override;
  [[nodiscard]] int interval(int id) const override;
  void stopAll() override;
  void hold(int ms) override { now_ += ms; }
  [[nodiscard]] qint64 nowMs() const override { return now_; }

  // Runs every tick due within the next `ms` milliseconds, in time order.
  void advance(qint64 ms);
  // Advances in steps of `step` until `done` holds or `limitMs` passed; true when it held.
  bool advanceUntil(const std::function<bool()>& done, qint64 limitMs, qint64 step = 1);
  // Number of ticks a timer has run.
  [[nodiscard]] int ticks(int id) const;

 private:
  struct Slot {
    int interval = 0;
    bool active = false;
    qint64 due = 0;
    int ticks = 0;
    Handler handler;
  };
  Slot& slot(int id);
  [[nodiscard]] const Slot* find(int id) const;

  // By id, in one block: a fuzzing input builds a clock of fifty timers each time, and a node
  // each was a fifth of what its reset allocated. A handler may add timers while it runs: no slot
  // is held across a handler.
  std::vector<std::pair<int, Slot>> slots_;
  qint64 now_ = 0;
};

}  // namespace corvane

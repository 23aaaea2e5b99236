// TimerService on a virtual clock.
#include "support/virtual_clock.h"

namespace corvane::test {

VirtualClock::VirtualClock() {
  for (const auto& entry : kTimerTable) slot(entry.id).interval = entry.intervalMs;
}

void VirtualClock::start(TimerId id) {
  if (!slot(id).active) restart(id);
}

void VirtualClock::restart(TimerId id) {
  Slot& s = slot(id);
  s.active = true;
  s.due = now_ + s.interval;
}

void VirtualClock::setInterval(TimerId id, int ms) {
  Slot& s = slot(id);
  s.interval = ms;
  if (s.active) s.due = now_ + ms;
}

void VirtualClock::advance(qint64 ms) {
  const qint64 target = now_ + ms;
  for (;;) {
    Slot* next = nullptr;
    for (auto& s : slots_) {
      if (s.active && s.due <= target && (next == nullptr || s.due < next->due)) next = &s;
    }
    if (next == nullptr) break;
    // A tick held up by a blocking hold runs late, as on the real event loop.
    now_ = std::max(now_, next->due);
    next->due = now_ + std::max(next->interval, 1);
    ++next->ticks;
    if (next->handler) next->handler();
  }
  now_ = std::max(now_, target);
}

bool VirtualClock::advanceUntil(const std::function<bool()>& done, qint64 limitMs, qint64 step) {
  const qint64 end = now_ + limitMs;
  while (!done()) {
    if (now_ >= end) return false;
    advance(step);
  }
  return true;
}

}  // namespace corvane::test

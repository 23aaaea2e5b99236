// TimerService on a virtual clock.
#include "link/net/virtual_clock.h"

#include <algorithm>

namespace corvane {

void VirtualClock::addTimer(int id, int intervalMs) {
  // Only a new id takes this interval; a slot already made by setHandler or start keeps its own.
  if (find(id) == nullptr) slot(id).interval = intervalMs;
}

namespace {

template <typename Slots>
auto lowerBound(Slots& slots, int id) {
  // A binary search by id, correct only because slot() inserts at this same bound and so keeps
  // slots_ sorted.
  return std::lower_bound(slots.begin(), slots.end(), id, [](const auto& e, int k) { return e.first < k; });
}

}  // namespace

VirtualClock::Slot& VirtualClock::slot(int id) {
  auto it = lowerBound(slots_, id);
  // Inserting into the vector can move every slot, so a reference from an earlier slot() call must
  // not be used after this.
  if (it == slots_.end() || it->first != id) it = slots_.insert(it, {id, Slot{}});
  return it->second;
}

const VirtualClock::Slot* VirtualClock::find(int id) const {
  const auto it = lowerBound(slots_, id);
  return it == slots_.end() || it->first != id ? nullptr : &it->second;
}

bool VirtualClock::isActive(int id) const {
  const Slot* s = find(id);
  return s != nullptr && s->active;
}

int VirtualClock::interval(int id) const {
  const Slot* s = find(id);
  return s == nullptr ? 0 : s->interval;
}

int VirtualClock::ticks(int id) const {
  const Slot* s = find(id);
  return s == nullptr ? 0 : s->ticks;
}

void VirtualClock::start(int id) {
  if (!slot(id).active) restart(id);
}

void VirtualClock::restart(int id) {
  Slot& s = slot(id);
  s.active = true;
  s.due = now_ + s.interval;
}

void VirtualClock::setInterval(int id, int ms) {
  Slot& s = slot(id);
  s.interval = ms;
  if (s.active) s.due = now_ + ms;
}

void VirtualClock::stopAll() {
  for (auto& [id, s] : slots_) s.active = false;
}

void VirtualClock::advance(qint64 ms) {
  const qint64 target = now_ + ms;
  for (;;) {
    Slot* next = nullptr;
    for (auto& [id, s] : slots_) {
      // The earliest due active slot wins each round; on equal due times the lowest id wins, since
      // only a strictly earlier due replaces it.
      if (s.active && s.due <= target && (next == nullptr || s.due < next->due)) next = &s;
    }
    if (next == nullptr) break;
    // A tick held up by a blocking hold runs late, as on the real event loop.
    now_ = std::max(now_, next->due);
    // An interval of 0 counts as 1 ms, so the loop moves on: interval 0 started at 0 and advanced
    // by 3 ticks at 0, 1, 2 and 3.
    next->due = now_ + std::max(next->interval, 1);
    ++next->ticks;
    // A copy: the handler may replace itself while it runs.
    if (const Handler h = next->handler) h();
  }
  now_ = std::max(now_, target);
}

bool VirtualClock::advanceUntil(const std::function<bool()>& done, qint64 limitMs, qint64 step) {
  const qint64 end = now_ + limitMs;
  while (!done()) {
    // Tested before each step, so a limit of 0 fails at once unless done() already holds.
    if (now_ >= end) return false;
    advance(step);
  }
  return true;
}

}  // namespace corvane

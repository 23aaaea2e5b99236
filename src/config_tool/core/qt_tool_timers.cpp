// ToolTimers on QTimer.
#include "config_tool/core/qt_tool_timers.h"

namespace corvane::config {

// The clock starts with the object, so nowMs counts from construction. Each timeout calls whatever
// handler that slot holds at the moment it fires, and does nothing while the slot is empty.
QtToolTimers::QtToolTimers() {
  clock_.start();
  for (std::size_t i = 0; i < timers_.size(); ++i) {
    timers_.at(i).setTimerType(Qt::PreciseTimer);
    QObject::connect(&timers_.at(i), &QTimer::timeout, &timers_.at(i), [this, i] {
      if (handlers_.at(i)) handlers_.at(i)();
    });
  }
}

void QtToolTimers::setHandler(ToolTimer id, Handler h) { handlers_.at(std::size_t(id)) = std::move(h); }

// QTimer::start restarts a running timer, so every start begins a fresh full interval.
void QtToolTimers::start(ToolTimer id, int intervalMs) { timers_.at(std::size_t(id)).start(intervalMs); }

}  // namespace corvane::config

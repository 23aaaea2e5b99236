// ToolTimers on QTimer.
#pragma once

#include "config_tool/core/tool_timers.h"

#include <QElapsedTimer>
#include <QTimer>

#include <array>

namespace corvane::config {

// Holds one QTimer and one handler slot for each ToolTimer. The timers stay periodic, so a handler
// meant to fire once must stop its own timer.
class QtToolTimers final : public ToolTimers {
 public:
  QtToolTimers();
  void setHandler(ToolTimer id, Handler h) override;
  void start(ToolTimer id, int intervalMs) override;
  void stop(ToolTimer id) override { timers_.at(std::size_t(id)).stop(); }
  [[nodiscard]] bool isActive(ToolTimer id) const override { return timers_.at(std::size_t(id)).isActive(); }
  [[nodiscard]] qint64 nowMs() const override { return clock_.elapsed(); }

 private:
  // Both arrays are indexed by int(ToolTimer), and Count sets their size, so a new role must come
  // before Count.
  std::array<QTimer, kToolTimerCount> timers_;
  std::array<Handler, kToolTimerCount> handlers_;
  QElapsedTimer clock_;
};

}  // namespace corvane::config

// TimerService on QTimer, ticking on the event loop of the calling thread.
#pragma once

#include "core/timers.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <array>
#include <memory>

namespace corvane {

class QtTimerService final : public TimerService {
 public:
  QtTimerService();
  ~QtTimerService() override;

  void setHandler(TimerId id, Handler h) override;
  void start(TimerId id) override;
  void restart(TimerId id) override;
  void stop(TimerId id) override;
  [[nodiscard]] bool isActive(TimerId id) const override;
  void setInterval(TimerId id, int ms) override;
  [[nodiscard]] int interval(TimerId id) const override;
  void hold(int ms) override;
  [[nodiscard]] qint64 nowMs() const override;

 private:
  QTimer& timer(TimerId id) { return *timers_.at(std::size_t(id)); }
  [[nodiscard]] const QTimer& timer(TimerId id) const { return *timers_.at(std::size_t(id)); }

  std::array<std::unique_ptr<QTimer>, kTimerCount> timers_;
  std::array<Handler, kTimerCount> handlers_;
  QElapsedTimer clock_;
};

}  // namespace corvane

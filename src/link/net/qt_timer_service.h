// TimerService on QTimer, ticking on the event loop of the calling thread.
#pragma once

#include "link/net/timer_service.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <map>
#include <memory>

namespace corvane {

class QtTimerService final : public TimerService {
 public:
  QtTimerService();
  ~QtTimerService() override;

  void addTimer(int id, int intervalMs) override;
  void setHandler(int id, Handler h) override;
  void start(int id) override;
  void restart(int id) override;
  void stop(int id) override;
  [[nodiscard]] bool isActive(int id) const override;
  void setInterval(int id, int ms) override;
  [[nodiscard]] int interval(int id) const override;
  void stopAll() override;
  void hold(int ms) override;
  [[nodiscard]] qint64 nowMs() const override;

 private:
  struct Entry {
    std::unique_ptr<QTimer> timer;
    Handler handler;
  };
  Entry& entry(int id);
  [[nodiscard]] const Entry* find(int id) const;

  // Node-based: a handler may add timers while it runs.
  std::map<int, Entry> entries_;
  QElapsedTimer clock_;
};

}  // namespace corvane

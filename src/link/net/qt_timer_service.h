// TimerService on QTimer, ticking on the event loop of the calling thread.
#pragma once

#include "link/net/timer_service.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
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
  // Holds the thread for `ms`: no timer tick and no datagram is handled meanwhile. With a
  // pump installed it is called about every 16 ms so that the window can repaint what changed
  // (and nothing else); `begin` and `end` frame the hold (a busy cursor).
  void hold(int ms) override;
  struct HoldHooks {
    std::function<void()> begin;
    std::function<void()> pump;
    std::function<void()> end;
  };
  void setHoldHooks(HoldHooks h) { holdHooks_ = std::move(h); }
  [[nodiscard]] qint64 nowMs() const override;

 private:
  struct Entry {
    std::unique_ptr<QTimer> timer;
    Handler handler;
  };
  HoldHooks holdHooks_;
  Entry& entry(int id);
  [[nodiscard]] const Entry* find(int id) const;

  // Node-based: a handler may add timers while it runs.
  std::map<int, Entry> entries_;
  QElapsedTimer clock_;
};

}  // namespace corvane

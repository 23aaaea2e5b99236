// A stop from outside the program (a logout, a shutdown, a service stop, Ctrl+C in a terminal)
// handed to the event loop: the window's program and the service both end through it.
#pragma once

#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace corvane {

// While it lives, SIGTERM, SIGINT and SIGHUP write one byte into a socket pair; the event loop
// reads it and calls `stop`. Nothing else happens inside the signal handler. One at a time.
class StopSignals {
 public:
  explicit StopSignals(std::function<void()> stop);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  std::function<void()> stop_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace corvane

// TimerService on QTimer, ticking on the event loop of the calling thread.
#include "core/qt_timers.h"

#include <QThread>

namespace corvane {

QtTimerService::QtTimerService() {
  clock_.start();
  for (const auto& entry : kTimerTable) {
    auto t = std::make_unique<QTimer>();
    t->setInterval(entry.intervalMs);
    t->setTimerType(Qt::PreciseTimer);
    const auto id = entry.id;
    QObject::connect(t.get(), &QTimer::timeout, t.get(), [this, id] {
      if (auto& h = handlers_.at(std::size_t(id))) h();
    });
    timers_.at(std::size_t(entry.id)) = std::move(t);
  }
}

QtTimerService::~QtTimerService() = default;

void QtTimerService::setHandler(TimerId id, Handler h) { handlers_.at(std::size_t(id)) = std::move(h); }

void QtTimerService::start(TimerId id) {
  if (!timer(id).isActive()) timer(id).start();
}

void QtTimerService::restart(TimerId id) { timer(id).start(); }

void QtTimerService::stop(TimerId id) { timer(id).stop(); }

bool QtTimerService::isActive(TimerId id) const { return timer(id).isActive(); }

void QtTimerService::setInterval(TimerId id, int ms) {
  QTimer& t = timer(id);
  t.setInterval(ms);
  if (t.isActive()) t.start();
}

int QtTimerService::interval(TimerId id) const { return timer(id).interval(); }

void QtTimerService::hold(int ms) { QThread::msleep(ulong(ms)); }

qint64 QtTimerService::nowMs() const { return clock_.elapsed(); }

}  // namespace corvane

// TimerService on QTimer, ticking on the event loop of the calling thread.
#include "link/net/qt_timer_service.h"

#include <QThread>

#include <algorithm>

namespace corvane {

QtTimerService::QtTimerService() { clock_.start(); }

QtTimerService::~QtTimerService() = default;

QtTimerService::Entry& QtTimerService::entry(int id) {
  auto it = entries_.find(id);
  if (it != entries_.end()) return it->second;
  Entry& e = entries_[id];
  e.timer = std::make_unique<QTimer>();
  // Named by number, so that a trace of the event loop can say which timer a tick was.
  e.timer->setObjectName(QStringLiteral("timer %1").arg(id));
  e.timer->setInterval(0);
  e.timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(e.timer.get(), &QTimer::timeout, e.timer.get(), [this, id] {
    // A copy: the handler may replace itself while it runs.
    const Handler h = entries_.at(id).handler;
    if (h) h();
  });
  return e;
}

const QtTimerService::Entry* QtTimerService::find(int id) const {
  const auto it = entries_.find(id);
  return it == entries_.end() ? nullptr : &it->second;
}

void QtTimerService::addTimer(int id, int intervalMs) {
  if (find(id) == nullptr) entry(id).timer->setInterval(intervalMs);
}

void QtTimerService::setHandler(int id, Handler h) { entry(id).handler = std::move(h); }

void QtTimerService::start(int id) {
  QTimer& t = *entry(id).timer;
  if (!t.isActive()) t.start();
}

void QtTimerService::restart(int id) { entry(id).timer->start(); }

void QtTimerService::stop(int id) {
  if (find(id) != nullptr) entry(id).timer->stop();
}

bool QtTimerService::isActive(int id) const {
  const Entry* e = find(id);
  return e != nullptr && e->timer->isActive();
}

void QtTimerService::setInterval(int id, int ms) {
  QTimer& t = *entry(id).timer;
  t.setInterval(ms);
  if (t.isActive()) t.start();
}

int QtTimerService::interval(int id) const {
  const Entry* e = find(id);
  return e == nullptr ? 0 : e->timer->interval();
}

void QtTimerService::stopAll() {
  for (auto& [id, e] : entries_) e.timer->stop();
}

void QtTimerService::hold(int ms) {
  if (!holdHooks_.pump) {
    QThread::msleep(ulong(std::max(ms, 0)));
    return;
  }
  // The wait is measured, not summed from slices: a slow repaint never lengthens the hold.
  constexpr qint64 kSlice = 16;
  QElapsedTimer held;
  held.start();
  if (holdHooks_.begin) holdHooks_.begin();
  for (qint64 left = ms; left > 0; left = ms - held.elapsed()) {
    QThread::msleep(ulong(std::min(left, kSlice)));
    if (ms - held.elapsed() > 0) holdHooks_.pump();
  }
  if (holdHooks_.end) holdHooks_.end();
}

qint64 QtTimerService::nowMs() const { return clock_.elapsed(); }

}  // namespace corvane

#include "ui/perf_trace.h"

#include "app/app_core.h"
#include "core/timers.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace corvane::ui {
namespace {

constexpr int kTickMs = 10;
constexpr int kTicksPerFlush = 1000 / kTickMs;
// An event handled for longer than this, or that took this much processor time, is written
// with what handled it.
constexpr qint64 kSlowHandlerNs = 20'000'000;
constexpr qint64 kBusyHandlerCpuNs = 5'000'000;

// The thread's processor time: a handler that took long on the wall clock but little of it
// waited for a core (a loaded machine), it did not work.
qint64 threadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Nanoseconds this thread has waited, runnable, for a core (the scheduler's run-queue time);
// -1 where the system does not tell.
qint64 threadRunQueueWaitNs() {
  std::FILE* f = std::fopen("/proc/thread-self/schedstat", "r");
  if (f == nullptr) return -1;
  long long run = 0;
  long long wait = -1;
  if (std::fscanf(f, "%lld %lld", &run, &wait) != 2) wait = -1;
  std::fclose(f);
  return wait;
}

// "Timer_Atenuadores" for a timer of the timer service (named "timer <number>"), else the
// object's class and name and those of its parents: a socket's notifier says whose it is.
QByteArray describe(const QObject* o) {
  QByteArray out;
  for (int depth = 0; o != nullptr && depth < 3; ++depth, o = o->parent()) {
    const QString name = o->objectName();
    if (name.startsWith(QLatin1String("timer "))) {
      const int id = name.mid(6).toInt();
      if (id >= 0 && id < kTimerCount) return QByteArray(timerDef(TimerId(id)).name.data());
    }
    if (!out.isEmpty()) out += '<';
    out += o->metaObject()->className();
    if (!name.isEmpty()) out += '(' + name.toUtf8().replace(' ', '_') + ')';
  }
  return out.isEmpty() ? QByteArray("none") : out;
}

// Lives until the process ends (the program leaves through _Exit): every line is flushed once a
// second so that a stopped run keeps what it measured.
class PerformanceTrace final : public QObject {
 public:
  explicit PerformanceTrace(std::FILE* out) : out_(out) {
    mark("shown");
    QCoreApplication::instance()->installEventFilter(this);
    handling_.start();
    if (auto* d = QAbstractEventDispatcher::instance())
      QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, this, [this] { endHandler(); });
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    since_.start();
    timer_.start(kTickMs);
  }

  // A line stamped with the wall clock, written at once.
  void mark(const char* what) {
    std::fprintf(out_, "%s %lld\n", what, static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
    std::fflush(out_);
  }

 protected:
  // The application's filter sees each event before it is handled: the time up to the next
  // event (or to the loop's going idle) is this one's handler. A handler that runs a nested loop
  // is cut at the first event inside it.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints_;
    endHandler();
    current_ = watched;
    currentType_ = int(event->type());
    handling_.restart();
    handlingCpuNs_ = threadCpuNs();
    return QObject::eventFilter(watched, event);
  }

 private:
  void tick() {
    const qint64 elapsedUs = since_.nsecsElapsed() / 1000;
    since_.restart();
    // How much of the lateness the thread spent waiting for a core: that is the machine's load,
    // not a handler of this program.
    const qint64 waitNs = threadRunQueueWaitNs();
    const qint64 waitedUs = waitNs >= 0 && lastWaitNs_ >= 0 ? (waitNs - lastWaitNs_) / 1000 : -1;
    lastWaitNs_ = waitNs;
    std::fprintf(out_, "late_us %lld wait_us %lld\n",
                 static_cast<long long>(std::max<qint64>(0, elapsedUs - kTickMs * 1000)),
                 static_cast<long long>(waitedUs));
    if (++ticks_ % kTicksPerFlush == 0) {
      std::fprintf(out_, "paints %lld %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()),
                   static_cast<long long>(paints_));
      std::fflush(out_);
    }
  }

  void endHandler() {
    if (currentType_ < 0) return;
    const qint64 ns = handling_.nsecsElapsed();
    const qint64 cpuNs = threadCpuNs() - handlingCpuNs_;
    if (ns > kSlowHandlerNs || cpuNs > kBusyHandlerCpuNs) {
      // The receiver may be gone by now: described only while the filter's pointer is alive.
      const QByteArray who = current_.isNull() ? QByteArray("deleted") : describe(current_.data());
      std::fprintf(out_, "slow_handler %lld %.1f cpu %.1f type %d %s\n",
                   static_cast<long long>(QDateTime::currentMSecsSinceEpoch()), double(ns) / 1e6,
                   double(cpuNs) / 1e6, currentType_, who.constData());
      std::fflush(out_);
    }
    currentType_ = -1;
  }

  std::FILE* out_;
  QTimer timer_;
  QElapsedTimer handling_;
  QPointer<QObject> current_;
  int currentType_ = -1;
  qint64 handlingCpuNs_ = 0;
  qint64 lastWaitNs_ = -1;
  QElapsedTimer since_;
  qint64 ticks_ = 0;
  qint64 paints_ = 0;
};

}  // namespace

void startPerformanceTrace(AppCore& core) {
  const char* path = std::getenv("CORVANE_PERF_TRACE");
  if (path == nullptr || *path == '\0') return;
  std::FILE* out = std::fopen(path, "w");
  if (out == nullptr) return;
  // Owned by the application object: it goes when the event loop's owner goes.
  auto* trace = new PerformanceTrace(out);
  trace->setParent(QCoreApplication::instance());
  core.persistence().scenes().setRestoreEnded([trace] { trace->mark("scene_restored"); });
}

}  // namespace corvane::ui

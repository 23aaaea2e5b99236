#include "ui/perf_trace.h"

#include "app/app_core.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace corvane::ui {
namespace {

constexpr int kTickMs = 10;
constexpr int kTicksPerFlush = 1000 / kTickMs;

// Lives until the process ends (the program leaves through _Exit): every line is flushed once a
// second so that a stopped run keeps what it measured.
class PerformanceTrace final : public QObject {
 public:
  explicit PerformanceTrace(std::FILE* out) : out_(out) {
    mark("shown");
    QCoreApplication::instance()->installEventFilter(this);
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
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints_;
    return QObject::eventFilter(watched, event);
  }

 private:
  void tick() {
    const qint64 elapsedUs = since_.nsecsElapsed() / 1000;
    since_.restart();
    std::fprintf(out_, "late_us %lld\n",
                 static_cast<long long>(std::max<qint64>(0, elapsedUs - kTickMs * 1000)));
    if (++ticks_ % kTicksPerFlush == 0) {
      std::fprintf(out_, "paints %lld %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()),
                   static_cast<long long>(paints_));
      std::fflush(out_);
    }
  }

  std::FILE* out_;
  QTimer timer_;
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

#pragma once

#include <benchmark/benchmark.h>
#include <QCoreApplication>

namespace corvane::bench {

// The main of a bench whose code needs an event loop's application object (sockets, timers)
// but no window.
inline int runWithCoreApplication(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace corvane::bench

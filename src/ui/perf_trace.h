// An opt-in trace for whole-process measurements: with CORVANE_PERF_TRACE naming a file, the
// program writes when its window was shown, how late a 10 ms timer fires (the event loop's
// latency) and how many widget paints it makes each second. Without the variable nothing is
// created and nothing is watched.
#pragma once

namespace corvane::ui {

// Starts the trace when CORVANE_PERF_TRACE is set; call once the window is shown.
void startPerformanceTrace();

}  // namespace corvane::ui

// An opt-in trace for whole-process measurements: with CORVANE_PERF_TRACE naming a file, the
// program writes when its window was shown, how late a 10 ms timer fires (the event loop's
// latency), how many widget paints it makes each second and when a scene's restore ended.
// Without the variable nothing is created and nothing is watched.
#pragma once

namespace corvane {
class AppCore;
}

namespace corvane::ui {

// Starts the trace when CORVANE_PERF_TRACE is set; call once the window is shown, before the
// start-up scene loads.
void startPerformanceTrace(AppCore& core);

}  // namespace corvane::ui

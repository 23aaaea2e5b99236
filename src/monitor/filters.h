// The smoothing filters of the load impedance, the gain estimate and the front-panel dial.
#pragma once

#include "core/amp_monitor_state.h"

namespace corvane {

inline constexpr int kGainWindow = 50;
inline constexpr int kKnobWindow = 25;
inline constexpr int kKnobWarmUp = 6;  // dial samples stored before the dial moves

// One valid impedance sample; `filtered` is the channel's shown value (0 while empty).
void impedanceSample(ImpedanceFilter& f, float& filtered, float z);
// One usable gain ratio; while the count is negative the sample is only counted.
void gainSample(MeanFilter<kGainWindow>& f, float& filtered, float ratio);
// Empties the gain filter and discards the next 50 samples.
void restartGain(MeanFilter<kGainWindow>& f, float& filtered);
// One post-to-reference ratio of the dial.
void knobSample(MeanFilter<kKnobWindow>& f, float& filtered, float ratio);

}  // namespace corvane

// Load impedance supervision: the threshold panel of each amplifier, hand-set and learned
// thresholds, and the once-a-second judgement with the channel, zone and master alarms.
#pragma once

#include "control/control_context.h"

#include <array>

namespace corvane {

class Control;

enum class Threshold { Max, Min };

// The impedance-threshold dialog of one amplifier ("Config &Thresholds"): the same four
// thresholds as its panel, whole ohms from 1 to 20, column B hidden for a bridged amplifier.
struct ThresholdsDialog {
  static inline const QString kTitle = QStringLiteral("Impedance Thresholds");
  static inline const QString kMax = QStringLiteral("Max");
  static inline const QString kMin = QStringLiteral("Min");
  static inline const QString kChannelA = QStringLiteral("A");
  static inline const QString kChannelB = QStringLiteral("B");
  static constexpr int kLowest = 1;
  static constexpr int kHighest = 20;
};

class LoadSupervision {
 public:
  LoadSupervision(ControlContext& ctx, Control& all) : ctx_(ctx), all_(all) {}

  // The block's adjust and hide buttons.
  void showThresholdPanel(int p);
  void hideThresholdPanel(int p);
  // An arrow pair (channel 1 = A, 2 = B) set to `arrowValue`; the upper threshold stays above
  // the lower one.
  void setThreshold(int p, int channel, Threshold which, int arrowValue);
  // Both thresholds of a channel at once, in the order that lets both be reached.
  void setThresholdPair(int p, int channel, int max, int min);
  // The channel's "Auto" button.
  void toggleAutoThreshold(int p, int channel);
  // One tick of the amplifier's learning timer.
  void learnThresholds(int p);
  // Tick of Timer_Umbrales_Z.
  void judgeLoads();
  // Tick of Timer_Umb_Z: runs the learning ticks that are due.
  void onLearningTick();

 private:
  struct Learner {
    bool exists = false;  // created when the panel is shown
    bool running = false;
    int period = 1000;
    qint64 due = 0;
  };
  void startLearner(int p, int firstDelayMs);
  void stopLearner(int p);
  void reschedule();
  void showColumn(int p, int channel);
  // Keeps the upper threshold above the lower one, both within the hand-set range; `kept` is the
  // one the operator (or the learning) just set.
  static void orderThresholds(ChannelControl& ch, Threshold kept);
  void judgeChannel(int p, int channel);
  void writeLoadEvent(int p, int channel, const QString& text);
  // The whole number in a channel's Z box; false when it is empty.
  bool zBoxValue(int p, int channel, int& z) const;

  ControlContext& ctx_;
  Control& all_;
  std::array<Learner, kMaxAmps + 1> learners_{};
};

}  // namespace corvane

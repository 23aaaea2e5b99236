// Load impedance thresholds, their learning and the load alarms.
#include "control/load_supervision.h"

#include "control/control.h"
#include "monitor/botones.h"
#include "monitor/meter_tables.h"

#include <cmath>

namespace corvane {
namespace {

// Interval between learning ticks once the first one has run.
constexpr int kLearnPeriodMs = 350;
// Delay before the first learning tick when channel A starts learning.
constexpr int kFirstLearnMs = 10;
// Hand-set range of both thresholds, the same 1..20 the dialog offers.
constexpr int kThresholdTop = 20;
constexpr int kThresholdBottom = 1;
// More silent ticks than this grey out the text of a correct load reading.
constexpr int kSilentTicksForGrey = 4;

// Truncates toward zero, so 7.9 shows as 7; the learning start values 0 and 100 show as they are.
QString whole(float v) { return QString::number(int(std::trunc(v))); }

}  // namespace

// The texts show the stored thresholds unclamped, but the arrows are held in 1..20. A learning
// channel still at 0 and 100 therefore shows those numbers with its arrows at the ends.
void LoadSupervision::showColumn(int p, int channel) {
  const ChannelControl& ch = ctx_.ctl(p).channel(channel);
  ctx_.looks.updateAmp(p, [&](AmpBlockLook& b) {
    ThresholdColumnLook& c = b.thresholds.column(channel);
    c.maxText = whole(ch.thresholdMax);
    c.minText = whole(ch.thresholdMin);
    c.maxArrow = std::clamp(int(std::trunc(ch.thresholdMax)), kThresholdBottom, kThresholdTop);
    c.minArrow = std::clamp(int(std::trunc(ch.thresholdMin)), kThresholdBottom, kThresholdTop);
  });
}

void LoadSupervision::showThresholdPanel(int p) {
  if (!ctx_.operate()) return;
  // Position 0 is refused here along with any invalid position; the message is the only feedback.
  if (p <= 0 || !AmpRegistry::validPosition(p)) {
    ctx_.prompts.showMessage(QStringLiteral(" You must select one amplifier"));
    return;
  }
  ctx_.reg.selectedAmp = p;
  if (ctx_.hooks.selectAmplifier) ctx_.hooks.selectAmplifier(p);
  Learner& l = learners_.at(std::size_t(p));
  // The learner is created once, idle with a 1000 ms period; showing the panel again leaves a
  // running learner as it is.
  if (!l.exists) l = Learner{true, false, 1000, 0};
  const ControlState& c = ctx_.ctl(p);
  ctx_.looks.updateAmp(p, [&c](AmpBlockLook& b) {
    b.thresholds.visible = true;
    b.thresholds.adjustButtonVisible = false;
    b.thresholds.hideButtonVisible = true;
    // Column B is hidden for a bridged amplifier, and a learning channel's arrows stay disabled.
    b.thresholds.columnBVisible = !c.bridged;
    b.thresholds.a.arrowsEnabled = !c.a.autoThreshold;
    b.thresholds.b.arrowsEnabled = !c.b.autoThreshold;
  });
  showColumn(p, 1);
  showColumn(p, 2);
}

void LoadSupervision::hideThresholdPanel(int p) {
  if (!ctx_.operate() || !AmpRegistry::validPosition(p)) return;
  ctx_.looks.updateAmp(p, [](AmpBlockLook& b) {
    b.thresholds.adjustButtonVisible = true;
    b.thresholds.hideButtonVisible = false;
    b.thresholds.visible = false;
    for (ThresholdColumnLook* c : {&b.thresholds.a, &b.thresholds.b}) {
      botones::autoThreshold(c->autoButton, false);
      c->arrowsEnabled = true;
    }
  });
  // Resetting the learner stops this amplifier's learning; the reschedule at the end removes it
  // from the shared timer.
  learners_.at(std::size_t(p)) = Learner{};
  for (int channel = 1; channel <= 2; ++channel) {
    ChannelControl& ch = ctx_.ctl(p).channel(channel);
    // Only a learning channel can hold unordered values; ordering keeps the learned upper
    // threshold where room allows.
    if (ch.autoThreshold) orderThresholds(ch, Threshold::Max);
    ch.autoThreshold = false;
    showColumn(p, channel);
  }
  reschedule();
}

void LoadSupervision::orderThresholds(ChannelControl& ch, Threshold kept) {
  // A value outside the hand-set range (the learning's start values, a hostile scene) counts as
  // not set: the default takes its place.
  auto inRange = [](float v) { return v >= kThresholdBottom && v <= kThresholdTop; };
  // The learning start values, max 0 and min 100, become 20 and 1.
  if (!inRange(ch.thresholdMax)) ch.thresholdMax = kThresholdTop;
  if (!inRange(ch.thresholdMin)) ch.thresholdMin = kThresholdBottom;
  if (ch.thresholdMax > ch.thresholdMin) return;
  // The threshold just set stays where the room allows; the other one makes way.
  if (kept == Threshold::Max) {
    // If the kept upper threshold is 5 over a lower of 5, the lower drops to 4. An upper of 1 is
    // first raised to 2 so the lower can be 1.
    ch.thresholdMax = std::max(ch.thresholdMax, float(kThresholdBottom + 1));
    ch.thresholdMin = ch.thresholdMax - 1;
  } else {
    // A kept lower threshold of 20 drops to 19 so the upper can be 20.
    ch.thresholdMin = std::min(ch.thresholdMin, float(kThresholdTop - 1));
    ch.thresholdMax = ch.thresholdMin + 1;
  }
}

void LoadSupervision::setThreshold(int p, int channel, Threshold which, int arrowValue) {
  if (!ctx_.operate() || !AmpRegistry::validPosition(p) || (channel != 1 && channel != 2)) return;
  ChannelControl& ch = ctx_.ctl(p).channel(channel);
  if (ch.autoThreshold) return;  // the arrows are disabled while the channel learns
  // The arrow value is clamped into 1..20 before it is compared.
  const float v = float(std::clamp(arrowValue, kThresholdBottom, kThresholdTop));
  if (which == Threshold::Max) {
    // An upper value not above the lower takes lower + 1, so lower 8 with arrow 6 gives 9. A lower
    // of 20 would give 21, which orderThresholds then turns into 20 over 19.
    ch.thresholdMax = v > ch.thresholdMin ? v : ch.thresholdMin + 1;
  } else {
    // Mirror case: a lower value not below the upper takes upper - 1.
    ch.thresholdMin = v < ch.thresholdMax ? v : ch.thresholdMax - 1;
  }
  orderThresholds(ch, which);
  showColumn(p, channel);
}

void LoadSupervision::setThresholdPair(int p, int channel, int max, int min) {
  if (!AmpRegistry::validPosition(p) || (channel != 1 && channel != 2)) return;
  // Raising the upper one first lets the lower one follow above the old upper one, and the
  // other way round when lowering.
  if (float(max) > ctx_.ctl(p).channel(channel).thresholdMax) {
    setThreshold(p, channel, Threshold::Max, max);
    setThreshold(p, channel, Threshold::Min, min);
  } else {
    setThreshold(p, channel, Threshold::Min, min);
    setThreshold(p, channel, Threshold::Max, max);
  }
}

void LoadSupervision::toggleAutoThreshold(int p, int channel) {
  if (!ctx_.operate() || !AmpRegistry::validPosition(p) || (channel != 1 && channel != 2)) return;
  ControlState& c = ctx_.ctl(p);
  ChannelControl& ch = c.channel(channel);
  Learner& l = learners_.at(std::size_t(p));
  if (!l.exists) l = Learner{true, false, 1000, 0};
  if (!ch.autoThreshold) {
    ch.autoThreshold = true;
    // From these start values the first reading can only raise the upper threshold and lower the
    // lower one.
    ch.thresholdMax = 0;
    ch.thresholdMin = 100;
    ctx_.looks.updateAmp(p, [channel](AmpBlockLook& b) {
      ThresholdColumnLook& col = b.thresholds.column(channel);
      botones::autoThreshold(col.autoButton, true);
      col.arrowsEnabled = false;
    });
    // Channel A always restarts the learner with a 10 ms first delay. Channel B joins a running
    // learner, or starts one at the learner's current period: 1000 before any tick, 350 after.
    if (channel == 1) {
      l.period = kFirstLearnMs;
      startLearner(p, kFirstLearnMs);
    } else if (!l.running) {
      startLearner(p, l.period);
    }
  } else {
    ch.autoThreshold = false;
    // Learned values stay; what was never learned (or came out crossed) is put in order.
    orderThresholds(ch, Threshold::Max);
    showColumn(p, channel);
    ctx_.looks.updateAmp(p, [channel](AmpBlockLook& b) {
      ThresholdColumnLook& col = b.thresholds.column(channel);
      botones::autoThreshold(col.autoButton, false);
      col.arrowsEnabled = true;
    });
    // The shared learner stops only when neither channel is learning.
    if (!c.channel(channel == 1 ? 2 : 1).autoThreshold) stopLearner(p);
  }
}

void LoadSupervision::startLearner(int p, int firstDelayMs) {
  Learner& l = learners_.at(std::size_t(p));
  l.running = true;
  // due is an absolute time on the timers' clock.
  l.due = ctx_.timers.nowMs() + firstDelayMs;
  reschedule();
}

void LoadSupervision::stopLearner(int p) {
  learners_.at(std::size_t(p)).running = false;
  reschedule();
}

// One timer serves every amplifier. It is set to fire at the earliest due time, at least 1 ms
// ahead, and stopped when no learner runs.
void LoadSupervision::reschedule() {
  qint64 next = -1;
  for (const Learner& l : learners_) {
    if (l.running && (next < 0 || l.due < next)) next = l.due;
  }
  if (next < 0) {
    ctx_.timers.stop(TimerId::Timer_Umb_Z);
    return;
  }
  ctx_.timers.setInterval(TimerId::Timer_Umb_Z, int(std::max<qint64>(1, next - ctx_.timers.nowMs())));
  ctx_.timers.start(TimerId::Timer_Umb_Z);
}

void LoadSupervision::onLearningTick() {
  const qint64 now = ctx_.timers.nowMs();
  for (int p = 1; p <= kMaxAmps; ++p) {
    const Learner& l = learners_.at(std::size_t(p));
    // learnThresholds moves this learner's due time 350 ms on, so the reschedule below finds the
    // next one.
    if (l.running && l.due <= now) learnThresholds(p);
  }
  reschedule();
}

bool LoadSupervision::zBoxValue(int p, int channel, int& z) const {
  // Reads the number shown in the Z box, not a stored reading; text that is not a whole number
  // counts as no value.
  const QString text = ctx_.looks.amp(p).channel(channel).load.text.trimmed();
  if (text.isEmpty()) return false;
  bool ok = false;
  z = text.toInt(&ok);
  return ok;
}

void LoadSupervision::learnThresholds(int p) {
  if (!AmpRegistry::validPosition(p)) return;
  Learner& l = learners_.at(std::size_t(p));
  // After the first tick the period becomes 350 ms, which a later start of channel B reuses.
  l.period = kLearnPeriodMs;
  l.due = ctx_.timers.nowMs() + kLearnPeriodMs;
  for (int channel = 1; channel <= 2; ++channel) {
    ChannelControl& ch = ctx_.ctl(p).channel(channel);
    int z = 0;
    if (!ch.autoThreshold || !zBoxValue(p, channel, z)) continue;
    // With z = 8, u comes from 9.4, so 9, and the lower from 6.0, so 6; from start values 0 and
    // 100 the thresholds become 9 over 6.
    const double u = roundHalfDown(1.3 * z - 1, 0);
    // The upper threshold only rises, and never to a u above 20.
    if (z > ch.thresholdMax && u <= kThresholdTop) ch.thresholdMax = float(u);
    const double low = roundHalfDown(0.75 * z, 0);
    // The lower threshold only falls, and only to a value within 1..20.
    if (z < ch.thresholdMin && low >= kThresholdBottom && low <= kThresholdTop) ch.thresholdMin = float(low);
    // An upper threshold the reading could not raise (still the start value, or u above 20)
    // must not end at or below the lower one: it takes u within the room above the lower.
    if (ch.thresholdMin <= kThresholdTop && ch.thresholdMax <= ch.thresholdMin) {
      // Example: z = 20 gives u = 25, above 20, so the upper stays 0 while the lower becomes 15.
      // This step then keeps the lower at 15 and clamps 25 into 16..20, giving an upper of 20. A
      // lower still at its start value of 100 skips the step.
      ch.thresholdMin = std::min(ch.thresholdMin, float(kThresholdTop - 1));
      ch.thresholdMax = std::clamp(float(u), ch.thresholdMin + 1, float(kThresholdTop));
    }
    showColumn(p, channel);
  }
}

void LoadSupervision::writeLoadEvent(int p, int channel, const QString& text) {
  // The history receives every judgement; only the report is filtered below.
  if (ctx_.history) {
    ctx_.history->loadJudged(p, channel,
                             text == report_text::HighZLoad  ? LoadState::High
                             : text == report_text::LowZLoad ? LoadState::Low
                                                             : LoadState::Correct);
  }
  if (!ctx_.report.options.umbralesZ) return;
  ChannelControl& ch = ctx_.ctl(p).channel(channel);
  // Each state has a latch, so a state is reported once. It is reported again only after a
  // different state, because reporting clears the other two latches.
  bool* latch = text == report_text::HighZLoad  ? &ch.latchHighZ
                : text == report_text::LowZLoad ? &ch.latchLowZ
                                                : &ch.latchCorrectLoad;
  if (*latch) return;
  ctx_.report.reportEvent(p, channel, text);
  ch.latchHighZ = false;
  ch.latchLowZ = false;
  ch.latchCorrectLoad = false;
  *latch = true;
}

void LoadSupervision::judgeChannel(int p, int channel) {
  int z = 0;
  if (!zBoxValue(p, channel, z)) return;
  ChannelControl& ch = ctx_.ctl(p).channel(channel);
  // Only a red Z box raises the zone's alarm; the channel alarm is set either way.
  const bool red = ctx_.looks.amp(p).channel(channel).load.background == colour::Red;
  const int zoneNumber = ctx_.ctl(p).zone;
  auto flagZone = [&] {
    if (red && zoneNumber >= 1 && zoneNumber <= kMaxZones) ctx_.reg.zone(zoneNumber).zoneLoadAlarm = true;
  };
  // Above the upper threshold is high, from the lower up to the upper inclusive is correct, and
  // below the lower is low. With 9 over 6, z = 10 is high, 6 is correct and 5 is low.
  if (float(z) > ch.thresholdMax) {
    ch.loadAlarm = true;
    flagZone();
    writeLoadEvent(p, channel, report_text::HighZLoad);
  } else if (float(z) >= ch.thresholdMin) {
    ch.loadAlarm = false;
    ctx_.looks.updateAmp(p, [channel](AmpBlockLook& b) { b.channel(channel).load.colour = colour::Black; });
    writeLoadEvent(p, channel, report_text::CorrectLoad);
    // A correct reading from an amplifier silent for more than four ticks is greyed instead of
    // black.
    if (ctx_.reg.amp(p).silentTicks > kSilentTicksForGrey) {
      ctx_.looks.updateAmp(
          p, [channel](AmpBlockLook& b) { b.channel(channel).load.colour = botones::shade::ReadoutGrey; });
    } else {
      ctx_.looks.updateAmp(p, [channel](AmpBlockLook& b) {
        TextLook& box = b.channel(channel).load;
        // A lime background is kept; any other background turns grey.
        if (box.background != colour::Lime) box.background = botones::shade::ReadoutGrey;
        box.colour = colour::Black;
      });
    }
  } else {
    ch.loadAlarm = true;
    flagZone();
    writeLoadEvent(p, channel, report_text::LowZLoad);
  }
}

void LoadSupervision::judgeLoads() {
  AmpRegistry& r = ctx_.reg;
  // Zone alarms are cleared first and rebuilt by judgeChannel. A zone therefore stays lit only
  // while one of its channels is red and out of range on this tick.
  for (int i = 0; i < std::min(r.activeZoneCount, kMaxZones); ++i)
    r.zone(r.activeZones.at(std::size_t(i))).zoneLoadAlarm = false;
  // displayOrder is read from index 1; entries that are not valid positions are skipped.
  for (int k = 1; k <= std::min(r.displayCount, kMaxAmps); ++k) {
    const int p = r.displayOrder.at(std::size_t(k));
    if (!AmpRegistry::validPosition(p)) continue;
    const ControlState& c = ctx_.ctl(p);
    // Only an active amplifier past its power-on settling is judged. A connected one that is not
    // gets grey boxes with black text; an unconnected one gets grey text.
    if (c.ampActive && !c.powerOnSettling) {
      judgeChannel(p, 1);
      judgeChannel(p, 2);
    } else if (ctx_.mon(p).connected) {
      ctx_.looks.updateAmp(p, [](AmpBlockLook& b) {
        for (TextLook* box : {&b.a.load, &b.b.load}) {
          box->background = botones::shade::ReadoutGrey;
          box->colour = colour::Black;
        }
      });
    } else {
      ctx_.looks.updateAmp(p, [](AmpBlockLook& b) {
        b.a.load.colour = botones::shade::ReadoutGrey;
        b.b.load.colour = botones::shade::ReadoutGrey;
      });
    }
  }
  bool anyZ = false;
  for (int i = 0; i < std::min(r.activeZoneCount, kMaxZones); ++i) {
    const int zoneNumber = r.activeZones.at(std::size_t(i));
    const bool lit = r.zone(zoneNumber).zoneLoadAlarm;
    ctx_.looks.updateZone(zoneNumber, [lit](ZoneStripLook& l) {
      l.loadAlarm.on = lit;
      l.loadAlarm.colour = colour::Red;
    });
    anyZ = anyZ || lit;
  }
  // The master alarm is lit while any active zone's alarm is lit.
  ctx_.looks.updateMaster([anyZ](MasterStripLook& m) {
    m.loadAlarm.on = anyZ;
    m.loadAlarm.colour = colour::Red;
  });
}

}  // namespace corvane

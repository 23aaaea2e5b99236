// Load impedance thresholds, their learning and the load alarms.
#include "control/load_supervision.h"

#include "control/control.h"
#include "control/control_looks.h"
#include "monitor/meter_tables.h"

#include <cmath>

namespace corvane {
namespace {

constexpr int kLearnPeriodMs = 350;
constexpr int kFirstLearnMs = 10;
constexpr int kThresholdTop = 20;
constexpr int kThresholdBottom = 1;
constexpr int kSilentTicksForGrey = 4;

ChannelLook& channelLook(AmpBlockLook& b, int channel) { return channel == 2 ? b.b : b.a; }
const ChannelLook& channelLook(const AmpBlockLook& b, int channel) { return channel == 2 ? b.b : b.a; }
ThresholdColumnLook& column(AmpBlockLook& b, int channel) {
  return channel == 2 ? b.thresholds.b : b.thresholds.a;
}
QString whole(float v) { return QString::number(int(std::trunc(v))); }

}  // namespace

void LoadSupervision::showColumn(int p, int channel) {
  const ChannelControl& ch = ctx_.ctl(p).channel(channel);
  ctx_.looks.updateAmp(p, [&](AmpBlockLook& b) {
    ThresholdColumnLook& c = column(b, channel);
    c.maxText = whole(ch.thresholdMax);
    c.minText = whole(ch.thresholdMin);
    c.maxArrow = std::clamp(int(std::trunc(ch.thresholdMax)), kThresholdBottom, kThresholdTop);
    c.minArrow = std::clamp(int(std::trunc(ch.thresholdMin)), kThresholdBottom, kThresholdTop);
  });
}

void LoadSupervision::showThresholdPanel(int p) {
  if (p <= 0 || !AmpRegistry::validPosition(p)) {
    ctx_.prompts.showMessage(QStringLiteral(" You must select one amplifier"));
    return;
  }
  ctx_.reg.selectedAmp = p;
  if (ctx_.hooks.selectAmplifier) ctx_.hooks.selectAmplifier(p);
  Learner& l = learners_.at(std::size_t(p));
  if (!l.exists) l = Learner{true, false, 1000, 0};
  const bool bridged = ctx_.ctl(p).bridged;
  ctx_.looks.updateAmp(p, [bridged](AmpBlockLook& b) {
    b.thresholds.visible = true;
    b.thresholds.adjustButtonVisible = false;
    b.thresholds.hideButtonVisible = true;
    b.thresholds.columnBVisible = !bridged;
    b.thresholds.a.arrowsEnabled = true;
    b.thresholds.b.arrowsEnabled = true;
  });
  showColumn(p, 1);
  showColumn(p, 2);
}

void LoadSupervision::hideThresholdPanel(int p) {
  if (!AmpRegistry::validPosition(p)) return;
  ctx_.looks.updateAmp(p, [](AmpBlockLook& b) {
    b.thresholds.adjustButtonVisible = true;
    b.thresholds.hideButtonVisible = false;
    b.thresholds.visible = false;
    for (ThresholdColumnLook* c : {&b.thresholds.a, &b.thresholds.b}) {
      c->autoButton.down = false;
      c->autoButton.colour = control_look::AutoGrey;
      c->autoButton.fontColour = colour::Black;
      c->arrowsEnabled = true;
    }
  });
  learners_.at(std::size_t(p)) = Learner{};
  ctx_.ctl(p).a.autoThreshold = false;
  ctx_.ctl(p).b.autoThreshold = false;
  reschedule();
}

void LoadSupervision::setThreshold(int p, int channel, Threshold which, int arrowValue) {
  if (!AmpRegistry::validPosition(p) || (channel != 1 && channel != 2)) return;
  ChannelControl& ch = ctx_.ctl(p).channel(channel);
  float v = float(std::clamp(arrowValue, kThresholdBottom, kThresholdTop));
  if (which == Threshold::Max) {
    if (!(v > ch.thresholdMin)) v = ch.thresholdMin + 1;
    ch.thresholdMax = std::clamp(v, float(kThresholdBottom), float(kThresholdTop));
  } else {
    if (!(v < ch.thresholdMax)) v = ch.thresholdMax - 1;
    ch.thresholdMin = std::clamp(v, float(kThresholdBottom), float(kThresholdTop));
  }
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
  if (!AmpRegistry::validPosition(p) || (channel != 1 && channel != 2)) return;
  ControlState& c = ctx_.ctl(p);
  ChannelControl& ch = c.channel(channel);
  Learner& l = learners_.at(std::size_t(p));
  if (!l.exists) l = Learner{true, false, 1000, 0};
  if (!ch.autoThreshold) {
    ch.autoThreshold = true;
    ch.thresholdMax = 0;
    ch.thresholdMin = 100;
    ctx_.looks.updateAmp(p, [channel](AmpBlockLook& b) {
      ThresholdColumnLook& col = column(b, channel);
      col.autoButton.down = true;
      col.autoButton.colour = colour::Red;
      col.autoButton.fontColour = colour::White;
      col.arrowsEnabled = false;
    });
    if (channel == 1) {
      l.period = kFirstLearnMs;
      startLearner(p, kFirstLearnMs);
    } else if (!l.running) {
      startLearner(p, l.period);
    }
  } else {
    ch.autoThreshold = false;
    ctx_.looks.updateAmp(p, [channel](AmpBlockLook& b) {
      ThresholdColumnLook& col = column(b, channel);
      col.autoButton.down = false;
      col.autoButton.colour = control_look::AutoGrey;
      col.autoButton.fontColour = colour::Black;
      col.arrowsEnabled = true;
    });
    if (!c.channel(channel == 1 ? 2 : 1).autoThreshold) stopLearner(p);
  }
}

void LoadSupervision::startLearner(int p, int firstDelayMs) {
  Learner& l = learners_.at(std::size_t(p));
  l.running = true;
  l.due = ctx_.timers.nowMs() + firstDelayMs;
  reschedule();
}

void LoadSupervision::stopLearner(int p) {
  learners_.at(std::size_t(p)).running = false;
  reschedule();
}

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
    if (l.running && l.due <= now) learnThresholds(p);
  }
  reschedule();
}

bool LoadSupervision::zBoxValue(int p, int channel, int& z) const {
  const QString text = channelLook(ctx_.looks.amp(p), channel).load.text.trimmed();
  if (text.isEmpty()) return false;
  bool ok = false;
  z = text.toInt(&ok);
  return ok;
}

void LoadSupervision::learnThresholds(int p) {
  if (!AmpRegistry::validPosition(p)) return;
  Learner& l = learners_.at(std::size_t(p));
  l.period = kLearnPeriodMs;
  l.due = ctx_.timers.nowMs() + kLearnPeriodMs;
  for (int channel = 1; channel <= 2; ++channel) {
    ChannelControl& ch = ctx_.ctl(p).channel(channel);
    int z = 0;
    if (!ch.autoThreshold || !zBoxValue(p, channel, z)) continue;
    const double u = roundHalfDown(1.3 * z - 1, 0);
    if (z > ch.thresholdMax && u <= kThresholdTop) ch.thresholdMax = float(u);
    const double low = roundHalfDown(0.75 * z, 0);
    if (z < ch.thresholdMin && low >= kThresholdBottom && low <= kThresholdTop) ch.thresholdMin = float(low);
    showColumn(p, channel);
  }
}

void LoadSupervision::writeLoadEvent(int p, int channel, const QString& text) {
  if (!ctx_.report.options.umbralesZ) return;
  ChannelControl& ch = ctx_.ctl(p).channel(channel);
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
  const bool red = channelLook(ctx_.looks.amp(p), channel).load.background == colour::Red;
  const int zoneNumber = ctx_.ctl(p).zone;
  auto flagZone = [&] {
    if (red && zoneNumber >= 1 && zoneNumber <= kMaxZones) ctx_.reg.zone(zoneNumber).zoneLoadAlarm = true;
  };
  if (float(z) > ch.thresholdMax) {
    ch.loadAlarm = true;
    flagZone();
    writeLoadEvent(p, channel, report_text::HighZLoad);
  } else if (float(z) >= ch.thresholdMin) {
    ch.loadAlarm = false;
    ctx_.looks.updateAmp(p,
                         [channel](AmpBlockLook& b) { channelLook(b, channel).load.colour = colour::Black; });
    writeLoadEvent(p, channel, report_text::CorrectLoad);
    if (ctx_.reg.amp(p).silentTicks > kSilentTicksForGrey) {
      ctx_.looks.updateAmp(
          p, [channel](AmpBlockLook& b) { channelLook(b, channel).load.colour = control_look::ReadoutGrey; });
    } else {
      ctx_.looks.updateAmp(p, [channel](AmpBlockLook& b) {
        TextLook& box = channelLook(b, channel).load;
        if (box.background != colour::Lime) box.background = control_look::ReadoutGrey;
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
  for (int i = 0; i < std::min(r.activeZoneCount, kMaxZones); ++i)
    r.zone(r.activeZones.at(std::size_t(i))).zoneLoadAlarm = false;
  for (int k = 1; k <= std::min(r.displayCount, kMaxAmps); ++k) {
    const int p = r.displayOrder.at(std::size_t(k));
    if (!AmpRegistry::validPosition(p)) continue;
    const ControlState& c = ctx_.ctl(p);
    if (c.ampActive && !c.powerOnSettling) {
      judgeChannel(p, 1);
      judgeChannel(p, 2);
    } else if (ctx_.mon(p).connected) {
      ctx_.looks.updateAmp(p, [](AmpBlockLook& b) {
        for (TextLook* box : {&b.a.load, &b.b.load}) {
          box->background = control_look::ReadoutGrey;
          box->colour = colour::Black;
        }
      });
    } else {
      ctx_.looks.updateAmp(p, [](AmpBlockLook& b) {
        b.a.load.colour = control_look::ReadoutGrey;
        b.b.load.colour = control_look::ReadoutGrey;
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
  ctx_.looks.updateMaster([anyZ](MasterStripLook& m) {
    m.loadAlarm.on = anyZ;
    m.loadAlarm.colour = colour::Red;
  });
}

}  // namespace corvane

// Telemetry requests and the decoding of telemetry and status replies.
#include "monitor/monitor.h"

#include "monitor/meter_tables.h"

#include <algorithm>

namespace corvane {

using namespace frames;

namespace {

// Each request goes out five times through sendCommandRepeated.
constexpr int kRequestRepeats = 5;
// Consecutive replies, with or without the stand-by bit, needed before the stand-by state and its
// light change.
constexpr int kStandByRun = 8;
// Consecutive replies with a channel's fault bit needed before its fault flag is set.
constexpr int kFaultRun = 8;
// A clip run longer than this, that is 51 consecutive clipping replies, also sets the fault flag.
constexpr int kClipRunLimit = 50;

// Payload bytes of each telemetry reply (frame length minus start, code and end).
int payloadLength(MessageKind kind) {
  // decodeTelemetry drops a reply shorter than this. The value -1 rejects any kind not listed
  // here.
  switch (kind) {
    case kKindStatusNotice:
      return 3;
    case kKindTelemetry5A:
    case kKindTelemetry6A:
      return 17;
    case kKindStatusReport:
      return 9;
    case kKindTelemetry8A:
      return 15;
    case kKindTelemetry9A:
      return 7;
    default:
      return -1;
  }
}

// Offset of the five-byte status block in the longer replies.
int statusBlockAt(MessageKind kind) {
  // Only kinds 5A, 6A, StatusReport and 8A reach decodeFullReply, and each of them has an offset
  // here that fits its payload. For example, 5A uses bytes 12 to 16 of its 17.
  switch (kind) {
    case kKindTelemetry5A:
    case kKindTelemetry6A:
      return 12;
    case kKindStatusReport:
      return 4;
    case kKindTelemetry8A:
      return 10;
    default:
      return -1;
  }
}

}  // namespace

// Maps a meter mode to a request selector. Modes 3 and 6, and any mode not listed, share selector
// 3.
int telemetryRequestFor(int meterMode) {
  switch (meterMode) {
    case 1:
      return 1;
    case 2:
      return 2;
    case 4:
      return 6;
    case 5:
      return 5;
    case 7:
      return 4;
    case 8:
      return 7;
    default:
      return 3;
  }
}

// Selectors 1, 2, 4 and 5 ask for the 8A reply and 6 asks for 6A; 3, 7 and any other selector ask
// for 5A. For example, meter mode 7 gives selector 4, which gives RequestTelemetry8A.
Command fullRequestCommand(int telemetryRequest) {
  switch (telemetryRequest) {
    case 1:
    case 2:
    case 4:
    case 5:
      return Command::RequestTelemetry8A;
    case 6:
      return Command::RequestTelemetry6A;
    default:
      return Command::RequestTelemetry5A;
  }
}

// Timer_Vumetros stops itself before reapplying the meter mode, so it acts once for each start.
Monitor::Monitor(AmpRegistry& reg, Link& link, TimerService& timers, EventReport& report, LookBoard& looks)
    : reg_(reg), link_(link), timers_(timers), report_(report), looks_(looks) {
  timers_.setHandler(TimerId::Timer2, [this] { superviseTick(); });
  timers_.setHandler(TimerId::TimerMax_Vum, [this] { refreshMeterScales(); });
  timers_.setHandler(TimerId::Timer_Vumetros, [this] {
    timers_.stop(TimerId::Timer_Vumetros);
    reapplyMeterMode();
  });
}

int Monitor::ampLimit() const { return std::clamp(reg_.ampCount, 0, kMaxAmps); }

void Monitor::sendTelemetryRequest(int p) {
  if (!AmpRegistry::validPosition(p)) return;
  // View 1 always polls with RequestStatus, even for an amplifier in full telemetry.
  const bool full = reg_.amp(p).monitor.fullTelemetry && reg_.viewSelector != 1;
  const Command c = full ? fullRequestCommand(settings.telemetryRequest) : Command::RequestStatus;
  const char constant[1] = {char(kTelemetryConstant)};
  link_.sendCommandRepeated(p, c, QByteArrayView(constant, 1), kRequestRepeats);
}

// The first full request goes out at once instead of waiting for the next supervision tick.
void Monitor::enterFullTelemetry(int p) {
  if (!AmpRegistry::validPosition(p)) return;
  reg_.amp(p).monitor.fullTelemetry = true;
  sendTelemetryRequest(p);
}

void Monitor::decodeTelemetry(int p, MessageKind kind, QByteArrayView d) {
  const int length = payloadLength(kind);
  // A bad position, an unknown kind or a short payload returns before anything is staged, so such
  // a reply changes nothing.
  if (!AmpRegistry::validPosition(p) || length < 0 || d.size() < length) return;

  // The reply's changes are gathered on a copy of the block's look and applied at once, so a
  // light that goes off and on again within one reply causes no redraw.
  AmpBlockLook staged = looks_.amp(p);
  // The enclosing stage is saved and restored, so that a decoding nested inside another one keeps
  // each stage apart.
  AmpBlockLook* const outerStage = stage_;
  const int outerPos = stagePos_;
  stage_ = &staged;
  stagePos_ = p;
  const ControlState& c = reg_.amp(p).control;
  auto byte = [&](int i) { return quint8(d[i]); };
  switch (kind) {
    case kKindStatusNotice:
      // Only the alarm byte is read, and only while the amplifier is active and not settling after
      // power-on.
      if (c.ampActive && !c.powerOnSettling) decodeAlarmBits(p, byte(0));
      break;
    case kKindTelemetry9A:
      // In 9A, byte 4 is status, byte 5 the extended status and byte 6 the power report. Bytes 2
      // and 3 are output voltage and current of channel A, and bytes 0 and 1 those of channel B.
      decodeShortStatus(p, byte(4), byte(5), byte(6));
      if (c.ampActive && !c.powerOnSettling) {
        decodeAlarmBits(p, byte(4));
        updateProtection(p);
        updateLoadImpedance(p, byte(2), byte(3), byte(0), byte(1), byte(5));
      }
      break;
    default:
      decodeFullReply(p, kind, d);
      break;
  }
  // The stage is restored before the single updateAmp, which then applies the staged look to the
  // real block.
  stage_ = outerStage;
  stagePos_ = outerPos;
  looks_.updateAmp(p, [&staged](AmpBlockLook& l) { l = std::move(staged); });
}

// The status block is decoded even while the amplifier is inactive. Because applyPowerState may
// change ampActive, the reference c is read only after it.
void Monitor::decodeFullReply(int p, MessageKind kind, QByteArrayView d) {
  const int s = statusBlockAt(kind);
  auto byte = [&](int i) { return quint8(d[i]); };
  decodeStatusBlock(p, byte(s), byte(s + 1), byte(s + 2), byte(s + 3), byte(s + 4));
  const ControlState& c = reg_.amp(p).control;
  if (!c.ampActive || c.powerOnSettling) return;
  decodeAlarmBits(p, byte(s));
  updateProtection(p);
  decodeMeasurements(p, kind, d);
}

void Monitor::decodeMeasurements(int p, MessageKind kind, QByteArrayView d) {
  auto b = [&](int i) { return int(quint8(d[i])); };
  MonitorState& m = reg_.amp(p).monitor;
  const auto mode = MeterMode(settings.meterMode);
  // The byte after the status byte holds the extended status, which updateLoadImpedance needs.
  const quint8 ext = quint8(d[statusBlockAt(kind) + 1]);
  switch (kind) {
    case kKindTelemetry5A: {
      // 5A byte layout: channel A has input 3, output voltage 7, current 8, reference 10 and post
      // 11; channel B has input 9, output voltage 1, current 2, reference 4 and post 5.
      if ((mode == MeterMode::Vout || mode == MeterMode::Mains) && reg_.viewSelector == 0 &&
          m.fullTelemetry) {
        // Takes the larger of the two channels' bytes. For example, bytes 200 and 180 on model 3
        // give 200 × 0.92 = 184.
        m.railVoltage = float(std::max(b(0), b(6)) * (m.model == 3 || m.model == 4 ? 0.92 : 0.95));
        if (history_) history_->record(p, 0, HistoryQuantity::RailVoltage, m.railVoltage);
      }
      if (mode == MeterMode::Vout) {
        showOutputHeadroom(p, b(7), b(1));
      } else if (mode == MeterMode::Mains) {
        const double cf = modelInfo(m.model).currentFactor;
        // Any channel carrying 1 A or more zeroes both meters. For example, a factor of 0.05 with
        // a byte of 20 gives exactly 1.0. With a factor of 0 (unknown model) the meters are never
        // zeroed.
        if (b(8) * cf >= 1.0 || b(2) * cf >= 1.0) {
          setMeters(p, 0, 0);
        } else {
          showMains(p);
        }
      }
      updateSignalLeds(p, b(3), b(9), b(11), b(5));
      updateLoadImpedance(p, b(7), b(8), b(1), b(2), ext);
      updateGainEstimate(p, b(10), b(3), b(4), b(9));
      updateFrontKnob(p, b(11), b(10), b(5), b(4));
      return;
    }
    case kKindTelemetry6A:
      // 6A byte layout: channel A has input 2, output voltage 6, current 7, reference 9, post 10
      // and temperature 11; channel B has input 8, output voltage 0, current 1, reference 3, post
      // 4 and temperature 5.
      if (mode == MeterMode::Temp) showTemperature(p, b(11), b(5));
      updateSignalLeds(p, b(2), b(8), b(10), b(4));
      updateLoadImpedance(p, b(6), b(7), b(0), b(1), ext);
      updateGainEstimate(p, b(9), b(2), b(3), b(8));
      updateFrontKnob(p, b(10), b(9), b(4), b(3));
      return;
    case kKindTelemetry8A:
      // 8A byte layout: channel A has input 2, output voltage 5, current 6, reference 8 and post
      // 9; channel B has input 7, output voltage 0, current 1, reference 3 and post 4.
      if (mode == MeterMode::Vpre) showInputLevel(p, b(2), b(7));
      if (mode == MeterMode::Vpost) showPostLevel(p, b(9), b(4));
      if (mode == MeterMode::Pout) showPower(p, b(5), b(6), b(0), b(1));
      if (mode == MeterMode::Iout) showCurrent(p, b(6), b(1));
      updateSignalLeds(p, b(2), b(7), b(9), b(4));
      updateLoadImpedance(p, b(5), b(6), b(0), b(1), ext);
      updateGainEstimate(p, b(8), b(2), b(3), b(7));
      updateFrontKnob(p, b(9), b(8), b(4), b(3));
      return;
    case kKindStatusReport:
      updateLoadImpedance(p, b(2), b(3), b(0), b(1), ext);
      updateReducedSignalLeds(p, b(2), b(0));
      return;
    default:
      return;
  }
}

// Both run counters stop at 8, and each reply resets the opposite counter. For example, seven
// stand-by replies and then one without leave the light as it was. Once a counter is at 8, every
// further reply in that run sets the state again.
void Monitor::applyStandBy(int p, quint8 statusByte) {
  MonitorState& m = reg_.amp(p).monitor;
  if (statusByte & 0x02) {
    m.standByRunWithout = 0;
    if (m.standByRunWith < kStandByRun) ++m.standByRunWith;
    if (m.standByRunWith >= kStandByRun) {
      m.standBy = true;
      editLook(p, [](AmpBlockLook& l) { l.standBy.on = true; });
    }
  } else {
    m.standByRunWith = 0;
    if (m.standByRunWithout < kStandByRun) ++m.standByRunWithout;
    if (m.standByRunWithout >= kStandByRun) {
      m.standBy = false;
      editLook(p, [](AmpBlockLook& l) { l.standBy.on = false; });
    }
  }
}

void Monitor::applyPowerState(int p, quint8 statusByte) {
  AmpRecord& a = reg_.amp(p);
  MonitorState& m = a.monitor;
  ControlState& c = a.control;
  // Running (a channel active, no stand-by) while the stand-by light is off, and not switched on
  // by this program: it was switched on at its panel.
  const bool runsDirectly =
      !c.commandedOn && !look(p).standBy.on && (m.channelAActive || m.channelBActive) && !(statusByte & 0x02);
  if (runsDirectly) {
    m.directOn = true;
    if (c.onLine) c.ampActive = true;
    if (!m.latchDirectOn) {
      report_.reportEvent(p, 0, report_text::DirectOn);
      m.latchDirectOn = true;
      m.latchRemoteOn = m.latchRemoteOff = m.latchConnectionLost = false;
    }
    return;
  }
  m.directOn = false;
  m.latchDirectOn = false;
  if (c.powerOn) {
    if (report_.enabled() && !m.latchRemoteOn) {
      report_.reportEvent(p, 0, report_text::RemoteOn);
      m.latchRemoteOn = true;
      m.latchRemoteOff = m.latchConnectionLost = false;
    }
    return;
  }
  c.ampActive = false;
  showSwitchedOff(p);
  // reportedOn is set only after this call, so this check sees the value from the previous reply.
  if (report_.options.on && !m.latchRemoteOff && !m.latchConnectionLost && !m.reportedOn) {
    report_.reportEvent(p, 0, report_text::RemoteOff);
    m.latchRemoteOff = true;
    m.latchRemoteOn = m.latchConnectionLost = false;
  }
}

void Monitor::decodeStatusBlock(int p, quint8 statusByte, quint8 extStatusByte, quint8 attA, quint8 attB,
                                quint8 powerReport) {
  if (!AmpRegistry::validPosition(p)) return;
  MonitorState& m = reg_.amp(p).monitor;
  // Channel A activity is bit 0x01 of the status byte, and channel B activity is bit 0x80 of the
  // extended byte.
  m.channelAActive = statusByte & 0x01;
  m.channelBActive = extStatusByte & 0x80;
  applyStandBy(p, statusByte);
  applyPowerState(p, statusByte);
  m.reportedOn = powerReport & 0x01;
  if (!m.reportedOn) timers_.start(TimerId::TimerApagadas);
  // The reported attenuations are kept for updateSignalThresholds.
  m.reportedAttA = attA;
  m.reportedAttB = attB;
}

void Monitor::decodeShortStatus(int p, quint8 statusByte, quint8 extStatusByte, quint8 powerReport) {
  if (!AmpRegistry::validPosition(p)) return;
  MonitorState& m = reg_.amp(p).monitor;
  m.channelAActive = statusByte & 0x01;
  m.channelBActive = extStatusByte & 0x80;
  applyStandBy(p, statusByte);
  applyPowerState(p, statusByte);
  m.reportedOn = powerReport & 0x01;
  // With no power report bit to go by, the timer is started on every short reply.
  timers_.start(TimerId::TimerApagadas);
}

void Monitor::alarmChannel(int p, int channel, bool clip, bool fault, bool temp) {
  MonitorState& m = reg_.amp(p).monitor;
  const bool isA = channel == 1;
  int& clipRun = isA ? m.clipRunA : m.clipRunB;
  int& faultRun = isA ? m.faultRunA : m.faultRunB;
  bool& faultFlag = isA ? m.faultA : m.faultB;
  ChannelLatches& latch = isA ? m.latchA : m.latchB;
  if (history_) history_->clipState(p, channel, clip);

  // The clip run counts up to 51 and then holds there. From the 51st consecutive clipping reply,
  // the fault flag is set on each call.
  if (clip) {
    if (clipRun <= kClipRunLimit) ++clipRun;
    if (clipRun > kClipRunLimit) faultFlag = true;
    (isA ? m.clipA : m.clipB) = true;
    editLook(p, [&](AmpBlockLook& l) { l.channel(channel).clip.on = true; });
    // Clips are counted only while the report is enabled with its clip option.
    if (report_.enabled() && report_.options.clip) ++(isA ? m.clipCountA : m.clipCountB);
  } else {
    clipRun = 0;
    (isA ? m.clipA : m.clipB) = false;
    editLook(p, [&](AmpBlockLook& l) { l.channel(channel).clip.on = false; });
  }

  if (fault) {
    if (faultRun < kFaultRun) ++faultRun;
    if (faultRun >= kFaultRun) faultFlag = true;
  } else {
    faultRun = 0;
    faultFlag = false;
  }

  (isA ? m.tempAlarmA : m.tempAlarmB) = temp;
  editLook(p, [&](AmpBlockLook& l) {
    l.channel(channel).temperature.on = temp;
    l.channel(channel).protection.on = temp;
  });
  const bool logging = report_.enabled() && report_.options.temp;
  if (temp && logging && !latch.temp) {
    report_.reportEvent(p, channel, report_text::Temp);
    latch.temp = true;
    latch.noTemp = false;
  } else if (!temp && logging && !latch.noTemp) {
    report_.reportEvent(p, channel, report_text::NoTemp);
    latch.noTemp = true;
    latch.temp = false;
  }
}

// Channel 2 uses the high bits (0x80 clip, 0x40 fault, 0x20 temperature) and channel 1 the next
// three (0x10, 0x08, 0x04). For example, 0x90 marks clipping on both channels.
void Monitor::decodeAlarmBits(int p, quint8 alarmByte) {
  if (!AmpRegistry::validPosition(p)) return;
  alarmChannel(p, 2, alarmByte & 0x80, alarmByte & 0x40, alarmByte & 0x20);
  alarmChannel(p, 1, alarmByte & 0x10, alarmByte & 0x08, alarmByte & 0x04);
}

void Monitor::protectionChannel(int p, int channel) {
  AmpRecord& a = reg_.amp(p);
  MonitorState& m = a.monitor;
  const bool isA = channel == 1;
  const bool active = isA ? m.channelAActive : m.channelBActive;
  bool& prot = isA ? m.protA : m.protB;
  const bool fault = isA ? m.faultA : m.faultB;
  ChannelLatches& latch = isA ? m.latchA : m.latchB;

  // A channel that should run but does not (or runs while it should not) is protecting.
  prot = (active != a.control.powerOn && m.standBy) || (!m.standBy && !active);
  if (history_) history_->protectionState(p, channel, prot || fault);
  const bool logging = report_.enabled() && report_.options.prot;
  if (prot || fault) {
    editLook(p, [&](AmpBlockLook& l) { l.channel(channel).protection.on = true; });
    if (logging && !latch.prot) {
      report_.reportEvent(p, channel, report_text::Prot);
      latch.prot = true;
      latch.noProt = false;
    }
    // Started again on every reply in which the channel is protecting or has a fault.
    timers_.start(TimerId::Timer_Leds_Zona);
    return;
  }
  editLook(p, [&](AmpBlockLook& l) {
    ChannelLook& ch = l.channel(channel);
    // A protection light lit by the temperature alarm stays on. decodeAlarmBits has already
    // updated that light for this reply.
    if (ch.protection.on && !ch.temperature.on) ch.protection.on = false;
  });
  if (logging && !latch.noProt) {
    report_.reportEvent(p, channel, report_text::NoProt);
    latch.noProt = true;
    latch.prot = false;
  }
}

void Monitor::updateProtection(int p) {
  if (!AmpRegistry::validPosition(p)) return;
  protectionChannel(p, 1);
  protectionChannel(p, 2);
}

}  // namespace corvane

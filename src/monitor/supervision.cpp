// Indicator looks and the supervision cycle: polling, loss and return of an amplifier.
#include "monitor/botones.h"
#include "monitor/meter_tables.h"
#include "monitor/monitor.h"

#include <limits>

namespace corvane {

namespace {

constexpr int kLostAfterTicks = 40;  // 10 seconds of 250-ms cycles without a reply
constexpr int kMeterOff = -100;

// Switches a signal light from one input level: 0 or 1 is off and black, below the threshold is
// green, above it is red. A level equal to the threshold changes nothing, so the light keeps its
// state from the previous reply; with the default threshold 252, a level of exactly 252 leaves it
// as it was.
void signalByInput(LightLook& led, int level, int threshold) {
  if (level <= 1) {
    led.on = false;
    led.colour = colour::Black;
  } else if (level < threshold) {
    led.on = true;
    led.colour = colour::Green;
  } else if (level > threshold) {
    led.on = true;
    led.colour = colour::Red;
  }
}

}  // namespace

// Sets ampActive when the amplifier was switched on at its panel or by this program, but never
// clears it here. The new button is worked out from the current one, and the block is edited only
// when the button or its action differs.
void Monitor::applyPowerButton(int p) {
  AmpRecord& a = reg_.amp(p);
  ControlState& c = a.control;
  const bool directOn = a.monitor.directOn;
  if (directOn || c.powerOn) c.ampActive = true;
  // Worked out on the side: most cycles change nothing, and then the block is not touched.
  const AmpBlockLook& current = look(p);
  ButtonLook b = current.power;
  auto action = AmpBlockLook::PowerAction::Toggle;
  // Panel-switched amplifiers get a blue button with no action, so a click cannot switch off what
  // this program did not switch on.
  if (directOn) {
    b.colour = colour::Blue;
    b.fontColour = colour::White;
    b.down = c.powerOn;
    b.outer = c.powerOn ? Bevel::None : Bevel::Raised;
    b.hint = botones::DirectOnHint;
    action = AmpBlockLook::PowerAction::None;
  } else {
    if (c.powerOn) {
      botones::powerPressed(b);
    } else {
      botones::powerReleased(b, false);
    }
    b.hint = botones::PowerHint;
  }
  if (b == current.power && action == current.powerAction) return;
  editLook(p, [&](AmpBlockLook& l) {
    l.power = b;
    l.powerAction = action;
  });
}

// Runs on every Timer2 tick. Each addressed position up to ampLimit() counts one more silent tick.
// A count of 40 or more takes the connected amplifier through markConnectionLost once, and a lower
// count brings it back through restoreConnection. For example, a count of 39 sends a request,
// becomes 40 and marks the position lost on this same tick.
void Monitor::superviseTick() {
  // A reply waiting unread is no silence: whatever may have kept the endpoint from being read,
  // it is read before any amplifier is counted silent.
  link_.drainPending();
  const int n = ampLimit();
  for (int p = 1; p <= n; ++p) {
    AmpRecord& a = reg_.amp(p);
    // A position without an address (refused when its scene was read) is not supervised.
    if (a.ipAddress.trimmed().isEmpty()) continue;
    // A position whose count is 0 gets no request on this tick.
    if (a.silentTicks > 0) sendTelemetryRequest(p);
    // Saturates instead of overflowing, so a long-lost amplifier stays lost.
    if (a.silentTicks < std::numeric_limits<int>::max()) ++a.silentTicks;
    if (a.silentTicks < kLostAfterTicks) {
      if (!a.monitor.connected) {
        restoreConnection(p);
        timers_.start(TimerId::TimerApagadas);
      }
      applyPowerButton(p);
    } else {
      if (a.monitor.connected) markConnectionLost(p);
      // Started on every tick while lost, not only on the first one.
      timers_.start(TimerId::TimerApagadas);
    }
  }
}

// The history hears of the loss on every call. The event report hears of it only once, through
// latchConnectionLost, and the other power latches are cleared so that the next power event is
// reported again.
void Monitor::markConnectionLost(int p) {
  if (!AmpRegistry::validPosition(p)) return;
  AmpRecord& a = reg_.amp(p);
  MonitorState& m = a.monitor;
  ControlState& c = a.control;
  if (history_) history_->connectionState(p, true);
  if (!m.latchConnectionLost) {
    report_.reportEvent(p, 0, report_text::ConnectionLost);
    m.latchConnectionLost = true;
    m.latchRemoteOn = m.latchRemoteOff = m.latchDirectOn = false;
  }
  c.powerOn = false;
  c.commandedOn = false;
  if (c.zone >= 1 && c.zone <= kMaxZones) {
    looks_.updateZone(c.zone, [](ZoneStripLook& z) {
      botones::powerStateUnlit(z.on);
      botones::powerStateUnlit(z.off);
    });
    Zone& zone = reg_.zone(c.zone);
    // The zone's count of running amplifiers is lowered by one but never below zero.
    if (zone.zoneOnCount > 0) --zone.zoneOnCount;
  }
  c.ampActive = false;
  m.connected = false;

  const AmpBlockLook& current = look(p);
  // The stored meter values are taken from the look before the edit below resets the meters to
  // their minimum.
  m.meterValueA = truncToInt(current.a.meter.minimum);
  m.meterValueB = truncToInt(current.b.meter.minimum);
  editLook(p, [](AmpBlockLook& l) {
    l.disconnected = true;
    l.standBy.on = false;
    l.connection.on = false;
    for (ChannelLook* ch : {&l.a, &l.b}) {
      for (LightLook* led : {&ch->temperature, &ch->protection, &ch->clip, &ch->signal, &ch->reducedSignal}) {
        led->on = false;
      }
      ch->meter.value = ch->meter.minimum;
      ch->meter.background = colour::Silver;
      ch->load.colour = botones::shade::ReadoutGrey;
      ch->gain.colour = botones::shade::ReadoutGrey;
      ch->dial.colour = colour::Gray;
      ch->name.colour = colour::Gray;
      ch->fader.enabled = false;
      ch->fader.textColour = colour::Silver;
      ch->mute.enabled = false;
      ch->mute.colour = botones::shade::ButtonGrey;
      ch->solo.enabled = false;
      ch->solo.colour = botones::shade::ButtonGrey;
      ch->dialIndicator = colour::Silver;
    }
    l.meterTop.colour = colour::Gray;
    l.meterBottom.colour = colour::Gray;
    l.lock.colour = botones::shade::LockGrey;
    l.lock.fontColour = colour::Gray;
    l.model.colour = colour::Gray;
    l.name.colour = colour::Gray;
    l.onLine.fontColour = botones::shade::OnLineTextGrey;
    // The power button becomes the way to reconnect.
    l.power.fontColour = colour::Gray;
    l.power.down = false;
    l.power.outer = Bevel::Raised;
    l.power.colour = botones::shade::PanelColour;
    l.power.caption.clear();
    l.power.hint = botones::ReconnectHint;
    l.powerAction = AmpBlockLook::PowerAction::Reconnect;
    l.reconnectPicture = true;
  });
  if (hooks.restartUpdatingHoldOff) hooks.restartUpdatingHoldOff();
}

// ampActive follows only powerOn, while the pressed look of the button also accepts the
// amplifier's own on report. A restored block has its connection light on only when the amplifier
// is on line.
void Monitor::restoreConnection(int p) {
  if (!AmpRegistry::validPosition(p)) return;
  AmpRecord& a = reg_.amp(p);
  ControlState& c = a.control;
  c.ampActive = c.powerOn;
  a.monitor.connected = true;
  if (history_) history_->connectionState(p, false);
  const bool running = c.powerOn || a.monitor.reportedOn;
  editLook(p, [&](AmpBlockLook& l) {
    l.power.caption = QStringLiteral("ON");
    if (running) {
      botones::powerPressed(l.power);
    } else {
      botones::powerReleased(l.power, false);
    }
    l.power.hint = botones::PowerHint;
    l.reconnectPicture = false;
    l.powerAction = AmpBlockLook::PowerAction::Toggle;

    l.disconnected = false;
    l.connection.on = c.onLine;
    l.connection.colour = colour::Lime;
    for (auto [ch, control] : {std::pair{&l.a, &c.a}, std::pair{&l.b, &c.b}}) {
      ch->meter.background = colour::Black;
      ch->load.colour = colour::Black;
      ch->gain.colour = colour::Black;
      ch->dial.colour = colour::Black;
      ch->name.colour = colour::Black;
      ch->fader.enabled = true;
      ch->fader.textColour = colour::Black;
      ch->mute.enabled = true;
      // The buttons come back as the channel's mute and solo stand, not in the lost look.
      botones::channelMute(ch->mute, control->pressedMute, control->inducedMute);
      ch->solo.enabled = true;
      botones::yellowWhile(ch->solo, control->solo);
      ch->dialIndicator = colour::Black;
    }
    l.meterTop.colour = colour::Black;
    l.meterBottom.colour = colour::Black;
    l.model.colour = colour::Black;
    l.name.colour = colour::Black;
    l.onLine.fontColour = colour::Black;
    l.lock.fontColour = colour::Black;
    botones::yellowWhile(l.lock, c.faderLock);
  });
}

// Both meters go to -100, all channel lights go off and the load readout is greyed.
// applyPowerState calls this on every reply from a switched-off amplifier.
void Monitor::showSwitchedOff(int p) {
  if (!AmpRegistry::validPosition(p)) return;
  setMeters(p, kMeterOff, kMeterOff);
  editLook(p, [](AmpBlockLook& l) {
    for (ChannelLook* ch : {&l.a, &l.b}) {
      for (LightLook* led : {&ch->temperature, &ch->protection, &ch->clip, &ch->signal, &ch->reducedSignal}) {
        led->on = false;
      }
      ch->load.background = botones::shade::ReadoutGrey;
      ch->load.colour = colour::Black;
    }
  });
}

void Monitor::updateSignalLeds(int p, int inputA, int inputB, int postA, int postB) {
  if (!AmpRegistry::validPosition(p)) return;
  const MonitorState& m = reg_.amp(p).monitor;
  // In signal mode 2, the post level is scaled by the gain class: 26 gives 0.071, 38 gives 0.018
  // and any other class gives 0.035. For example, in class 32 a post byte of 7 gives 0.245, above
  // 0.21, so the light is green, while 6 gives exactly 0.21 and the light is black. Only the
  // colour changes here, not the on state.
  if (reg_.signalLedMode == 2) {
    const double factor = m.gainClass == 26 ? 0.071 : m.gainClass == 38 ? 0.018 : 0.035;
    editLook(p, [&](AmpBlockLook& l) {
      l.a.signal.colour = postA * factor > 0.21 ? colour::Green : colour::Black;
      l.b.signal.colour = postB * factor > 0.21 ? colour::Green : colour::Black;
    });
    return;
  }
  const int threshold = m.signalThreshold;
  editLook(p, [&](AmpBlockLook& l) {
    signalByInput(l.a.signal, inputA, threshold);
    signalByInput(l.b.signal, inputB, threshold);
  });
}

void Monitor::updateReducedSignalLeds(int p, int voutA, int voutB) {
  if (!AmpRegistry::validPosition(p)) return;
  editLook(p, [&](AmpBlockLook& l) {
    for (auto [led, vout] : {std::pair{&l.a.reducedSignal, voutA}, std::pair{&l.b.reducedSignal, voutB}}) {
      // Below 8 only the colour turns black, and the on state is kept.
      if (vout >= 8) {
        led->on = true;
        led->colour = colour::Green;
      } else {
        led->colour = colour::Black;
      }
    }
  });
}

// Only the 32 and 38 dB classes take their threshold from the full-scale table, which fullScaleRow
// requires. The row is chosen from the smaller attenuation reported in the last status block, and
// every other class uses 252.
void Monitor::updateSignalThresholds() {
  forEachDisplayed([this](int p) {
    MonitorState& m = reg_.amp(p).monitor;
    if (m.gainClass == 32 || m.gainClass == 38) {
      m.signalThreshold =
          fullScaleRow(m.gainClass, fullScaleIndex(m.gainClass, m.reportedAttA, m.reportedAttB)).raw;
    } else {
      m.signalThreshold = 252;
    }
  });
}

}  // namespace corvane

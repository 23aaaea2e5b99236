// Switching amplifiers on and off, the zone sequence, settling, adoption and on line.
#include "control/power_control.h"

#include "control/control.h"
#include "monitor/botones.h"

namespace corvane {
namespace {

constexpr int kPowerBurst = 3;
constexpr int kDisconnectBurst = 6;
constexpr int kClaimCount = 3;
constexpr int kClaimPauseMs = 1000;
constexpr int kSettlingTicks = 19;  // active again on the tick after this count
// Fresh reports that still disagree after a resend before the amplifier's own state is taken.
// An amplifier switched off at its panel must not be switched on again and again.
constexpr int kPowerResendLimit = 6;

}  // namespace

using namespace botones;

// Writes "Remote On" or "Remote Off" at most once per change of state. Setting this state's latch
// and clearing the other means a repeated event writes nothing, while the next opposite event
// writes again. For example on, on, off writes On, skips, then writes Off. When underOption is
// true, nothing is written while the report option is off. The connection-lost path in
// reconcilePower passes false.
void PowerControl::writeRemote(int p, bool on, bool underOption) {
  if (underOption && !ctx_.report.options.on) return;
  MonitorState& m = ctx_.mon(p);
  bool& latch = on ? m.latchRemoteOn : m.latchRemoteOff;
  if (latch) return;
  ctx_.report.reportEvent(p, 0, on ? report_text::RemoteOn : report_text::RemoteOff);
  latch = true;
  (on ? m.latchRemoteOff : m.latchRemoteOn) = false;
  // Clearing this stops reconcilePower's connection-lost branch from writing a second "Remote Off"
  // after this one.
  m.latchConnectionLost = false;
}

void PowerControl::logRemoteOn(int p) { writeRemote(p, true, true); }
void PowerControl::logRemoteOff(int p) { writeRemote(p, false, true); }

// Out-of-range zone numbers are ignored here and in zoneOffColour, so callers may pass a member's
// zone unchecked.
void PowerControl::zoneOnColour(int zone, Rgb c) {
  if (!AmpRegistry::validZone(zone)) return;
  ctx_.looks.updateZone(zone, [c](ZoneStripLook& z) { z.on.colour = c; });
}

void PowerControl::zoneOffColour(int zone, Rgb c) {
  if (!AmpRegistry::validZone(zone)) return;
  ctx_.looks.updateZone(zone, [c](ZoneStripLook& z) { z.off.colour = c; });
}

void PowerControl::zoneButtons(int zone, Rgb on, Rgb off) {
  zoneOnColour(zone, on);
  zoneOffColour(zone, off);
}

// Also ends the master sequence flag, so showMasterButtons and switchOn stop keeping the master
// "On" yellow.
void PowerControl::masterOnSilver() {
  ctx_.looks.updateMaster([](MasterStripLook& m) { m.on.colour = colour::Silver; });
  masterSequence_ = false;
}

// Only the first min(zoneMemberCount, kMaxMembers) members are checked. An empty zone counts as
// every member on, while anyMemberOn returns false for it.
bool PowerControl::everyMemberOn(int zone) const {
  const Zone& z = ctx_.reg.zone(zone);
  for (int i = 0; i < std::min(z.zoneMemberCount, kMaxMembers); ++i) {
    if (!ctx_.reg.amp(z.members.at(std::size_t(i))).control.powerOn) return false;
  }
  return true;
}

bool PowerControl::anyMemberOn(int zone) const {
  const Zone& z = ctx_.reg.zone(zone);
  for (int i = 0; i < std::min(z.zoneMemberCount, kMaxMembers); ++i) {
    if (ctx_.reg.amp(z.members.at(std::size_t(i))).control.powerOn) return true;
  }
  return false;
}

// The button's pressed state guards the counters, so switchOn and reconcilePower can both call
// this and the amplifier is still counted in only once. At least one amplifier is then on, so the
// master "Off" turns silver.
void PowerControl::showButtonOn(int p) {
  if (buttonShowsOn(p)) return;
  ctx_.looks.updateAmp(p, [](AmpBlockLook& b) { powerPressed(b.power); });
  ++ctx_.zoneOf(p).zoneOnCount;
  ++ctx_.reg.ampsOnCount;
  ctx_.looks.updateMaster([](MasterStripLook& m) { m.off.colour = colour::Silver; });
}

// Counts the amplifier out, clamping both counters at zero. Once ampsOnCount reaches 0, the master
// "Off" turns lime. The master "On" goes silver first because not every amplifier is on any more.
void PowerControl::showButtonOff(int p) {
  if (!buttonShowsOn(p)) return;
  masterOnSilver();
  Zone& z = ctx_.zoneOf(p);
  z.zoneOnCount = std::max(0, z.zoneOnCount - 1);
  ctx_.reg.ampsOnCount = std::max(0, ctx_.reg.ampsOnCount - 1);
  if (ctx_.reg.ampsOnCount == 0)
    ctx_.looks.updateMaster([](MasterStripLook& m) { m.off.colour = colour::Lime; });
  const bool direct = ctx_.mon(p).directOn;
  ctx_.looks.updateAmp(p, [direct](AmpBlockLook& b) { powerReleased(b.power, direct); });
}

// The amplifier block's PowerAction decides between toggling and reconnecting. The toggle branches
// on the commanded powerOn, not on what the amplifier last reported.
void PowerControl::togglePower(int p) {
  if (!ctx_.operate() || !AmpRegistry::validPosition(p)) return;
  switch (ctx_.looks.amp(p).powerAction) {
    case AmpBlockLook::PowerAction::None:
      return;  // runs directly: "Direct ON, button not active"
    case AmpBlockLook::PowerAction::Reconnect:
      reconnectThroughOnButton(p);
      return;
    case AmpBlockLook::PowerAction::Toggle:
      break;
  }
  ControlState& c = ctx_.ctl(p);
  c.powerChangePending = true;
  if (c.powerOn) {
    // Clearing ampActive here stops the amplifier being treated as active until a later
    // switch-on's settling or adoption sets it again.
    c.ampActive = false;
    if (ctx_.hooks.showSwitchedOff) ctx_.hooks.showSwitchedOff(p);
    switchOff(p);
    logRemoteOff(p);
    zoneOnColour(c.zone, colour::Silver);
  } else {
    switchOn(p);
    logRemoteOn(p);
    zoneOffColour(c.zone, colour::Silver);
  }
}

// showButtonOn runs before the master colours are chosen, so the tests below see the raised count.
// For example, with ampCount 4 and three amplifiers on, switching the fourth raises ampsOnCount to
// 4, and the master "On" turns lime with "Off" silver.
void PowerControl::switchOn(int p) {
  if (!AmpRegistry::validPosition(p)) return;
  ControlState& c = ctx_.ctl(p);
  if (c.powerOn) return;
  ctx_.noteAction(p, 0, QStringLiteral("Power on"));
  showButtonOn(p);
  if (ctx_.hooks.bringZoneToFront) ctx_.hooks.bringZoneToFront(c.zone);
  c.powerOn = true;
  c.commandedOn = true;
  // Without this a lost SetPower would leave the amplifier off while the button shows on.
  c.powerChangePending = true;
  c.powerResends = 0;
  zoneOffColour(c.zone, colour::Silver);
  // While the zone's sequence runs its "On" stays yellow; the sequence's end turns it lime.
  if (everyMemberOn(c.zone) && !ctx_.zoneOf(p).zoneSequenceActive) zoneOnColour(c.zone, colour::Lime);

  AmpRegistry& r = ctx_.reg;
  if (r.ampsOnCount < r.ampCount) {
    // Outside a master sequence, master "On" goes silver because not every amplifier is on. During
    // the sequence its yellow is kept, and is reset only if the count reads zero.
    if (!masterSequence_) {
      masterOnSilver();
    } else if (r.ampsOnCount == 0) {
      masterOnSilver();
      ctx_.looks.updateMaster([](MasterStripLook& m) { m.off.colour = colour::Lime; });
    }
  }
  if (r.ampsOnCount >= r.ampCount) {
    ctx_.looks.updateMaster([](MasterStripLook& m) {
      m.on.colour = colour::Lime;
      m.off.colour = colour::Silver;
    });
  }

  ctx_.timers.stop(TimerId::Timer_Atenuadores);
  // SetPower goes out kPowerBurst times back to back. reconcilePower resends it singly if the
  // amplifier's reports still disagree.
  for (int i = 0; i < kPowerBurst; ++i)
    ctx_.link.sendCommand(p, frames::Command::SetPower, QByteArray(1, '\x01'));
  // The amplifier stays inactive while settling. onSettlingTick on Timer_No_Monit_0 counts
  // settlingTicks up from 0 and then sets ampActive.
  c.ampActive = false;
  c.powerOnSettling = true;
  c.settlingTicks = 0;
  ctx_.timers.start(TimerId::Timer_No_Monit_0);
}

void PowerControl::switchOff(int p) {
  if (!AmpRegistry::validPosition(p)) return;
  ControlState& c = ctx_.ctl(p);
  if (!c.powerOn) return;
  ctx_.noteAction(p, 0, QStringLiteral("Power off"));
  if (ctx_.hooks.showSwitchedOff) ctx_.hooks.showSwitchedOff(p);
  c.powerChangePending = true;
  c.powerResends = 0;
  showButtonOff(p);
  c.powerOn = false;
  c.commandedOn = false;
  zoneOnColour(c.zone, colour::Silver);
  // When this was the zone's last member switched on, the zone strip returns to "On" silver and
  // "Off" lime.
  if (!anyMemberOn(c.zone)) zoneButtons(c.zone, colour::Silver, colour::Lime);
  ctx_.timers.stop(TimerId::Timer_Atenuadores);
  for (int i = 0; i < kPowerBurst; ++i)
    ctx_.link.sendCommand(p, frames::Command::SetPower, QByteArray(1, '\x00'));
}

// Walks every position up to kMaxAmps, not only listed ones. The timer stops once no amplifier is
// settling, which is why switchOn starts it again for each switch-on.
void PowerControl::onSettlingTick() {
  bool anySettling = false;
  for (int p = 1; p <= kMaxAmps; ++p) {
    ControlState& c = ctx_.ctl(p);
    if (!c.powerOnSettling) continue;
    if (++c.settlingTicks > kSettlingTicks) {
      c.ampActive = true;
      c.powerOnSettling = false;
      c.settlingTicks = 0;
    } else {
      anySettling = true;
    }
  }
  if (!anySettling) ctx_.timers.stop(TimerId::Timer_No_Monit_0);
}

// Entry 0 of queue_ is never used, so returning 0 can mean "not queued".
int PowerControl::queueEntryOf(int zone) const {
  for (int e = 1; e <= queuedZones_; ++e) {
    if (queue_.at(std::size_t(e)) == zone) return e;
  }
  return 0;
}

// Shifts the later entries down by one. For example, entries 3,5,7 with entry 1 removed become 5,7
// and queuedZones_ becomes 2. entry must lie in 1..queuedZones_.
void PowerControl::removeQueueEntry(int entry) {
  for (int e = entry; e < queuedZones_; ++e) queue_.at(std::size_t(e)) = queue_.at(std::size_t(e + 1));
  queue_.at(std::size_t(queuedZones_)) = 0;
  --queuedZones_;
}

void PowerControl::startZoneSequence(int zone) {
  if (!ctx_.manager() || zone < 1 || zone > kMaxZones) return;
  Zone& z = ctx_.reg.zone(zone);
  // A zone is queued once: pressing "On" again re-arms it instead of adding an entry.
  const int entry = queueEntryOf(zone);
  if (entry == 0) {
    // The search above keeps zones distinct, so at most kMaxZones entries are used and the array's
    // size suffices.
    queue_.at(std::size_t(++queuedZones_)) = zone;
  } else if (!z.zoneSequenceActive) {
    // A finished zone stays in the queue and is counted in finishedZones_. Re-arming it must take
    // it back out of that count, or the timer would stop before it ran.
    finishedZones_ = std::max(0, finishedZones_ - 1);  // it had finished; it runs again
  }
  z.zoneSequenceActive = true;
  zoneOnColour(zone, colour::Yellow);
  // masterOn turns the master "On" yellow before starting each zone, so a master start does not
  // bring every zone to the front in turn.
  if (ctx_.looks.master().on.colour != colour::Yellow && ctx_.hooks.bringZoneToFront)
    ctx_.hooks.bringZoneToFront(zone);
  ctx_.timers.start(TimerId::Timer_On_Secuencial);
}

// Each tick advances every active queued zone by one member. Switching a member on returns at
// once, so at most one amplifier is switched on per tick. Zones later in the queue do not advance
// on that tick. Members that are already on, or disconnected, use up their step without stopping
// the loop.
void PowerControl::onSequenceTick() {
  for (int e = 1; e <= queuedZones_; ++e) {
    const int zone = queue_.at(std::size_t(e));
    if (!AmpRegistry::validZone(zone)) continue;
    Zone& z = ctx_.reg.zone(zone);
    if (!z.zoneSequenceActive) continue;
    ++z.zoneSequenceIndex;
    if (z.zoneSequenceIndex <= z.zoneMemberCount && z.zoneSequenceIndex <= kMaxMembers) {
      // zoneSequenceIndex counts from 1, so member index-1 is the one due.
      const int p = z.members.at(std::size_t(z.zoneSequenceIndex - 1));
      if (!ctx_.mon(p).connected) {
        if (ctx_.hooks.startReconnection) ctx_.hooks.startReconnection(p);
      } else if (!ctx_.ctl(p).powerOn) {
        switchOn(p);
        logRemoteOn(p);
        return;  // one amplifier per tick
      }
    }
    // Because switching the last member on returns early, the end is seen on the following tick.
    // For example, with two members both off: tick 1 switches A, tick 2 switches B, and tick 3
    // reaches index 3 ≥ 2, ends the zone and turns its "On" lime.
    if (z.zoneSequenceIndex >= z.zoneMemberCount) {
      z.zoneSequenceActive = false;
      z.zoneSequenceIndex = 0;
      ++finishedZones_;
      zoneOnColour(zone, colour::Lime);
    }
  }
  // The timer runs until every queued zone has finished, then the whole queue is forgotten at
  // once.
  if (finishedZones_ >= queuedZones_ || queuedZones_ <= 0) {
    ctx_.timers.stop(TimerId::Timer_On_Secuencial);
    queue_.fill(0);
    queuedZones_ = 0;
    finishedZones_ = 0;
  }
}

void PowerControl::switchZoneOff(int zone) {
  if (!ctx_.operate() || zone < 1 || zone > kMaxZones) return;
  Zone& z = ctx_.reg.zone(zone);
  // Only this zone leaves the queue; other queued zones wait for the next "On".
  if (const int entry = queueEntryOf(zone); entry != 0) {
    // A finished zone leaving the queue takes its finished count with it, so finishedZones_ keeps
    // counting queued zones only.
    if (!z.zoneSequenceActive) finishedZones_ = std::max(0, finishedZones_ - 1);
    removeQueueEntry(entry);
  }
  z.zoneSequenceActive = false;
  z.zoneSequenceIndex = 0;
  // Stopping the shared timer here is what leaves the other queued zones waiting.
  ctx_.timers.stop(TimerId::Timer_On_Secuencial);
  for (int i = 0; i < std::min(z.zoneMemberCount, kMaxMembers); ++i) {
    const int p = z.members.at(std::size_t(i));
    switchOff(p);
    logRemoteOff(p);
  }
  zoneButtons(zone, colour::Silver, colour::Lime);
}

// For example, with ampCount 0, "On" is silver and "Off" lime. With 3 of 3 on, "On" is lime and
// "Off" silver.
void PowerControl::showMasterButtons() {
  if (masterSequence_) return;  // its "On" stays yellow until the sequence ends
  const AmpRegistry& r = ctx_.reg;
  const bool allOn = r.ampCount > 0 && r.ampsOnCount >= r.ampCount;
  const bool noneOn = r.ampsOnCount <= 0;
  ctx_.looks.updateMaster([allOn, noneOn](MasterStripLook& m) {
    m.on.colour = allOn ? colour::Lime : colour::Silver;
    m.off.colour = noneOn ? colour::Lime : colour::Silver;
  });
}

void PowerControl::masterOn() {
  // The flag and the yellow are set first, so that each startZoneSequence keeps the master look
  // and skips bringing zones to the front.
  masterSequence_ = true;
  ctx_.looks.updateMaster([](MasterStripLook& m) {
    m.off.colour = colour::Silver;
    m.on.colour = colour::Yellow;
  });
  for (int i = 0; i < std::min(ctx_.reg.activeZoneCount, kMaxZones); ++i)
    startZoneSequence(ctx_.reg.activeZones.at(std::size_t(i)));
}

void PowerControl::masterOff() {
  masterSequence_ = false;
  for (int i = 0; i < std::min(ctx_.reg.activeZoneCount, kMaxZones); ++i)
    switchZoneOff(ctx_.reg.activeZones.at(std::size_t(i)));
}

void PowerControl::clearSequences() {
  queue_.fill(0);
  queuedZones_ = 0;
  finishedZones_ = 0;
  masterSequence_ = false;
  ctx_.timers.stop(TimerId::Timer_On_Secuencial);
}

bool PowerControl::reconcilePower(int p) {
  ControlState& c = ctx_.ctl(p);
  MonitorState& m = ctx_.mon(p);
  // A pending switch is confirmed when the report matches the commanded state. Until then it is
  // resent.
  if (c.powerChangePending) {
    if (m.reportedOn == c.powerOn) {
      c.powerChangePending = false;
      c.powerResends = 0;
      return false;
    }
    // For example, with the limit at 6, six fresh disagreeing reports are spent on resends. The
    // next one clears the pending flag, and the branches below adopt the reported state.
    if (c.powerResends < kPowerResendLimit) {
      // The amplifier has not taken the switch: send it again, then the attenuation. Only a
      // report that left the amplifier after the last send counts towards the limit: under
      // loss, stale reports must not make us give up on a switch the amplifier never saw.
      if (c.attReportFresh) ++c.powerResends;
      ctx_.link.sendCommand(p, frames::Command::SetPower, QByteArray(1, c.powerOn ? '\x01' : '\x00'));
      all_.faders().sendAttenuation(p);
      return true;
    }
    // It keeps the other state (switched at its panel meanwhile): take what it reports.
    c.powerChangePending = false;
    c.powerResends = 0;
  }
  // The amplifier was switched on elsewhere (its panel). It is counted in and the zone colours are
  // updated only for an active zone, and it becomes active only while on line.
  if (m.reportedOn && !c.powerOn) {
    if (ctx_.hooks.restartUpdatingHoldOff) ctx_.hooks.restartUpdatingHoldOff();
    if (ctx_.timers.isActive(TimerId::TimerMax_Vum)) ctx_.timers.restart(TimerId::TimerMax_Vum);
    showButtonOn(p);
    c.powerOn = true;
    const Zone& z = ctx_.zoneOf(p);
    if (z.zoneActive) {
      zoneOffColour(c.zone, colour::Silver);
      if (z.zoneOnCount >= z.zoneMemberCount) zoneOnColour(c.zone, colour::Lime);
    }
    if (c.onLine) c.ampActive = true;
    logRemoteOn(p);
  } else if (!m.reportedOn && c.powerOn) {
    if (ctx_.hooks.restartUpdatingHoldOff) ctx_.hooks.restartUpdatingHoldOff();
    if (ctx_.timers.isActive(TimerId::TimerMax_Vum)) ctx_.timers.restart(TimerId::TimerMax_Vum);
    showButtonOff(p);  // counts the amplifier out once
    c.powerOn = false;
    c.commandedOn = false;
    const Zone& z = ctx_.zoneOf(p);
    zoneOnColour(c.zone, colour::Silver);
    if (z.zoneActive && z.zoneOnCount == 0) zoneOffColour(c.zone, colour::Lime);
    c.ampActive = false;
    logRemoteOff(p);
  } else if (m.latchConnectionLost && !m.latchRemoteOff) {
    writeRemote(p, false, false);
  }
  return false;
}

// Going off line collapses the block and sends Disconnect kDisconnectBurst times. Coming on line
// recomputes ampActive from the reported-and-commanded power or a direct run, and asks for full
// telemetry.
void PowerControl::toggleOnLine(int p) {
  if (!ctx_.operate() || !AmpRegistry::validPosition(p)) return;
  ControlState& c = ctx_.ctl(p);
  ctx_.noteAction(p, 0, c.onLine ? QStringLiteral("Off line") : QStringLiteral("On line"));
  if (c.onLine) {
    c.onLine = false;
    ctx_.looks.updateAmp(p, [](AmpBlockLook& b) {
      b.connection.on = false;
      b.collapsed = true;
    });
    ctx_.report.reportEvent(p, 0, report_text::OffLine);
    c.ampActive = false;
    for (int i = 0; i < kDisconnectBurst; ++i) ctx_.link.sendCommand(p, frames::Command::Disconnect);
  } else {
    c.onLine = true;
    ctx_.looks.updateAmp(p, [](AmpBlockLook& b) {
      b.connection.on = true;
      b.collapsed = false;
    });
    ctx_.report.reportEvent(p, 0, report_text::OnLine);
    const MonitorState& m = ctx_.mon(p);
    c.ampActive = (m.reportedOn && c.powerOn) || m.directOn;
    ctx_.mon(p).fullTelemetry = true;
    if (ctx_.hooks.sendTelemetryRequest) ctx_.hooks.sendTelemetryRequest(p);
  }
}

// Selects the amplifier, then sends the master setup kClaimCount times with a kClaimPauseMs hold
// after each, about three seconds in all. After that it closes the scan endpoint and restarts
// Delay1.
void PowerControl::reconnectThroughOnButton(int p) {
  if (!ctx_.operate() || !AmpRegistry::validPosition(p)) return;
  ctx_.reg.selectedAmp = p;
  if (ctx_.hooks.selectAmplifier) ctx_.hooks.selectAmplifier(p);
  for (int i = 0; i < kClaimCount; ++i) {
    ctx_.link.sendMasterSetup(p);
    ctx_.timers.hold(kClaimPauseMs);
  }
  ctx_.link.closeEndpoint(Endpoint::Scan);
  ctx_.timers.restart(TimerId::Delay1);
}

}  // namespace corvane

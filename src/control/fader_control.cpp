// Channel faders, the attenuation command and its reconciliation.
#include "control/fader_control.h"

#include "control/control.h"
#include "control/fader_scale.h"
#include "monitor/botones.h"

namespace corvane {
namespace {

constexpr int kGrabWaitMs = 100;
constexpr int kWriteZoneBurst = 3;
constexpr int kRequestZoneBurst = 5;

}  // namespace

QString FaderControl::channelText(int p, int channel, int position) const {
  const bool doubled = channel == 1 && ctx_.reg.amp(p).control.bridged;
  return fader::decibelText(position, doubled, ctx_.decimalSeparator);
}

void FaderControl::showFader(int p, int channel) {
  const int pos = ctx_.ctl(p).channel(channel).faderPosition;
  const QString text = channelText(p, channel, pos);
  // Edited in place: a scan resets two hundred faders, and a copy of the whole block for each
  // was most of a scan's start.
  ctx_.looks.changeAmp(p, [&](AmpBlockLook& b) {
    FaderLook& f = b.channel(channel).fader;
    if (f.position == pos && f.text == text) return false;
    f.position = pos;
    f.text = text;
    return true;
  });
}

void FaderControl::grabFader(int p, int channel) {
  if (!ctx_.manager() || !AmpRegistry::validPosition(p) || (channel != 1 && channel != 2)) return;
  ctx_.timers.hold(kGrabWaitMs);
  ControlState& c = ctx_.ctl(p);
  c.lastGrabbed = channel;
  c.channel(channel).faderAttached = true;
}

void FaderControl::faderMoved(int p, int channel, double position) {
  if (!ctx_.manager() || !AmpRegistry::validPosition(p) || (channel != 1 && channel != 2)) return;
  if (!ctx_.ctl(p).channel(channel).faderAttached) return;
  applyFader(p, channel, fader::nearestPosition(position), false);
}

void FaderControl::faderClicked(int p, int channel) {
  if (!ctx_.manager() || !AmpRegistry::validPosition(p) || (channel != 1 && channel != 2)) return;
  applyFader(p, channel, ctx_.ctl(p).channel(channel).faderPosition, false);
}

void FaderControl::decibelsTyped(int p, int channel, const QString& text) {
  if (!ctx_.manager() || !AmpRegistry::validPosition(p) || (channel != 1 && channel != 2)) return;
  QString t = text.trimmed();
  t.replace(ctx_.decimalSeparator, QLatin1Char('.'));
  bool ok = false;
  double db = t.toDouble(&ok);
  // Channel A of a bridged amplifier shows twice the table value.
  if (channel == 1 && ctx_.reg.amp(p).control.bridged) db /= 2;
  const std::optional<int> position = ok ? fader::positionForDecibels(db) : std::nullopt;
  if (!position) {
    // Refused: the box shows the fader's value again, nothing is kept for a later send.
    showFader(p, channel);
    return;
  }
  // Sent at once like a fader move: a position held unsent would leave with the next command
  // of another control.
  applyFader(p, channel, *position, false);
}

void FaderControl::applyFader(int p, int channel, int position, bool follower) {
  ctx_.timers.stop(TimerId::Timer_Atenuadores);
  ControlState& c = ctx_.ctl(p);
  ChannelControl& ch = c.channel(channel);
  ch.faderPosition = fader::nearestPosition(position);
  ch.attCode = fader::code(ch.faderPosition);
  ctx_.noteAction(p, channel,
                  QStringLiteral("Fader %1 %2 dB")
                      .arg(channel == 1 ? QLatin1Char('A') : QLatin1Char('B'))
                      .arg(fader::decibels(ch.faderPosition), 0, 'f', 1));

  // The other fader follows a lock (only from the fader grabbed last) and, for fader A, the
  // bridge; a follower never links back.
  if (!follower) {
    const int other = channel == 1 ? 2 : 1;
    if (c.faderLock && c.lastGrabbed == channel) {
      const int offset = channel == 1 ? c.lockOffsetAB : c.lockOffsetBA;
      applyFader(p, other, ch.faderPosition - offset, true);
    }
    if (channel == 1 && c.bridged) {
      c.b.attCode = ch.attCode;
      applyFader(p, 2, ch.faderPosition, true);
    }
  }
  showFader(p, channel);
  sendAttenuation(p);
  ch.attPending = true;
}

void FaderControl::sendAttenuation(int p) {
  if (!AmpRegistry::validPosition(p)) return;
  ctx_.timers.stop(TimerId::Timer_Atenuadores);
  ControlState& c = ctx_.ctl(p);
  int a = fader::code(c.a.faderPosition);
  if (c.a.inducedMute || c.a.pressedMute || c.a.holdMute) a |= fader::kMuteBit;
  if (c.bridged && c.b.faderPosition != c.a.faderPosition) {
    c.b.faderPosition = c.a.faderPosition;
    showFader(p, 2);
  }
  int b = fader::code(c.b.faderPosition);
  if (c.b.inducedMute || c.b.pressedMute || c.b.holdMute) b |= fader::kMuteBit;
  const Zone& zone = ctx_.zoneOf(p);
  int z = zone.zoneAttCode;
  if (zone.zoneMute) z |= fader::kMuteBit;

  // Reports already on their way describe the amplifier before this command.
  c.attReportFresh = false;
  c.a.lastSent = fader::composeByte(a, z);
  c.b.lastSent = c.bridged ? c.a.lastSent : fader::composeByte(b, z);
  ctx_.link.sendCommand(p, frames::Command::SetAttenuation,
                        frames::buildSetAttenuation(c.a.lastSent, c.b.lastSent).mid(2, 2));
  ctx_.trace.trace(QStringLiteral("Att_A = (%1) + Att_B = (%2)").arg(c.a.lastSent).arg(c.b.lastSent));

  // The gain estimate starts again: the next samples belong to the old attenuation.
  if (ctx_.hooks.restartGainEstimate) ctx_.hooks.restartGainEstimate(p);
}

void FaderControl::resetFaders() {
  for (int z = 0; z <= kMaxZones; ++z) {
    ctx_.reg.zone(z).faderPosition = 0;
    const QString text = fader::decibelText(0, false, ctx_.decimalSeparator);
    ctx_.looks.updateZone(z, [&](ZoneStripLook& l) {
      l.fader.position = 0;
      l.fader.text = text;
    });
  }
  all_.zones().detachAllZoneFaders();
  for (int p = 1; p <= kMaxAmps; ++p) {
    ControlState& c = ctx_.ctl(p);
    for (int ch = 1; ch <= 2; ++ch) {
      c.channel(ch).faderPosition = 0;
      c.channel(ch).faderAttached = false;
      showFader(p, ch);
    }
  }
}

void FaderControl::noteReport(int p) {
  if (AmpRegistry::validPosition(p)) ctx_.ctl(p).attReportFresh = true;
}

void FaderControl::reconcileAttenuation() {
  if (ctx_.hooks.closeUpdatingNotice) ctx_.hooks.closeUpdatingNotice();
  for (int p = 1; p <= ctx_.ampCount(); ++p) {
    if (ctx_.mon(p).connected) reconcileOne(p);
  }
  ctx_.timers.start(TimerId::Timer_Leds_Zona);
}

void FaderControl::reconcileOne(int p) {
  const bool loading = ctx_.hooks.sceneLoading && ctx_.hooks.sceneLoading();
  if (!all_.power().reconcilePower(p)) {
    if (loading) {
      ctx_.timers.start(TimerId::Delay3);
      return;
    }
    ControlState& c = ctx_.ctl(p);
    const MonitorState& m = ctx_.mon(p);
    Zone& zone = ctx_.zoneOf(p);
    const int zoneNumber = AmpRegistry::validZone(c.zone) ? c.zone : 0;
    bool done = false;
    bool zoneValueMissing = false;

    // The zone value first: the channel bytes are read against it. It is confirmed member by
    // member: one member's reply must not end the writes to another that lost them.
    if (zone.zonePending) {
      if (all_.zones().holdsZoneValue(p)) {
        if (zone.zoneAttCode == zone.zoneAttenuation && all_.zones().zoneValueEverywhere(zoneNumber)) {
          zone.zonePending = false;
        }
      } else if (!c.powerOn) {
        // An amplifier that is off is not written to, and what it reports is read against a
        // zone value it does not hold yet: its sends are confirmed, nothing is adopted from it.
        zoneValueMissing = true;
      } else {
        const QByteArray write =
            frames::buildWriteZone(quint8(zoneNumber), quint8(zone.zoneAttCode)).mid(2, 4);
        for (int i = 0; i < kWriteZoneBurst; ++i) ctx_.link.sendCommand(p, frames::Command::WriteZone, write);
        c.reportedZoneValue = -1;
        zone.zoneDataReceived = false;
        for (int i = 0; i < kRequestZoneBurst; ++i) ctx_.link.sendCommand(p, frames::Command::RequestZone);
        done = true;
      }
    }

    if (!done && (c.a.attPending || c.b.attPending) && !c.attReportFresh) {
      done = true;  // confirmed only by a report that left the amplifier after the command
    } else if (!done && (c.a.attPending || c.b.attPending)) {
      // Confirmation of what was sent.
      if (c.a.attPending) {
        if (c.a.lastSent != m.reportedAttA) {
          sendAttenuation(p);
          done = true;
        } else {
          c.a.attPending = false;
          const auto d = fader::derive(m.reportedAttA, zone.zoneAttenuation);
          if (d.code != fader::code(c.a.faderPosition) && c.powerOn) sendAttenuation(p);
        }
      }
      if (!done && c.b.attPending) {
        if (c.b.lastSent == m.reportedAttB) {
          c.b.attPending = false;
          const auto d = fader::derive(m.reportedAttB, zone.zoneAttenuation);
          if (d.code != fader::code(c.b.faderPosition) && c.powerOn) sendAttenuation(p);
        } else {
          sendAttenuation(p);
        }
      }
    } else if (!done && !zoneValueMissing) {
      // Nothing pending: what the amplifier runs with was set there, or elsewhere.
      adoptZone(p);
      adoptChannel(p, 1);
      adoptChannel(p, 2);
    }
  }
  refreshMuteButtons(p);
  if (loading) ctx_.timers.start(TimerId::Delay3);
}

void FaderControl::adoptZone(int p) {
  const int zoneNumber = ctx_.ctl(p).zone;
  if (!AmpRegistry::validZone(zoneNumber)) return;
  Zone& zone = ctx_.reg.zone(zoneNumber);
  // A change of ours still on its way is not a change made elsewhere.
  if (zone.zonePending) return;
  if (zone.zoneAttCode == zone.zoneAttenuation) {
    zone.zoneDataReceived = true;
    return;
  }
  if (ctx_.timers.isActive(TimerId::TimerMax_Vum)) ctx_.timers.restart(TimerId::TimerMax_Vum);
  if (!zone.zoneDataReceived) {
    ctx_.link.sendCommand(p, frames::Command::RequestZone);
    return;
  }
  const int value = zone.zoneAttenuation;
  zone.zoneAttCode = value;
  all_.zones().showZoneFader(zoneNumber, fader::codeToFader(value & ~fader::kMuteBit), false);
  if ((value & fader::kMuteBit) != 0 && !zone.zoneMute) all_.mutes().toggleZoneMute(zoneNumber);
  ctx_.trace.trace(QStringLiteral("Etapa (%1): Rx Att_Zona = %2").arg(p).arg(value));
  all_.zones().attachZoneFader(zoneNumber);
}

void FaderControl::adoptChannel(int p, int channel) {
  ControlState& c = ctx_.ctl(p);
  ChannelControl& ch = c.channel(channel);
  const MonitorState& m = ctx_.mon(p);
  const int reported = channel == 1 ? m.reportedAttA : m.reportedAttB;
  const auto d = fader::derive(reported, ctx_.zoneOf(p).zoneAttenuation);
  switch (d.state) {
    case fader::ChannelState::Unmuted:
      if (ch.pressedMute) all_.mutes().setPressedLook(p, channel, false);
      break;
    case fader::ChannelState::ZoneMuted:
      if (!ch.pressedMute) all_.mutes().setPressedLook(p, channel, true);
      break;
    case fader::ChannelState::ChannelMuted:
      if (!ch.pressedMute && !ch.inducedMute) all_.mutes().setPressedLook(p, channel, true);
      break;
    case fader::ChannelState::OverflowMuted:
      break;
  }
  ch.attCode = d.code;
  const int pos = fader::codeToFader(d.code);
  if (ch.faderPosition != pos) {
    ch.faderAttached = false;
    ch.faderPosition = pos;
    showFader(p, channel);
    ctx_.trace.trace(QStringLiteral("Etapa (%1): Rx Att = %2").arg(p).arg(d.code));
  }
}

void FaderControl::refreshMuteButtons(int p) {
  const ControlState& c = ctx_.ctl(p);
  // Only a muted channel's button is redrawn: without one there is nothing to compare.
  if (!c.a.inducedMute && !c.a.pressedMute && !c.b.inducedMute && !c.b.pressedMute) return;
  ctx_.looks.updateAmp(p, [&c](AmpBlockLook& b) {
    for (int ch = 1; ch <= 2; ++ch) {
      const ChannelControl& s = c.channel(ch);
      if (s.inducedMute || s.pressedMute)
        botones::channelMute(b.channel(ch).mute, s.pressedMute, s.inducedMute);
    }
  });
}

}  // namespace corvane

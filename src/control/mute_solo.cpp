// Mutes, solos and the fader lock.
#include "control/mute_solo.h"

#include "control/control.h"
#include "control/fader_scale.h"
#include "monitor/botones.h"

#include <cmath>

namespace corvane {
namespace {

bool validChannel(int channel) { return channel == 1 || channel == 2; }

}  // namespace

// The button look combines the operator's own mute with one induced by solos.
void MuteSoloControl::showMute(int p, int channel) {
  const ChannelControl& ch = ctx_.ctl(p).channel(channel);
  ctx_.looks.updateAmp(p, [&](AmpBlockLook& b) {
    botones::channelMute(b.channel(channel).mute, ch.pressedMute, ch.inducedMute);
  });
}

void MuteSoloControl::showSolo(int p, int channel) {
  const bool solo = ctx_.ctl(p).channel(channel).solo;
  ctx_.looks.updateAmp(p, [&](AmpBlockLook& b) { botones::yellowWhile(b.channel(channel).solo, solo); });
}

void MuteSoloControl::showZoneButtons(int zone) {
  const Zone& z = ctx_.reg.zone(zone);
  ctx_.looks.updateZone(zone, [&z](ZoneStripLook& l) {
    botones::zoneMute(l.mute, z.zoneMute, z.zoneSilenced);
    botones::zoneSolo(l.solo, z.zoneSolo);
  });
}

// Only the flag and the master button change; zone and channel mutes are left to the caller.
void MuteSoloControl::clearMasterMute() {
  masterMute_ = false;
  ctx_.looks.updateMaster([](MasterStripLook& m) { botones::masterMute(m.mute, false); });
}

void MuteSoloControl::muteChannel(int p, int channel) {
  ChannelControl& ch = ctx_.ctl(p).channel(channel);
  ch.pressedMute = true;
  showMute(p, channel);
  // Bit 7 is added on top of the channel's code, so the fader's code underneath is kept for the
  // unmute.
  ch.attCode |= fader::kMuteBit;
  all_.faders().sendAttenuation(p);
  ch.attPending = true;
}

void MuteSoloControl::unmuteChannel(int p, int channel) {
  ChannelControl& ch = ctx_.ctl(p).channel(channel);
  ch.pressedMute = false;
  // The code is rebuilt from the fader position alone, which drops bit 7.
  ch.attCode = fader::code(ch.faderPosition);
  showMute(p, channel);  // stays red, raised, while a solo still mutes the channel
  all_.faders().sendAttenuation(p);
  ch.attPending = true;
}

void MuteSoloControl::setPressedLook(int p, int channel, bool pressed) {
  ctx_.ctl(p).channel(channel).pressedMute = pressed;
  showMute(p, channel);
}

void MuteSoloControl::toggleChannelMute(int p, int channel, Press press) {
  if (!ctx_.manager() || !AmpRegistry::validPosition(p) || !validChannel(channel)) return;
  if (press == Press::Click) ctx_.timers.stop(TimerId::Timer_Atenuadores);
  ControlState& c = ctx_.ctl(p);
  const QString side = channel == 1 ? QStringLiteral(" A") : QStringLiteral(" B");
  // The action is logged before the toggle, so its label names the change about to be made.
  ctx_.noteAction(
      p, channel,
      (c.channel(channel).pressedMute ? QStringLiteral("Unmute") : QStringLiteral("Mute")) + side);
  if (c.channel(channel).pressedMute) {
    // Releasing one channel ends the mute of its zone and the master mute.
    if (AmpRegistry::validZone(c.zone) && c.zone != 0) {
      ctx_.reg.zone(c.zone).zoneMute = false;
      showZoneButtons(c.zone);
    }
    clearMasterMute();
    // Only a click sends the zone fader again; other presses leave it.
    if (press == Press::Click && c.zone >= 1 && c.zone <= kMaxZones)
      all_.zones().zoneFaderAction(c.zone, ZoneFaderAction::Clicked);
    unmuteChannel(p, channel);
  } else {
    muteChannel(p, channel);
  }
}

void MuteSoloControl::toggleChannelSolo(int p, int channel, Press press) {
  if (!ctx_.manager() || !AmpRegistry::validPosition(p) || !validChannel(channel)) return;
  if (press == Press::Click) ctx_.timers.stop(TimerId::Timer_Atenuadores);
  ControlState& c = ctx_.ctl(p);
  // An amplifier outside any valid zone uses zone 0's record.
  const int zoneNumber = AmpRegistry::validZone(c.zone) ? c.zone : 0;
  Zone& zone = ctx_.reg.zone(zoneNumber);
  ChannelControl& own = c.channel(channel);
  if (own.solo) {
    own.solo = false;
    // Releasing a solo clears the zone's solo flag outright.
    zone.zoneChannelSolo = false;
  } else {
    // One soloed channel per zone (both of a bridged amplifier soloed on A).
    for (int i = 0; i < std::min(zone.zoneMemberCount, kMaxMembers); ++i) {
      const int q = zone.members.at(std::size_t(i));
      if (q == p) continue;
      // Every other member loses both solos; this amplifier's own solos are settled below.
      ctx_.ctl(q).a.solo = false;
      ctx_.ctl(q).b.solo = false;
      showSolo(q, 1);
      showSolo(q, 2);
    }
    if (channel == 1) {
      // Soloing A also solos B only for a click on a bridged amplifier. Soloing B clears A.
      c.b.solo = press == Press::Click && c.bridged;
    } else {
      c.a.solo = false;
    }
    own.solo = true;
    zone.zoneChannelSolo = true;
  }
  showSolo(p, 1);
  showSolo(p, 2);
  // Solo flags are settled before the mutes are recomputed for the whole zone.
  applySolo(zoneNumber);
}

void MuteSoloControl::applySolo(int zoneNumber) {
  if (!AmpRegistry::validZone(zoneNumber)) return;
  const Zone& zone = ctx_.reg.zone(zoneNumber);
  const int n = std::min(zone.zoneMemberCount, kMaxMembers);
  for (int i = 0; i < n; ++i) {
    const int q = zone.members.at(std::size_t(i));
    for (int channel = 1; channel <= 2; ++channel) {
      ChannelControl& ch = ctx_.ctl(q).channel(channel);
      bool induce = false;
      bool release = false;
      // Without a channel solo, a silenced zone mutes every channel not soloed and an unsilenced
      // zone releases all. With a channel solo, everything but the soloed channel is muted, and
      // that channel too when the zone is silenced. A soloed channel in a silenced zone without
      // zoneChannelSolo is left unchanged.
      if (!zone.zoneChannelSolo) {
        if (zone.zoneSilenced) {
          induce = !ch.solo;
        } else {
          release = true;
        }
      } else {
        induce = !ch.solo || zone.zoneSilenced;
        release = !induce;
      }
      if (induce) {
        ch.inducedMute = true;
        ch.attCode |= fader::kMuteBit;
      } else if (release) {
        ch.inducedMute = false;
        // A release keeps bit 7 while the operator's own mute holds it.
        if (!ch.pressedMute) ch.attCode = fader::code(ch.faderPosition);
      }
      showMute(q, channel);
    }
  }
  // Sends come after every member's codes are set, one command per amplifier.
  for (int i = 0; i < n; ++i) {
    const int q = zone.members.at(std::size_t(i));
    all_.faders().sendAttenuation(q);
    ctx_.ctl(q).a.attPending = true;
    ctx_.ctl(q).b.attPending = true;
  }
}

void MuteSoloControl::toggleZoneMute(int zoneNumber, bool bringToFront) {
  if (!ctx_.manager() || zoneNumber < 1 || zoneNumber > kMaxZones) return;
  // The reconciliation timer stops before the zone's mutes change.
  ctx_.timers.stop(TimerId::Timer_Atenuadores);
  Zone& zone = ctx_.reg.zone(zoneNumber);
  const int n = std::min(zone.zoneMemberCount, kMaxMembers);
  if (zone.zoneMute) {
    zone.zoneMute = false;
    if (bringToFront && ctx_.hooks.bringZoneToFront) ctx_.hooks.bringZoneToFront(zoneNumber);
    showZoneButtons(zoneNumber);
    clearMasterMute();
    for (int i = 0; i < n; ++i) {
      const int q = zone.members.at(std::size_t(i));
      // Only channels with a pressed mute are released.
      if (ctx_.ctl(q).a.pressedMute) unmuteChannel(q, 1);
      if (ctx_.ctl(q).b.pressedMute) unmuteChannel(q, 2);
    }
  } else {
    zone.zoneMute = true;
    if (bringToFront && ctx_.hooks.bringZoneToFront) ctx_.hooks.bringZoneToFront(zoneNumber);
    showZoneButtons(zoneNumber);
    for (int i = 0; i < n; ++i) {
      const int q = zone.members.at(std::size_t(i));
      // Channels already pressed are skipped, so muteChannel runs once per channel.
      if (!ctx_.ctl(q).a.pressedMute) muteChannel(q, 1);
      if (!ctx_.ctl(q).b.pressedMute) muteChannel(q, 2);
    }
  }
  // The zone's received-data flag is cleared before its fader is sent again as a click.
  zone.zoneDataReceived = false;
  all_.zones().zoneFaderAction(zoneNumber, ZoneFaderAction::Clicked);
}

void MuteSoloControl::toggleZoneSolo(int zoneNumber) {
  if (!ctx_.manager() || zoneNumber < 1 || zoneNumber > kMaxZones) return;
  AmpRegistry& r = ctx_.reg;
  const int active = std::min(r.activeZoneCount, kMaxZones);
  Zone& zone = r.zone(zoneNumber);
  if (zone.zoneSolo) {
    // Releasing the solo clears silencing in every active zone and recomputes its mutes; only the
    // released zone is brought to the front.
    zone.zoneSolo = false;
    for (int i = 0; i < active; ++i) {
      const int n = r.activeZones.at(std::size_t(i));
      if (n == zoneNumber && ctx_.hooks.bringZoneToFront) ctx_.hooks.bringZoneToFront(n);
      r.zone(n).zoneSilenced = false;
      showZoneButtons(n);
      applySolo(n);
    }
    showZoneButtons(zoneNumber);
    return;
  }
  // Only one zone holds a solo, so every active zone's solo is cleared first.
  for (int i = 0; i < active; ++i) {
    const int n = r.activeZones.at(std::size_t(i));
    r.zone(n).zoneSolo = false;
    showZoneButtons(n);
  }
  zone.zoneSilenced = false;
  zone.zoneSolo = true;
  if (ctx_.hooks.bringZoneToFront) ctx_.hooks.bringZoneToFront(zoneNumber);
  showZoneButtons(zoneNumber);
  for (int i = 0; i < active; ++i) {
    const int n = r.activeZones.at(std::size_t(i));
    if (n == zoneNumber) continue;
    // Every other active zone is silenced, and applySolo below then mutes its channels.
    r.zone(n).zoneSilenced = true;
    showZoneButtons(n);
  }
  for (int i = 0; i < active; ++i) applySolo(r.activeZones.at(std::size_t(i)));
}

void MuteSoloControl::toggleMasterMute() {
  AmpRegistry& r = ctx_.reg;
  const int active = std::min(r.activeZoneCount, kMaxZones);
  // The state before the press decides. On release, each muted zone is toggled off; on set, each
  // unmuted zone is toggled on. Zones already in the target state are left alone.
  const bool release = masterMute_;
  if (release) {
    clearMasterMute();
  } else {
    masterMute_ = true;
    ctx_.looks.updateMaster([](MasterStripLook& m) { botones::masterMute(m.mute, true); });
  }
  for (int i = 0; i < active; ++i) {
    const int n = r.activeZones.at(std::size_t(i));
    if (r.zone(n).zoneMute == release) toggleZoneMute(n, false);
  }
}

void MuteSoloControl::toggleLock(int p, Press press) {
  // A double click needs operate rights; any other press needs manager rights.
  const bool allowed = press == Press::DoubleClick ? ctx_.operate() : ctx_.manager();
  if (!allowed || !AmpRegistry::validPosition(p)) return;
  ControlState& c = ctx_.ctl(p);
  if (c.faderLock) {
    c.faderLock = false;
  } else {
    c.faderLock = true;
    // Both offsets are stored: A at -10 and B at -4 give AB = -6 and BA = 6.
    c.lockOffsetAB = int(std::lround(double(c.a.faderPosition - c.b.faderPosition)));
    c.lockOffsetBA = int(std::lround(double(c.b.faderPosition - c.a.faderPosition)));
  }
  const bool locked = c.faderLock;
  ctx_.looks.updateAmp(p, [locked](AmpBlockLook& b) { botones::yellowWhile(b.lock, locked); });
}

}  // namespace corvane

// Zones: membership, strips, the zone fader and value, indicators and dialogs.
#include "control/zone_control.h"

#include "control/control.h"
#include "control/fader_scale.h"
#include "monitor/botones.h"

namespace corvane {
namespace {

// Held after each telemetry request to a member of the newly selected zone while the meters show
// mains.
constexpr int kMainsWaitMs = 2000;
constexpr int kDeleteDisconnectBurst = 4;
// Passed to sendIdentifiers for each amplifier still listed after a deletion.
constexpr int kWriteIdentifiersBurst = 6;

}  // namespace

using namespace botones;

void ZoneControl::rebuildMembership() { ctx_.reg.rebuildMembership(); }

// The colours depend on currentZone_, so callers must update it before redrawing the old and new
// names.
void ZoneControl::showZoneName(int zone) {
  const bool selected = zone == currentZone_;
  const QString name = ctx_.reg.zone(zone).zoneName;
  ctx_.looks.updateZone(zone, [&](ZoneStripLook& l) {
    l.name.text = name;
    l.name.background = selected ? shade::DarkBlue : shade::LightBlue;
    l.name.colour = selected ? colour::White : colour::Black;
  });
}

// The buttons always start as "On" silver and "Off" lime whatever the power state.
// updateZoneIndicators or the power code set the real colours later. The stored position is
// rounded before its decibel text is made.
void ZoneControl::buildZoneStrip(int zone, int slot) {
  if (zone < 1 || zone > kMaxZones) return;
  const Zone& z = ctx_.reg.zone(zone);
  const int pos = fader::nearestPosition(z.faderPosition);
  const QString text = fader::decibelText(pos, false, ctx_.decimalSeparator);
  ctx_.looks.updateZone(zone, [&](ZoneStripLook& l) {
    l.visible = true;
    l.slot = slot;
    l.on.caption = QStringLiteral("On");
    l.on.colour = colour::Silver;
    l.on.hint = ZoneOnHint;
    l.off.caption = QStringLiteral("Off");
    l.off.colour = colour::Lime;
    l.off.hint = ZoneOffHint;
    l.fader.position = pos;
    l.fader.text = text;
    l.mute.caption = QStringLiteral("M");
    l.solo.caption = QStringLiteral("S");
    zoneMute(l.mute, z.zoneMute, z.zoneSilenced);
    zoneSolo(l.solo, z.zoneSolo);
  });
  showZoneName(zone);
}

// When the zoneSelected hook is set, it takes over: no bring-to-front and no telemetry changes
// happen here. Otherwise every amplifier 1..ampCount is told to send full telemetry only if it
// belongs to the selected zone.
void ZoneControl::selectZone(int zone) {
  if (zone == currentZone_ || !AmpRegistry::validZone(zone)) return;
  const int previous = currentZone_;
  currentZone_ = zone;
  if (AmpRegistry::validZone(previous)) showZoneName(previous);
  showZoneName(zone);
  if (ctx_.hooks.zoneSelected) {
    ctx_.hooks.zoneSelected(zone);
    return;
  }
  if (ctx_.hooks.bringZoneToFront) ctx_.hooks.bringZoneToFront(zone);
  const bool mains = ctx_.hooks.meterModeIsMains && ctx_.hooks.meterModeIsMains();
  for (int p = 1; p <= ctx_.ampCount(); ++p) {
    const bool shown = ctx_.ctl(p).zone == zone;
    ctx_.mon(p).fullTelemetry = shown;
    if (ctx_.hooks.sendTelemetryRequest) ctx_.hooks.sendTelemetryRequest(p);
    if (shown && mains) ctx_.timers.hold(kMainsWaitMs);
  }
}

// Changes only the selection and the name colours, with no hooks or telemetry requests.
void ZoneControl::selectZonePanel(int zone) {
  if (!AmpRegistry::validZone(zone) || zone == currentZone_) return;
  const int previous = currentZone_;
  currentZone_ = zone;
  if (previous >= 1 && previous <= kMaxZones) showZoneName(previous);
  if (zone >= 1) showZoneName(zone);
}

void ZoneControl::grabZoneFader(int zone) {
  if (zone >= 1 && zone <= kMaxZones) attachZoneFader(zone);
}

// Movements are ignored unless the fader was attached through grabZoneFader or showZoneFader with
// attach set.
void ZoneControl::zoneFaderMoved(int zone, double position) {
  if (!ctx_.manager() || zone < 1 || zone > kMaxZones || !attached_.at(std::size_t(zone))) return;
  ctx_.reg.zone(zone).faderPosition = fader::nearestPosition(position);
  zoneFaderAction(zone, ZoneFaderAction::Moved);
}

void ZoneControl::zoneFaderClicked(int zone) {
  if (!ctx_.manager() || zone < 1 || zone > kMaxZones) return;
  zoneFaderAction(zone, ZoneFaderAction::Clicked);
}

void ZoneControl::zoneFaderReleased(int zone) {
  if (!ctx_.manager() || zone < 1 || zone > kMaxZones) return;
  zoneFaderAction(zone, ZoneFaderAction::Released);
}

void ZoneControl::showZoneFader(int zone, int position, bool attach) {
  if (!AmpRegistry::validZone(zone)) return;
  const int pos = fader::nearestPosition(position);
  ctx_.reg.zone(zone).faderPosition = pos;
  const QString text = fader::decibelText(pos, false, ctx_.decimalSeparator);
  ctx_.looks.updateZone(zone, [&](ZoneStripLook& l) {
    l.fader.position = pos;
    l.fader.text = text;
  });
  attached_.at(std::size_t(zone)) = attach;
}

// zoneAttCode is the rounded position's code with the mute bit ORed in while the zone is muted. A
// move sends only each member's attenuation. A click or release also writes the zone value, using
// 4 bytes taken from offset 2 of the built frame. zonePending is set on move and click but not on
// release. A zone with no members only has its strip redrawn.
void ZoneControl::zoneFaderAction(int zoneNumber, ZoneFaderAction action) {
  if (zoneNumber < 1 || zoneNumber > kMaxZones) return;
  ctx_.timers.stop(TimerId::Timer_Atenuadores);
  Zone& zone = ctx_.reg.zone(zoneNumber);
  const int pos = fader::nearestPosition(zone.faderPosition);
  zone.zoneAttCode = fader::code(pos) | (zone.zoneMute ? fader::kMuteBit : 0);
  showZoneFader(zoneNumber, pos, attached_.at(std::size_t(zoneNumber)));
  const QByteArray write = frames::buildWriteZone(quint8(zoneNumber), quint8(zone.zoneAttCode)).mid(2, 4);
  for (int i = 0; i < std::min(zone.zoneMemberCount, kMaxMembers); ++i) {
    const int p = zone.members.at(std::size_t(i));
    // What a member said before this change proves nothing about the new value.
    ctx_.ctl(p).reportedZoneValue = -1;
    all_.faders().sendAttenuation(p);
    if (action != ZoneFaderAction::Moved) ctx_.link.sendCommand(p, frames::Command::WriteZone, write);
    ctx_.reg.snapshot(p).zoneAttenuation = zone.zoneAttCode;
    if (action != ZoneFaderAction::Released) zone.zonePending = true;
    ctx_.ctl(p).a.attPending = true;
    zone.zoneDataReceived = false;
    ctx_.link.sendCommand(p, frames::Command::RequestZone);
    // Timer_ATT_Zona drives pollZoneData, which asks again until replies arrive.
    ctx_.timers.start(TimerId::Timer_ATT_Zona);
  }
}

// The zone value is the payload's second byte. Payloads shorter than two bytes are ignored.
void ZoneControl::noteZoneReply(int p, QByteArrayView payload) {
  if (!AmpRegistry::validPosition(p) || payload.size() < 2) return;
  ctx_.ctl(p).reportedZoneValue = quint8(payload.at(1));
}

// An amplifier with no valid zone counts as holding it. Otherwise its last reply must equal the
// zone's current code.
bool ZoneControl::holdsZoneValue(int p) const {
  const ControlState& c = ctx_.reg.amp(p).control;
  if (!AmpRegistry::validZone(c.zone)) return true;
  return c.reportedZoneValue == ctx_.reg.zone(c.zone).zoneAttCode;
}

// Only connected, switched-on members must hold the value. An empty zone passes.
bool ZoneControl::zoneValueEverywhere(int zone) const {
  const Zone& z = ctx_.reg.zone(zone);
  for (int i = 0; i < std::min(z.zoneMemberCount, kMaxMembers); ++i) {
    const int q = z.members.at(std::size_t(i));
    const AmpRecord& a = ctx_.reg.amp(q);
    if (a.monitor.connected && a.control.powerOn && !holdsZoneValue(q)) return false;
  }
  return true;
}

// Asks every listed amplifier that has not yet sent its zone data. The count rises per request and
// falls per amplifier already received, and the timer is restarted only while requests outnumber
// received amplifiers.
void ZoneControl::pollZoneData() {
  ctx_.timers.stop(TimerId::Timer_ATT_Zona);
  int count = 0;
  const AmpRegistry& r = ctx_.reg;
  for (int k = 1; k <= std::min(r.displayCount, kMaxAmps); ++k) {
    const int p = r.displayOrder.at(std::size_t(k));
    if (!AmpRegistry::validPosition(p)) continue;
    if (r.amp(p).zoneReceived) {
      --count;
    } else {
      ctx_.link.sendCommand(p, frames::Command::RequestZone);
      ++count;
    }
  }
  if (count > 0) ctx_.timers.start(TimerId::Timer_ATT_Zona);
}

// An amplifier runs when it reports on or runs directly. The zone's off light shows when any
// member is not running or is disconnected. The attenuation light shows when any channel's code
// plus the zone code exceeds 19, for example 12 + 8 = 20, or when any channel mute is on. All
// members running gives "On" lime and "Off" silver. None running gives the reverse. A mix leaves
// both silver.
void ZoneControl::updateZoneIndicators() {
  AmpRegistry& r = ctx_.reg;
  bool anyAtt = false;
  for (int i = 0; i < std::min(r.activeZoneCount, kMaxZones); ++i) {
    const int zoneNumber = r.activeZones.at(std::size_t(i));
    const Zone& zone = r.zone(zoneNumber);
    const int n = std::min(zone.zoneMemberCount, kMaxMembers);
    bool off = false;
    bool att = false;
    int on = 0;
    Rgb onColour = ctx_.looks.zone(zoneNumber).on.colour;
    Rgb offColour = ctx_.looks.zone(zoneNumber).off.colour;
    for (int k = 0; k < n; ++k) {
      const int p = zone.members.at(std::size_t(k));
      const ControlState& c = ctx_.ctl(p);
      const MonitorState& m = ctx_.mon(p);
      const bool runs = m.reportedOn || m.directOn;
      if (!runs || !m.connected) off = true;
      if (!runs) onColour = colour::Silver;
      if (c.a.attCode + zone.zoneAttCode > 19 || c.b.attCode + zone.zoneAttCode > 19 || c.a.pressedMute ||
          c.b.pressedMute || c.a.inducedMute || c.b.inducedMute) {
        att = true;
      }
      if (runs && m.connected) {
        ++on;
        offColour = colour::Silver;
      } else {
        onColour = colour::Silver;
      }
    }
    if (n > 0 && on == n) {
      onColour = colour::Lime;
      offColour = colour::Silver;
    } else if (on == 0) {
      offColour = colour::Lime;
      onColour = colour::Silver;
    }
    // A running sequence owns the "On" button: yellow until its end turns it lime.
    if (zone.zoneSequenceActive) onColour = ctx_.looks.zone(zoneNumber).on.colour;
    ctx_.looks.updateZone(zoneNumber, [&](ZoneStripLook& l) {
      l.offLight.on = off;
      l.offLight.colour = colour::Red;
      l.attenuation.on = att;
      l.attenuation.colour = colour::Red;
      l.on.colour = onColour;
      l.off.colour = offColour;
    });
    // The master off light is only switched on here. updateProtectionIndicators recomputes it from
    // the zones' off lights.
    if (off) ctx_.looks.updateMaster([](MasterStripLook& m) { m.offLight.on = true; });
    if (att) {
      anyAtt = true;
      ctx_.looks.updateMaster([](MasterStripLook& m) { m.attenuation.on = true; });
    }
  }
  if (!anyAtt) ctx_.looks.updateMaster([](MasterStripLook& m) { m.attenuation.on = false; });
}

// Reads the protection and off lights already set on the amplifier and zone looks. For current
// master values it has to run after those looks, including updateZoneIndicators, are updated.
void ZoneControl::updateProtectionIndicators() {
  AmpRegistry& r = ctx_.reg;
  bool anyProt = false;
  bool anyOff = false;
  for (int i = 0; i < std::min(r.activeZoneCount, kMaxZones); ++i) {
    const int zoneNumber = r.activeZones.at(std::size_t(i));
    const Zone& zone = r.zone(zoneNumber);
    bool prot = false;
    for (int k = 0; k < std::min(zone.zoneMemberCount, kMaxMembers); ++k) {
      const AmpBlockLook& b = ctx_.looks.amp(zone.members.at(std::size_t(k)));
      if (b.a.protection.on || b.b.protection.on) prot = true;
    }
    ctx_.looks.updateZone(zoneNumber, [prot](ZoneStripLook& l) {
      l.protection.on = prot;
      l.protection.colour = colour::Red;
    });
    anyProt = anyProt || prot;
    anyOff = anyOff || ctx_.looks.zone(zoneNumber).offLight.on;
  }
  ctx_.looks.updateMaster([&](MasterStripLook& m) {
    m.protection.on = anyProt;
    m.offLight.on = anyOff;
  });
}

// Names map to zones 1, 2, … in order. Names beyond kMaxZones are ignored, zones without a name
// keep theirs, and each name is cut to kMaxName characters.
void ZoneControl::renameZones(const QStringList& names) {
  for (int z = 1; z <= kMaxZones && z <= names.size(); ++z) {
    ctx_.reg.zone(z).zoneName = names.at(z - 1).left(ZoneNamesDialog::kMaxName);
    showZoneName(z);
  }
}

bool ZoneControl::refuseNewZone() {
  if (ctx_.reg.zoneCount < kMaxZones) return false;
  ctx_.prompts.showMessage(NewZoneDialog::kAllInUse);
  return true;
}

// Returns 0 when all kMaxZones are in use, after showing the message. Otherwise it returns the
// next number after zoneCount.
int ZoneControl::createZone(const QString& name) {
  AmpRegistry& r = ctx_.reg;
  if (refuseNewZone()) return 0;
  const int zone = ++r.zoneCount;
  r.zone(zone).zoneName = name.left(NewZoneDialog::kMaxName);
  r.zone(zone).zoneListed = true;
  showZoneName(zone);
  return zone;
}

// Confirmation comes from the hook when set. Otherwise it comes from the dialog, where only the
// first button, "OK", confirms.
void ZoneControl::deleteAmplifier(int p) {
  if (p <= 0 || !AmpRegistry::validPosition(p) || p > ctx_.ampCount()) {
    ctx_.prompts.showMessage(DeleteAmpDialog::kNoneSelected);
    return;
  }
  const bool confirmed = ctx_.hooks.confirmDeleteAmplifier
                             ? ctx_.hooks.confirmDeleteAmplifier()
                             : ctx_.prompts.ask(DeleteAmpDialog::kWarning, DeleteAmpDialog::kText,
                                                {QStringLiteral("OK"), QStringLiteral("Cancel")}) == 0;
  if (!confirmed) return;
  AmpRegistry& r = ctx_.reg;
  ctx_.ctl(p).deleted = true;
  for (int i = 0; i < kDeleteDisconnectBurst; ++i) ctx_.link.sendCommand(p, frames::Command::Disconnect);
  r.displayCount = std::max(0, r.displayCount - 1);
  // displayOrder is rebuilt from every position not marked deleted, in position order. For
  // example, deleting 2 of 4 gives entries 1, 3, 4 and displayCount 3.
  int k = 0;
  r.displayOrder.fill(0);
  for (int q = 1; q <= ctx_.ampCount() && k < kMaxAmps; ++q) {
    if (!ctx_.ctl(q).deleted) r.displayOrder.at(std::size_t(++k)) = q;
  }
  r.displayCount = k;
  rebuildMembership();
  if (ctx_.hooks.rebuildWindow) ctx_.hooks.rebuildWindow();
  for (int i = 1; i <= k; ++i) {
    const int q = r.displayOrder.at(std::size_t(i));
    ctx_.mon(q).fullTelemetry = true;
    if (ctx_.hooks.sendTelemetryRequest) ctx_.hooks.sendTelemetryRequest(q);
  }
  ctx_.timers.start(TimerId::Timer2);
  for (int i = 1; i <= k; ++i) {
    const int q = r.displayOrder.at(std::size_t(i));
    ctx_.link.sendIdentifiers(q, kWriteIdentifiersBurst);
  }
}

}  // namespace corvane

// The remote port over the application core: reads in the window's units, and each action the
// click on the same control runs.
#include "app/remote_adapter.h"

#include "app/app_core.h"
#include "control/fader_scale.h"

#include <algorithm>

namespace corvane {

// Takes over the report's single line listener for this object's lifetime and fans each line out
// to listeners_ in the order they were added.
AppRemotePort::AppRemotePort(AppCore& core) : core_(core) {
  // The report has one listener: this port hands each line to every remote listener.
  core_.report().setLineListener([this](const QString& line) {
    // Iterating a copy keeps removal during dispatch harmless. A listener added during dispatch
    // first hears the next line.
    const auto listeners = listeners_;  // a listener may remove itself
    for (const auto& [handle, listener] : listeners) listener(line);
  });
}

// Clearing the listener keeps the report from calling into a destroyed port.
AppRemotePort::~AppRemotePort() { core_.report().setLineListener({}); }

OperatingMode AppRemotePort::mode() const { return core_.mode; }
bool AppRemotePort::modalOpen() const { return core_.prompts().modalOpen(); }

int AppRemotePort::ampCount() const { return std::clamp(core_.registry().ampCount, 0, kMaxAmps); }

// An amplifier exists at a position from 1 to the clamped count whose control record is not marked
// deleted.
bool AppRemotePort::ampExists(int p) const {
  return p >= 1 && p <= ampCount() && !core_.registry().amp(p).control.deleted;
}

bool AppRemotePort::zoneExists(int z) const {
  return z >= 1 && z <= kMaxZones && core_.registry().zone(z).zoneActive;
}

// Flags become 0 or 1. Channel 1 of a bridged amplifier reports twice the fader's decibels, so a
// fader at -6 dB reads -12.
remote::AmpState AppRemotePort::ampState(int p) const {
  const AmpRecord& a = core_.registry().amp(p);
  const MonitorState& m = a.monitor;
  const ControlState& c = a.control;
  remote::AmpState r;
  r.power = m.reportedOn ? 1 : 0;
  r.standBy = m.standBy ? 1 : 0;
  r.connected = m.connected ? 1 : 0;
  for (int ch = 1; ch <= 2; ++ch) {
    const ChannelControl& cc = c.channel(ch);
    remote::ChannelState& out = r.channels.at(std::size_t(ch - 1));
    const bool doubled = ch == 1 && c.bridged;
    out.attenuation = float(fader::decibels(cc.faderPosition) * (doubled ? 2 : 1));
    out.mute = cc.pressedMute || cc.inducedMute ? 1 : 0;
    out.solo = cc.solo ? 1 : 0;
    out.protection = (ch == 1 ? m.protA : m.protB) ? 1 : 0;
    out.temperature = (ch == 1 ? m.tempAlarmA : m.tempAlarmB) ? 1 : 0;
    out.clip = (ch == 1 ? m.clipA : m.clipB) ? 1 : 0;
    out.loadImpedance = ch == 1 ? m.loadZA : m.loadZB;
    out.loadAlarm = cc.loadAlarm ? 1 : 0;
    out.meter = ch == 1 ? m.meterValueA : m.meterValueB;
  }
  return r;
}

remote::AmpIdentity AppRemotePort::ampIdentity(int p) const {
  const AmpRecord& a = core_.registry().amp(p);
  const AmpBlockLook& look = core_.looks().amp(p);
  remote::AmpIdentity id;
  id.position = p;
  id.name = look.name.text;
  id.address = a.ipAddress;
  id.zone = a.control.zone;
  id.bridged = a.control.bridged;
  id.powerSwitchable = look.powerAction != AmpBlockLook::PowerAction::None;
  return id;
}

remote::ZoneState AppRemotePort::zoneState(int z) const {
  const Zone& zone = core_.registry().zone(z);
  remote::ZoneState s;
  s.number = z;
  s.name = zone.zoneName;
  // The member count is clamped to the array: a zoneMemberCount of 5 with 4 slots copies 4
  // members, and a negative count copies none.
  const int count = std::clamp(zone.zoneMemberCount, 0, int(zone.members.size()));
  s.members.assign(zone.members.begin(), zone.members.begin() + count);
  s.attenuation = float(fader::decibels(zone.faderPosition));
  s.mute = zone.zoneMute ? 1 : 0;
  s.solo = zone.zoneSolo ? 1 : 0;
  s.onCount = zone.zoneOnCount;
  s.sequenceActive = zone.zoneSequenceActive ? 1 : 0;
  s.loadAlarm = zone.zoneLoadAlarm ? 1 : 0;
  return s;
}

remote::MasterState AppRemotePort::masterState() const {
  return {core_.control().mutes().masterMute() ? 1 : 0};
}

// Returns -1 when no reply was ever recorded (a negative lastReplyMs), otherwise the elapsed
// milliseconds, floored at 0 if the clock reads earlier than the reply.
qint64 AppRemotePort::msSinceLastReply(int p) const {
  const qint64 last = core_.registry().amp(p).lastReplyMs;
  return last < 0 ? -1 : std::max<qint64>(0, core_.timers().nowMs() - last);
}

remote::LinkCounters AppRemotePort::linkCounters() const {
  return {core_.reception().datagramsIn(), core_.link().datagramsOut(), core_.link().sendFailures()};
}

// Doubled for a bridged channel 1, as in ampState, so the reported range matches the reported
// values.
double AppRemotePort::channelBottomDb(int p, int channel) const {
  const bool doubled = channel == 1 && core_.registry().amp(p).control.bridged;
  return fader::decibels(fader::kBottom) * (doubled ? 2 : 1);
}

double AppRemotePort::zoneBottomDb() const { return fader::decibels(fader::kBottom); }

bool AppRemotePort::powerCommanded(int p) const { return core_.registry().amp(p).control.powerOn; }

bool AppRemotePort::channelMutePressed(int p, int channel) const {
  return core_.registry().amp(p).control.channel(channel).pressedMute;
}

void AppRemotePort::togglePower(int p) { core_.control().power().togglePower(p); }

// The value goes through as text with three decimals, so 6.25 becomes "6.250".
void AppRemotePort::setChannelAttenuation(int p, int channel, double db) {
  // The typed-value path: the least fader row that attenuates at least this much.
  core_.control().faders().decibelsTyped(p, channel, QString::number(db, 'f', 3));
}

void AppRemotePort::toggleChannelMute(int p, int channel) {
  core_.control().mutes().toggleChannelMute(p, channel);
}
void AppRemotePort::toggleChannelSolo(int p, int channel) {
  core_.control().mutes().toggleChannelSolo(p, channel);
}
void AppRemotePort::startZoneOn(int z) { core_.control().power().startZoneSequence(z); }
void AppRemotePort::zoneOff(int z) { core_.control().power().switchZoneOff(z); }

// A decibel value with no fader position falls back to kBottom. The strip shows the position, then
// the click runs as it would from the window.
void AppRemotePort::setZoneAttenuation(int z, double db) {
  core_.control().zones().showZoneFader(z, fader::positionForDecibels(db).value_or(fader::kBottom), true);
  core_.control().zones().zoneFaderClicked(z);
}

void AppRemotePort::toggleZoneMute(int z) { core_.control().mutes().toggleZoneMute(z); }
void AppRemotePort::toggleZoneSolo(int z) { core_.control().mutes().toggleZoneSolo(z); }
void AppRemotePort::masterOn() { core_.control().power().masterOn(); }
void AppRemotePort::masterOff() { core_.control().power().masterOff(); }
void AppRemotePort::toggleMasterMute() { core_.control().mutes().toggleMasterMute(); }

// A preset exists when the slot's file is present in the file store.
bool AppRemotePort::presetExists(int slot) const {
  Persistence& p = core_.persistence();
  return p.fileStore().exists(p.scenes().slotPath(slot));
}

void AppRemotePort::loadPreset(int slot) { core_.persistence().scenes().loadQuickPreset(slot); }

// Returns true only for a usable stored password that is not the blank one. The blank test is
// computed once per stored text and cached in blank_, which is why the const method fills a
// mutable member.
bool AppRemotePort::isSet(PasswordKind kind) const {
  const StoredPassword& stored = core_.persistence().access().password(kind);
  if (!stored.usable()) return false;  // matches no entry: nobody comes in with it
  const QString key = stored.storedText();
  auto found = blank_.constFind(key);
  if (found == blank_.constEnd()) found = blank_.insert(key, stored.matches(QString()));
  return !found.value();
}

bool AppRemotePort::passwordSet() const { return isSet(PasswordKind::Manager) || isSet(PasswordKind::User); }

// The second argument to checkEntry is false here; a blank entry never reaches it.
OperatingMode AppRemotePort::checkPassword(const QString& entry) {
  // The blank password lets nobody in from the network, whatever the settings hold.
  if (padPassword(entry).trimmed().isEmpty()) return OperatingMode::None;
  return core_.persistence().access().checkEntry(entry, false);
}

void AppRemotePort::report(int position, int channel, const QString& text) {
  core_.report().reportEvent(position, channel, text);
}

// Handles start at 1 and only increase, so a removed handle is not handed out again.
int AppRemotePort::addReportListener(LineListener listener) {
  const int handle = nextListener_++;
  listeners_.emplace_back(handle, std::move(listener));
  return handle;
}

// Removes every entry with that handle; an unknown handle changes nothing.
void AppRemotePort::removeReportListener(int handle) {
  std::erase_if(listeners_, [handle](const auto& l) { return l.first == handle; });
}

}  // namespace corvane

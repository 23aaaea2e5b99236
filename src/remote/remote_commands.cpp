// The shared command table: mode, desk, existence and range checks, then the click's action.
#include "remote/remote_commands.h"

#include "access/access_control.h"

#include <cmath>

namespace corvane::remote {

// Power, zone off and master off need only Operate; every other kind, including ZoneOn and
// MasterOn, needs Adjust. Read is never returned here.
Needs needsOf(CommandKind kind) {
  switch (kind) {
    case CommandKind::AmpPower:
    case CommandKind::ZoneOff:
    case CommandKind::MasterOff:
      return Needs::Operate;
    default:
      return Needs::Adjust;
  }
}

bool actsOnAmplifier(CommandKind kind) {
  return kind == CommandKind::AmpPower || kind == CommandKind::ChannelAtt ||
         kind == CommandKind::ChannelMute || kind == CommandKind::ChannelSolo;
}

bool actsOnZone(CommandKind kind) {
  return kind == CommandKind::ZoneOn || kind == CommandKind::ZoneOff || kind == CommandKind::ZoneAtt ||
         kind == CommandKind::ZoneMute || kind == CommandKind::ZoneSolo;
}

bool takesSwitch(CommandKind kind) {
  return kind == CommandKind::AmpPower || kind == CommandKind::ChannelMute ||
         kind == CommandKind::ChannelSolo || kind == CommandKind::ZoneMute || kind == CommandKind::ZoneSolo ||
         kind == CommandKind::MasterMute;
}

bool takesDecibels(CommandKind kind) {
  return kind == CommandKind::ChannelAtt || kind == CommandKind::ZoneAtt;
}

QString modeName(OperatingMode mode) {
  const QString text = AccessControl::modeText(mode);
  return text.isEmpty() ? remote_text::NoMode : text;
}

// The open modal is checked first, so it refuses even a command the mode allows; a Needs::Read
// command would pass any mode.
QString accessRefusal(const RemotePort& port, CommandKind kind, OperatingMode mode) {
  // Nothing is queued for later: an action run inside the suspended one would finish out of
  // order, and one run after the answer would act on what the operator has just decided.
  if (port.modalOpen()) return remote_text::Busy;
  const Needs needs = needsOf(kind);
  const bool allowed = needs == Needs::Adjust    ? mayAdjust(mode)
                       : needs == Needs::Operate ? mayOperate(mode)
                                                 : true;
  if (!allowed) return remote_text::ModeRefused.arg(modeName(mode));
  return {};
}

namespace {

Outcome refuse(const QString& why) { return {why, {}}; }

bool channelMuted(const RemotePort& port, int p, int channel) { return port.channelMutePressed(p, channel); }

// Indexes channels 0 and 1 from channel 1 or 2, which execute checks before it calls this.
bool channelSoloed(const RemotePort& port, int p, int channel) {
  return port.ampState(p).channels.at(std::size_t(channel - 1)).solo != 0;
}

}  // namespace

// Checks existence, then the channel, then the value, and only then acts; any refusal returns
// before the port is touched, and a done command returns what for its report line.
Outcome execute(RemotePort& port, const Command& c) {
  using namespace remote_text;
  const int n = c.number;
  if (actsOnAmplifier(c.kind) && !port.ampExists(n)) return refuse(NoAmplifier.arg(n));
  if (actsOnZone(c.kind) && !port.zoneExists(n)) return refuse(NoZone.arg(n));
  // AmpPower acts on an amplifier but has no channel, so its channel is never checked.
  const bool onChannel = actsOnAmplifier(c.kind) && c.kind != CommandKind::AmpPower;
  if (onChannel && c.channel != 1 && c.channel != 2) return refuse(OutOfRange.arg(c.channel));

  Outcome out;
  // A switch takes 0 or 1; it acts only when the state differs, as one click would change it.
  bool on = false;
  // Example: value 1 sets on and what " 1"; value 2 is refused as "out of range: 2".
  if (takesSwitch(c.kind)) {
    if (!c.value) return refuse(MissingValue);
    const int v = *c.value;
    if (v != 0 && v != 1) return refuse(OutOfRange.arg(v));
    on = v == 1;
    out.what = QStringLiteral(" %1").arg(v);
  }
  // Attenuations in dB as the boxes show them, up to the fader's bottom row.
  double db = 0;
  // Example: ChannelAtt 6 with a bottom of 40 gives " 6.0 dB"; -1, NaN or 41 is refused. The
  // bottom depends on the channel, doubled for a bridged channel A.
  if (takesDecibels(c.kind)) {
    if (!c.db) return refuse(MissingValue);
    const double v = *c.db;
    const double bottom =
        c.kind == CommandKind::ChannelAtt ? port.channelBottomDb(n, c.channel) : port.zoneBottomDb();
    if (!std::isfinite(v) || v < 0 || v > bottom) return refuse(OutOfRange.arg(v));
    db = v;
    out.what = QStringLiteral(" %1 dB").arg(v, 0, 'f', 1);
  }

  switch (c.kind) {
    case CommandKind::AmpPower:
      // An amplifier that runs directly is refused before any toggle.
      if (!port.ampIdentity(n).powerSwitchable) return refuse(RunsDirectly.arg(n));
      if (port.powerCommanded(n) != on) port.togglePower(n);
      return out;
    case CommandKind::ChannelAtt:
      // Attenuations are set every time, with no comparison against the current value.
      port.setChannelAttenuation(n, c.channel, db);
      return out;
    case CommandKind::ChannelMute:
      if (channelMuted(port, n, c.channel) != on) port.toggleChannelMute(n, c.channel);
      return out;
    case CommandKind::ChannelSolo:
      if (channelSoloed(port, n, c.channel) != on) port.toggleChannelSolo(n, c.channel);
      return out;
    // Zone on and master on carry no value and run on every request.
    case CommandKind::ZoneOn:
      port.startZoneOn(n);
      return out;
    case CommandKind::ZoneOff:
      port.zoneOff(n);
      return out;
    case CommandKind::ZoneAtt:
      port.setZoneAttenuation(n, db);
      return out;
    case CommandKind::ZoneMute:
      if ((port.zoneState(n).mute != 0) != on) port.toggleZoneMute(n);
      return out;
    case CommandKind::ZoneSolo:
      if ((port.zoneState(n).solo != 0) != on) port.toggleZoneSolo(n);
      return out;
    case CommandKind::MasterOn:
      port.masterOn();
      return out;
    case CommandKind::MasterOff:
      port.masterOff();
      return out;
    case CommandKind::MasterMute:
      if ((port.masterState().mute != 0) != on) port.toggleMasterMute();
      return out;
    // PresetLoad is no switch, so its value is checked here: slots 0 to 5, and the file must
    // exist.
    case CommandKind::PresetLoad: {
      if (!c.value) return refuse(MissingValue);
      const int slot = *c.value;
      if (slot < 0 || slot > 5) return refuse(OutOfRange.arg(slot));
      // A missing file would open a message box at the desk; the sender hears of it instead.
      if (!port.presetExists(slot)) return refuse(PresetMissing.arg(slot));
      out.what = QStringLiteral(" %1").arg(slot);
      port.loadPreset(slot);
      return out;
    }
  }
  return out;
}

// A refused command never reaches execute's checks or actions.
Outcome runCommand(RemotePort& port, const Command& command, OperatingMode mode) {
  if (QString refused = accessRefusal(port, command.kind, mode); !refused.isEmpty()) return refuse(refused);
  return execute(port, command);
}

// Zone, master and preset commands report at position 0, the desk.
int reportPosition(const Command& command) { return actsOnAmplifier(command.kind) ? command.number : 0; }

int reportChannel(const Command& command) {
  return actsOnAmplifier(command.kind) && command.kind != CommandKind::AmpPower ? command.channel : 0;
}

}  // namespace corvane::remote

// The commands remote control may give, whatever carries them (OSC, the web page): what each
// needs of the operating mode, and the one place that checks a command and runs it through
// the click on the same control.
#pragma once

#include "core/operating_mode.h"
#include "remote/remote_port.h"

#include <QString>

#include <optional>

namespace corvane::remote {

// Refusals a remote sender hears, the same for every transport.
namespace remote_text {
inline const QString ModeRefused = QStringLiteral("%1: not allowed");
inline const QString NoMode = QStringLiteral("No operating mode");
inline const QString NoAmplifier = QStringLiteral("no amplifier at position %1");
inline const QString NoZone = QStringLiteral("no zone %1");
inline const QString OutOfRange = QStringLiteral("out of range: %1");
inline const QString RunsDirectly = QStringLiteral("amplifier %1 runs directly");
inline const QString PresetMissing = QStringLiteral("no preset S%1");
inline const QString Busy = QStringLiteral("busy: a question is open on the desk");
// A transport that does not type-check its arguments itself left one out.
inline const QString MissingValue = QStringLiteral("missing value");
}  // namespace remote_text

// What a request needs of the operating mode: the same as a click on the same control.
enum class Needs { Read, Operate, Adjust };

enum class CommandKind {
  AmpPower,
  ChannelAtt,
  ChannelMute,
  ChannelSolo,
  ZoneOn,
  ZoneOff,
  ZoneAtt,
  ZoneMute,
  ZoneSolo,
  MasterOn,
  MasterOff,
  MasterMute,
  PresetLoad,
};

struct Command {
  CommandKind kind = CommandKind::MasterMute;
  int number = 0;            // position or zone
  int channel = 0;           // 1 A, 2 B; 0 for the commands of no channel
  std::optional<int> value;  // a switch's 0 or 1, a preset's slot
  std::optional<double> db;  // an attenuation as the boxes show it
};

[[nodiscard]] Needs needsOf(CommandKind kind);
[[nodiscard]] bool actsOnAmplifier(CommandKind kind);
[[nodiscard]] bool actsOnZone(CommandKind kind);
[[nodiscard]] bool takesSwitch(CommandKind kind);    // value 0 or 1
[[nodiscard]] bool takesDecibels(CommandKind kind);  // db

// The mode's name as the window shows it, or "No operating mode".
[[nodiscard]] QString modeName(OperatingMode mode);

struct Outcome {
  QString refused;  // empty when done
  QString what;     // the value as the report line ends with it (" 1", " 6.0 dB")
  [[nodiscard]] bool done() const { return refused.isEmpty(); }
};

// The desk and the mode: the refusal, empty when a command of `kind` may go on. `mode` is what
// the sender may do now (the desk's mode, or less for a web session).
[[nodiscard]] QString accessRefusal(const RemotePort& port, CommandKind kind, OperatingMode mode);
// The command's amplifier or zone, its values, then the click's action. A switch acts only
// when the state differs, as one click would change it.
Outcome execute(RemotePort& port, const Command& command);
// Both in order, for a transport without a budget of its own between them.
Outcome runCommand(RemotePort& port, const Command& command, OperatingMode mode);

// Where the report line of a done command goes: the amplifier and channel, or the desk.
[[nodiscard]] int reportPosition(const Command& command);
[[nodiscard]] int reportChannel(const Command& command);

}  // namespace corvane::remote

// The web remote's messages as JSON text: the page's commands read into the remote commands,
// and the server's hello, state, changes, report lines and answers written out.
#pragma once

#include "core/operating_mode.h"
#include "remote/remote_commands.h"
#include "remote/remote_port.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace corvane::remote {

namespace web_text {
inline const QString TooLarge = QStringLiteral("message larger than %1 bytes");
inline const QString NotJson = QStringLiteral("not JSON");
inline const QString NotObject = QStringLiteral("not an object");
inline const QString MissingId = QStringLiteral("missing id");
inline const QString UnknownCommand = QStringLiteral("unknown command");
inline const QString Missing = QStringLiteral("missing %1");
inline const QString WrongType = QStringLiteral("wrong type: %1 expected %2");
inline const QString OutOfRange = QStringLiteral("out of range: %1");
}  // namespace web_text

// The largest text message the page may send; the WebSocket closes on a larger one.
inline constexpr int kMaxWebMessageBytes = 4096;

// One message of the page: its id when it could be read, and the command or the refusal.
struct WebRequest {
  std::optional<qint64> id;
  bool wholeState = false;         // {"cmd":"state"}
  std::optional<Command> command;  // a command of the shared table
  QString error;                   // empty when it is one of the two
  [[nodiscard]] bool good() const { return wholeState || command.has_value(); }
};

// Pure: no state, no allocation beyond the message's own.
[[nodiscard]] WebRequest parseWebMessage(QByteArrayView utf8);
// The name a command has on the wire ("channel.att").
[[nodiscard]] QString commandName(CommandKind kind);

// "User", "Manager", "Locked"; "None" without a mode.
[[nodiscard]] QString sessionModeName(OperatingMode mode);

[[nodiscard]] QJsonObject ampJson(const AmpIdentity& identity, const AmpState& state, qint64 lostMs);
[[nodiscard]] QJsonObject zoneJson(const ZoneState& zone);
[[nodiscard]] QJsonObject masterJson(const MasterState& master);
// One amplifier as the port shows it now.
[[nodiscard]] QJsonObject ampJson(const RemotePort& port, int position);

[[nodiscard]] QByteArray encodeHello(OperatingMode mode, OperatingMode session);
// Every shown amplifier, every zone with members, the master.
[[nodiscard]] QByteArray encodeState(OperatingMode mode, const RemotePort& port);
[[nodiscard]] QByteArray encodeAmp(const QJsonObject& amp);
// The same message written directly: the pushes write a hundred of them ten times a second.
[[nodiscard]] QByteArray encodeAmp(const AmpIdentity& identity, const AmpState& state, qint64 lostMs);
[[nodiscard]] QByteArray encodeZone(const ZoneState& zone);
[[nodiscard]] QByteArray encodeMaster(const MasterState& master);
[[nodiscard]] QByteArray encodeMode(OperatingMode mode);
[[nodiscard]] QByteArray encodeReport(const QString& line);
[[nodiscard]] QByteArray encodeResult(qint64 id);
[[nodiscard]] QByteArray encodeError(std::optional<qint64> id, const QString& text);

}  // namespace corvane::remote

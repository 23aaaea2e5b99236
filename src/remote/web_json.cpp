// The web remote's JSON: a table of the page's commands and their fields, and the writers of
// the server's messages.
#include "remote/web_json.h"

#include "core/registry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <array>
#include <cmath>
#include <string_view>

namespace corvane::remote {
namespace {

// The fields a command carries, as bits.
enum Field : unsigned {
  // Each field is one bit, so a command's whole set of fields fits in one unsigned.
  kPosition = 1U << 0U,
  kZone = 1U << 1U,
  kChannel = 1U << 2U,
  kValue = 1U << 3U,
  kDb = 1U << 4U,
  kSlot = 1U << 5U,
};

// One row of the wire table: `name` is matched against the page's "cmd" string, and `fields` ORs
// the Field bits whose keys readField must find. For example, channel.att needs position, channel
// and db.
struct CommandDef {
  CommandKind kind;
  std::string_view name;
  unsigned fields;
};

// The controls of the shared table; "state" is the page's own.
constexpr std::array<CommandDef, 13> kCommands{{
    {CommandKind::AmpPower, "amp.power", kPosition | kValue},
    {CommandKind::ChannelAtt, "channel.att", kPosition | kChannel | kDb},
    {CommandKind::ChannelMute, "channel.mute", kPosition | kChannel | kValue},
    {CommandKind::ChannelSolo, "channel.solo", kPosition | kChannel | kValue},
    {CommandKind::ZoneOn, "zone.on", kZone},
    {CommandKind::ZoneOff, "zone.off", kZone},
    {CommandKind::ZoneAtt, "zone.att", kZone | kDb},
    {CommandKind::ZoneMute, "zone.mute", kZone | kValue},
    {CommandKind::ZoneSolo, "zone.solo", kZone | kValue},
    {CommandKind::MasterOn, "master.on", 0},
    {CommandKind::MasterOff, "master.off", 0},
    {CommandKind::MasterMute, "master.mute", kValue},
    {CommandKind::PresetLoad, "preset.load", kSlot},
}};

// JSON numbers are doubles: an id keeps its integer exactly up to 2^53.
constexpr double kMaxExactInteger = 9007199254740992.0;
// Positions and zones beyond this are nobody's; the command's own check names them.
constexpr double kMaxNumber = 999999.0;

// Accepts only a JSON number that is finite, whole and no larger than `limit` in magnitude. With
// limit 999999, 3.0 gives 3, while 2.5, a string, 1000000 and -1000000 give nothing. Negative
// whole numbers within the limit pass.
std::optional<double> integral(const QJsonValue& v, double limit) {
  if (!v.isDouble()) return std::nullopt;
  const double d = v.toDouble();
  if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > limit) return std::nullopt;
  return d;
}

// Twelve significant digits in 'g' form, so 1000000 prints as written and very large values switch
// to an exponent, such as 1e+15.
QString numberText(double d) { return QString::number(d, 'g', 12); }

// Reads one field into `c`; the refusal's text, empty when it was good.
QString readField(const QJsonObject& o, Field field, Command& c) {
  // Maps the single bit to its JSON key. The empty fallback is reached only by a value that is not
  // one of the six fields.
  const auto name = [field]() -> QString {
    switch (field) {
      case kPosition:
        return QStringLiteral("position");
      case kZone:
        return QStringLiteral("zone");
      case kChannel:
        return QStringLiteral("channel");
      case kValue:
        return QStringLiteral("value");
      case kDb:
        return QStringLiteral("db");
      case kSlot:
        return QStringLiteral("slot");
    }
    return {};
  }();
  const QJsonValue v = o.value(name);
  // An absent key reads as undefined, so "missing" is told apart from a key that is present with
  // the wrong type. A JSON null falls through to the type checks below.
  if (v.isUndefined()) return web_text::Missing.arg(name);
  switch (field) {
    case kPosition:
    case kZone:
    case kSlot:
    case kValue: {
      if (!v.isDouble()) return web_text::WrongType.arg(name, QStringLiteral("integer"));
      // When the integer check fails, a whole number such as 1500000 was too large and is refused
      // as out of range. A fraction such as 2.5 is refused as a wrong type.
      const auto n = integral(v, kMaxNumber);
      if (!n) {
        const double d = v.toDouble();
        if (std::floor(d) == d) return web_text::OutOfRange.arg(numberText(d));
        return web_text::WrongType.arg(name, QStringLiteral("integer"));
      }
      // The value already lies within ±999999, so the cast to int cannot overflow.
      const int i = int(*n);
      // value and slot both land in c.value, and no row of the table carries both bits. value must
      // be 0 or 1, so 2 is out of range. slot accepts 0 to 5.
      if (field == kValue) {
        if (i != 0 && i != 1) return web_text::OutOfRange.arg(i);
        c.value = i;
      } else if (field == kSlot) {
        if (i < 0 || i > 5) return web_text::OutOfRange.arg(i);
        c.value = i;  // the table's preset slot
      } else {
        // Position and zone are checked only against the integer bound here, so 0 or -4 reach the
        // command as they are.
        c.number = i;
      }
      return {};
    }
    case kChannel: {
      // Only the exact lower-case strings are taken, as channel 1 and 2. A refused string is cut
      // to its first eight characters before it is echoed, which keeps the error short whatever
      // the page sent.
      if (!v.isString()) return web_text::WrongType.arg(name, QStringLiteral("\"a\" or \"b\""));
      const QString s = v.toString();
      if (s == QLatin1String("a")) {
        c.channel = 1;
      } else if (s == QLatin1String("b")) {
        c.channel = 2;
      } else {
        return web_text::OutOfRange.arg(s.left(8));
      }
      return {};
    }
    case kDb: {
      if (!v.isDouble()) return web_text::WrongType.arg(name, QStringLiteral("number"));
      const double d = v.toDouble();
      // The upper end is the channel's fader bottom, which the command checks.
      if (!std::isfinite(d) || d < 0) return web_text::OutOfRange.arg(numberText(d));
      c.db = d;
      return {};
    }
  }
  return {};
}

// No spaces or line breaks in the written message.
QByteArray compact(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// One decimal, as the boxes show it, and no float noise on the wire.
double tenth(double v) { return std::round(v * 10.0) / 10.0; }

// Appends `text` as a JSON string.
void appendString(QByteArray& out, const QString& text) {
  out += '"';
  for (const QChar ch : text) {
    const char16_t c = ch.unicode();
    if (c == u'"' || c == u'\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20) {
      out += "\\u00";
      out += "0123456789abcdef"[c >> 4U];
      out += "0123456789abcdef"[c & 15U];
    } else if (c < 0x80) {
      out += char(c);
    } else {
      out += QString(ch).toUtf8();  // a lone surrogate becomes U+FFFD, as QJsonDocument writes it
    }
  }
  out += '"';
}

void appendField(QByteArray& out, const char* key, double value) {
  out += '"';
  out += key;
  out += "\":";
  out += QByteArray::number(value, 'g', 12);
  out += ',';
}

// The int overload writes the exact decimal, e.g. 42, and also leaves a trailing comma.
void appendField(QByteArray& out, const char* key, int value) {
  out += '"';
  out += key;
  out += "\":";
  out += QByteArray::number(value);
  out += ',';
}

}  // namespace

// The checks run in order: size, JSON syntax, object, id, cmd, table row, then each field. The
// first failure fills `error` and returns, so only one refusal is reported. Any refusal after the
// id check keeps r.id, so the answer can name the request.
WebRequest parseWebMessage(QByteArrayView utf8) {
  WebRequest r;
  // A 4097-byte message is refused before any parsing is done.
  if (utf8.size() > kMaxWebMessageBytes) {
    r.error = web_text::TooLarge.arg(kMaxWebMessageBytes);
    return r;
  }
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(utf8.toByteArray(), &error);
  if (error.error != QJsonParseError::NoError) {
    r.error = web_text::NotJson;
    return r;
  }
  if (!doc.isObject()) {
    r.error = web_text::NotObject;
    return r;
  }
  const QJsonObject o = doc.object();
  // The id must be a whole number within ±2^53. Missing, fractional and string ids all give the
  // one MissingId answer and leave r.id empty.
  const auto id = integral(o.value(QLatin1String("id")), kMaxExactInteger);
  if (!id) {
    r.error = web_text::MissingId;
    return r;
  }
  r.id = qint64(*id);
  const QJsonValue cmd = o.value(QLatin1String("cmd"));
  if (cmd.isUndefined()) {
    r.error = web_text::Missing.arg(QStringLiteral("cmd"));
    return r;
  }
  if (!cmd.isString()) {
    r.error = web_text::WrongType.arg(QStringLiteral("cmd"), QStringLiteral("string"));
    return r;
  }
  const QByteArray name = cmd.toString().toUtf8();
  // "state" has no fields and no table row. It is answered before the lookup, with its id already
  // set.
  if (name == "state") {
    r.wholeState = true;
    return r;
  }
  const CommandDef* def = nullptr;
  // A linear scan of the thirteen rows. Their names are all distinct, so at most one matches.
  for (const CommandDef& d : kCommands) {
    if (std::string_view(name.constData(), std::size_t(name.size())) == d.name) def = &d;
  }
  if (def == nullptr) {
    r.error = web_text::UnknownCommand;
    return r;
  }
  Command c;
  c.kind = def->kind;
  // Fields are read in this fixed order, so a channel.att missing both channel and db is refused
  // for the channel.
  for (const Field f : {kPosition, kZone, kChannel, kValue, kDb, kSlot}) {
    if ((def->fields & f) == 0) continue;
    if (QString refused = readField(o, f, c); !refused.isEmpty()) {
      r.error = std::move(refused);
      return r;
    }
  }
  // A command is stored only once every required field was read; the members no field touched keep
  // Command's defaults.
  r.command = c;
  return r;
}

// Reverse lookup in the table. The names are ASCII, so Latin-1 decoding keeps them unchanged, and
// a kind with no row gives an empty string.
QString commandName(CommandKind kind) {
  for (const CommandDef& d : kCommands) {
    if (d.kind == kind) return QString::fromLatin1(d.name.data(), qsizetype(d.name.size()));
  }
  return {};
}

// None, and any value outside the named enumerators, falls through to "None".
QString sessionModeName(OperatingMode mode) {
  switch (mode) {
    case OperatingMode::Manager:
      return QStringLiteral("Manager");
    case OperatingMode::User:
      return QStringLiteral("User");
    case OperatingMode::Locked:
      return QStringLiteral("Locked");
    case OperatingMode::None:
      break;
  }
  return QStringLiteral("None");
}

// Builds the same keys the direct encodeAmp writes by hand. Attenuation and load are rounded to a
// tenth. lostMs is 0 while connected; otherwise it is the milliseconds since the last reply,
// clamped at 0 so a negative count never goes out.
QJsonObject ampJson(const AmpIdentity& identity, const AmpState& state, qint64 lostMs) {
  QJsonArray channels;
  for (const ChannelState& c : state.channels) {
    // tenth(12.36) gives 12.4, because 123.6 rounds to 124 before the division.
    channels.append(QJsonObject{{QStringLiteral("att"), tenth(c.attenuation)},
                                {QStringLiteral("mute"), c.mute},
                                {QStringLiteral("solo"), c.solo},
                                {QStringLiteral("prot"), c.protection},
                                {QStringLiteral("temp"), c.temperature},
                                {QStringLiteral("clip"), c.clip},
                                {QStringLiteral("load"), tenth(c.loadImpedance)},
                                {QStringLiteral("loadAlarm"), c.loadAlarm},
                                {QStringLiteral("meter"), c.meter}});
  }
  return QJsonObject{
      {QStringLiteral("position"), identity.position},
      {QStringLiteral("name"), identity.name},
      {QStringLiteral("address"), identity.address},
      {QStringLiteral("zone"), identity.zone},
      {QStringLiteral("bridged"), identity.bridged},
      {QStringLiteral("switchable"), identity.powerSwitchable},
      {QStringLiteral("power"), state.power},
      {QStringLiteral("standBy"), state.standBy},
      {QStringLiteral("connected"), state.connected},
      {QStringLiteral("lostMs"), state.connected != 0 ? 0 : double(std::max<qint64>(lostMs, 0))},
      {QStringLiteral("channels"), channels}};
}

// Reads the identity, the state and the reply age from the port for one position. encodeState
// calls it only for positions that exist.
QJsonObject ampJson(const RemotePort& port, int position) {
  return ampJson(port.ampIdentity(position), port.ampState(position), port.msSinceLastReply(position));
}

QJsonObject zoneJson(const ZoneState& zone) {
  QJsonArray members;
  // Members are written in the order the zone state holds them.
  for (const int p : zone.members) members.append(p);
  return QJsonObject{
      {QStringLiteral("number"), zone.number},      {QStringLiteral("name"), zone.name},
      {QStringLiteral("members"), members},         {QStringLiteral("att"), tenth(zone.attenuation)},
      {QStringLiteral("mute"), zone.mute},          {QStringLiteral("solo"), zone.solo},
      {QStringLiteral("onCount"), zone.onCount},    {QStringLiteral("sequence"), zone.sequenceActive},
      {QStringLiteral("loadAlarm"), zone.loadAlarm}};
}

QJsonObject masterJson(const MasterState& master) {
  return QJsonObject{{QStringLiteral("mute"), master.mute}};
}

// mode is the effective mode and session is what the sign-in granted; the server passes a Locked
// mode here while the session keeps its own.
QByteArray encodeHello(OperatingMode mode, OperatingMode session) {
  return compact(QJsonObject{{QStringLiteral("type"), QStringLiteral("hello")},
                             {QStringLiteral("mode"), sessionModeName(mode)},
                             {QStringLiteral("session"), sessionModeName(session)}});
}

// Positions 1 through ampCount and zones 1 through kMaxZones are walked in order, skipping gaps,
// so both arrays come out sorted.
QByteArray encodeState(OperatingMode mode, const RemotePort& port) {
  QJsonArray amps;
  for (int p = 1; p <= port.ampCount(); ++p) {
    if (port.ampExists(p)) amps.append(ampJson(port, p));
  }
  QJsonArray zones;
  for (int z = 1; z <= kMaxZones; ++z) {
    if (port.zoneExists(z)) zones.append(zoneJson(port.zoneState(z)));
  }
  return compact(QJsonObject{{QStringLiteral("type"), QStringLiteral("state")},
                             {QStringLiteral("mode"), sessionModeName(mode)},
                             {QStringLiteral("amps"), amps},
                             {QStringLiteral("zones"), zones},
                             {QStringLiteral("master"), masterJson(port.masterState())}});
}

QByteArray encodeAmp(const QJsonObject& amp) {
  return compact(QJsonObject{{QStringLiteral("type"), QStringLiteral("amp")}, {QStringLiteral("amp"), amp}});
}

// Writes the message straight into one buffer reserved at 512 bytes, without building a
// QJsonObject tree. name and address go through appendString because they are free text. The
// booleans are written as literals, since appendField has no bool form.
QByteArray encodeAmp(const AmpIdentity& identity, const AmpState& state, qint64 lostMs) {
  QByteArray out;
  out.reserve(512);
  out += R"({"type":"amp","amp":{)";
  appendField(out, "position", identity.position);
  out += R"("name":)";
  appendString(out, identity.name);
  out += R"(,"address":)";
  appendString(out, identity.address);
  out += ',';
  appendField(out, "zone", identity.zone);
  out += identity.bridged ? R"("bridged":true,)" : R"("bridged":false,)";
  out += identity.powerSwitchable ? R"("switchable":true,)" : R"("switchable":false,)";
  appendField(out, "power", state.power);
  appendField(out, "standBy", state.standBy);
  appendField(out, "connected", state.connected);
  appendField(out, "lostMs", state.connected != 0 ? 0.0 : double(std::max<qint64>(lostMs, 0)));
  out += R"("channels":[)";
  for (const ChannelState& c : state.channels) {
    out += '{';
    appendField(out, "att", tenth(c.attenuation));
    appendField(out, "mute", c.mute);
    appendField(out, "solo", c.solo);
    appendField(out, "prot", c.protection);
    appendField(out, "temp", c.temperature);
    appendField(out, "clip", c.clip);
    appendField(out, "load", tenth(c.loadImpedance));
    appendField(out, "loadAlarm", c.loadAlarm);
    appendField(out, "meter", c.meter);
    // Drops the comma left by the meter field so the channel object closes cleanly.
    out.chop(1);
    out += "},";
  }
  // Drops the comma after the last channel object, then closes the array and both objects.
  out.chop(1);
  out += "]}}";
  return out;
}

QByteArray encodeZone(const ZoneState& zone) {
  return compact(QJsonObject{{QStringLiteral("type"), QStringLiteral("zone")},
                             {QStringLiteral("zone"), zoneJson(zone)}});
}

QByteArray encodeMaster(const MasterState& master) {
  return compact(QJsonObject{{QStringLiteral("type"), QStringLiteral("master")},
                             {QStringLiteral("master"), masterJson(master)}});
}

QByteArray encodeMode(OperatingMode mode) {
  return compact(QJsonObject{{QStringLiteral("type"), QStringLiteral("mode")},
                             {QStringLiteral("mode"), sessionModeName(mode)}});
}

QByteArray encodeReport(const QString& line) {
  return compact(
      QJsonObject{{QStringLiteral("type"), QStringLiteral("report")}, {QStringLiteral("line"), line}});
}

// The id goes out as a JSON number; parsing limited it to 2^53, so it comes back exact.
QByteArray encodeResult(qint64 id) {
  return compact(
      QJsonObject{{QStringLiteral("type"), QStringLiteral("result")}, {QStringLiteral("id"), double(id)}});
}

// When the request failed before its id was read, the error carries no id and the page cannot
// match it to a request.
QByteArray encodeError(std::optional<qint64> id, const QString& text) {
  QJsonObject o{{QStringLiteral("type"), QStringLiteral("error")}, {QStringLiteral("error"), text}};
  if (id) o.insert(QStringLiteral("id"), double(*id));
  return compact(o);
}

}  // namespace corvane::remote

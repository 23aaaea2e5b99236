// Administration messages of the web page: strict reading, the Manager's check, the port's action.
#include "remote/web_admin.h"

#include "remote/remote_commands.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>
#include <functional>
#include <map>

namespace corvane::remote {

namespace {

// Both bounds apply to strings: text's default maximum and the limit on each item of texts.
constexpr int kMaxText = 64;   // a name or a date in a message
// More rows than this in one message is answered as out of range, so a large set of rows comes in
// several messages.
constexpr int kMaxRows = 100;  // Config Amps' rows in one message
// Lines of the event report returned when admin.report gives no count.
constexpr int kDefaultLines = 100;

// isAdminMessage checks that cmd begins with this.
const QString kPrefix = QStringLiteral("admin.");

// A field of the message, read strictly: a wrong type is an error, a missing optional one its
// default.
class Fields {
 public:
  // Holds a reference to the object, so the QJsonObject must outlive the Fields; every reader
  // still returns a value after an error, so callers check error() before using any result.
  explicit Fields(const QJsonObject& o) : o_(o) {}
  [[nodiscard]] const QString& error() const { return error_; }

  bool flag(const QString& key, bool fallback = false) {
    const QJsonValue v = o_.value(key);
    // Missing gives the fallback; a non-boolean records a type error and also returns the
    // fallback.
    if (v.isUndefined()) return fallback;
    if (!v.isBool()) return fail(key, QStringLiteral("a boolean")), fallback;
    return v.toBool();
  }
  std::optional<int> integer(const QString& key, int low, int high, std::optional<int> fallback = {}) {
    const QJsonValue v = o_.value(key);
    if (v.isUndefined()) {
      // A missing key with no fallback is recorded as missing and gives nullopt.
      if (!fallback) missing(key);
      return fallback;
    }
    // NaN as the default makes a non-number fail the floor test as well; 2.5 fails as not
    // integral, and slot 6 against the range 0 to 5 gives nullopt with an out-of-range error.
    const double d = v.toDouble(std::nan(""));
    if (!v.isDouble() || std::floor(d) != d) return fail(key, QStringLiteral("an integer")), std::nullopt;
    if (d < low || d > high) {
      if (error_.isEmpty()) error_ = remote_text::OutOfRange.arg(key);
      return std::nullopt;
    }
    return int(d);
  }
  std::optional<QString> text(const QString& key, bool required, int maxLength = kMaxText) {
    const QJsonValue v = o_.value(key);
    if (v.isUndefined()) {
      if (required) missing(key);
      // An absent optional text gives an empty string, while nullopt always means an error was
      // recorded; the length counts UTF-16 units.
      return required ? std::nullopt : std::optional<QString>(QString());
    }
    if (!v.isString()) return fail(key, QStringLiteral("a string")), std::nullopt;
    if (v.toString().size() > maxLength) {
      if (error_.isEmpty()) error_ = remote_text::OutOfRange.arg(key);
      return std::nullopt;
    }
    return v.toString();
  }
  // An array of at most `maxItems` strings; empty when missing.
  std::optional<QStringList> texts(const QString& key, int maxItems) {
    const QJsonValue v = o_.value(key);
    // A missing array is an empty list, never an error.
    if (v.isUndefined()) return QStringList();
    if (!v.isArray()) return fail(key, QStringLiteral("an array")), std::nullopt;
    const QJsonArray a = v.toArray();
    if (a.size() > maxItems) return error_ = remote_text::OutOfRange.arg(key), std::nullopt;
    QStringList out;
    for (const auto& item : a) {
      // One non-string or over-long item rejects the whole array.
      if (!item.isString() || item.toString().size() > kMaxText)
        return fail(key, QStringLiteral("strings")), std::nullopt;
      out.append(item.toString());
    }
    return out;
  }
  std::optional<QDate> date(const QString& key, QDate fallback) {
    const std::optional<QString> t = text(key, false);
    if (!t) return std::nullopt;
    // An absent or empty value gives the fallback day; any other value must parse as an ISO
    // year-month-day date.
    if (t->isEmpty()) return fallback;
    const QDate d = QDate::fromString(*t, Qt::ISODate);
    if (!d.isValid()) return error_ = remote_text::OutOfRange.arg(key), std::nullopt;
    return d;
  }

 private:
  void fail(const QString& key, const QString& expected) {
    if (error_.isEmpty()) error_ = QStringLiteral("wrong type: %1 expected %2").arg(key, expected);
  }
  void missing(const QString& key) {
    if (error_.isEmpty()) error_ = QStringLiteral("missing %1").arg(key);
  }

  const QJsonObject& o_;
  QString error_;
};

// Every answer is single-line compact JSON.
QByteArray compact(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

QByteArray error(std::optional<qint64> id, const QString& text) {
  QJsonObject o{{QStringLiteral("type"), QStringLiteral("error")}, {QStringLiteral("error"), text}};
  // The id is added only when known, so errors found before the id is read carry none; JSON holds
  // it as a double.
  if (id) o.insert(QStringLiteral("id"), double(*id));
  return compact(o);
}

// type and id are inserted last, so they replace any keys of the same name in data.
QByteArray result(qint64 id, QJsonObject data = {}) {
  data.insert(QStringLiteral("type"), QStringLiteral("result"));
  data.insert(QStringLiteral("id"), double(id));
  return compact(data);
}

QJsonObject scanJson(const ScanProgress& p) {
  return {{QStringLiteral("running"), p.running},
          {QStringLiteral("found"), p.found},
          {QStringLiteral("percent"), p.percent},
          {QStringLiteral("count"), p.count},
          {QStringLiteral("configPending"), p.configPending}};
}

// One object per row, in the configuration's order, next to the state flags and the zone names.
QJsonObject configJson(const Configuration& c) {
  QJsonArray rows;
  for (const ConfigRow& r : c.rows) {
    rows.append(QJsonObject{{QStringLiteral("position"), r.position},
                            {QStringLiteral("model"), r.model},
                            {QStringLiteral("serial"), r.serial},
                            {QStringLiteral("address"), r.address},
                            {QStringLiteral("bridge"), r.bridge},
                            {QStringLiteral("name"), r.name},
                            {QStringLiteral("nameA"), r.nameA},
                            {QStringLiteral("nameB"), r.nameB},
                            {QStringLiteral("zone"), r.zone}});
  }
  return {{QStringLiteral("open"), c.open},
          {QStringLiteral("applying"), c.applying},
          {QStringLiteral("cancellable"), c.cancellable},
          {QStringLiteral("zoneNames"), QJsonArray::fromStringList(c.zoneNames)},
          {QStringLiteral("rows"), rows}};
}

// Reads the scene names, the preset slots and the startup option from the port at the moment of
// the call.
QJsonObject scenesJson(const AdminPort& port) {
  QJsonArray presets;
  for (const PresetSlotInfo& s : port.presets()) {
    presets.append(QJsonObject{{QStringLiteral("slot"), s.slot},
                               {QStringLiteral("exists"), s.exists},
                               {QStringLiteral("alias"), s.alias}});
  }
  return {{QStringLiteral("scenes"), QJsonArray::fromStringList(port.sceneNames())},
          {QStringLiteral("presets"), presets},
          {QStringLiteral("startup"),
           QJsonObject{{QStringLiteral("value"), port.startupOption()},
                       {QStringLiteral("items"), QJsonArray::fromStringList(port.startupOptionItems())}}}};
}

// Config Amps' rows as the page sends them.
std::optional<ConfigEdit> readEdit(const QJsonObject& o, QString& why) {
  // The outer Fields reads newZones, zoneNames and ok only after every row has passed; each row
  // gets its own Fields.
  Fields f(o);
  ConfigEdit edit;
  const QJsonValue rows = o.value(QStringLiteral("rows"));
  // rows may be absent, giving an edit with no rows, since toArray on an undefined value gives an
  // empty array.
  if (!rows.isUndefined() && !rows.isArray()) {
    why = QStringLiteral("wrong type: rows expected an array");
    return std::nullopt;
  }
  const QJsonArray list = rows.toArray();
  if (list.size() > kMaxRows) {
    why = remote_text::OutOfRange.arg(QStringLiteral("rows"));
    return std::nullopt;
  }
  for (const auto& item : list) {
    // The first bad row stops the read with its error, and the rows already read are dropped with
    // the edit.
    if (!item.isObject()) {
      why = QStringLiteral("wrong type: rows expected objects");
      return std::nullopt;
    }
    const QJsonObject r = item.toObject();
    Fields rf(r);
    // Every field of the row is read before error() is checked, so the message names the first
    // failing field in this order.
    const auto position = rf.integer(QStringLiteral("position"), 1, 100);
    const auto name = rf.text(QStringLiteral("name"), true);
    const auto nameA = rf.text(QStringLiteral("nameA"), true);
    const auto nameB = rf.text(QStringLiteral("nameB"), true);
    const bool bridge = rf.flag(QStringLiteral("bridge"));
    const auto zone = rf.integer(QStringLiteral("zone"), 1, 18);
    if (!rf.error().isEmpty()) {
      why = rf.error();
      return std::nullopt;
    }
    // Reached only when rf recorded nothing, and each nullopt above always comes with a recorded
    // error, so the dereferences hold values.
    edit.rows.push_back({*position, *name, *nameA, *nameB, bridge, *zone});
  }
  const auto newZones = f.texts(QStringLiteral("newZones"), 18);
  const auto zoneNames = f.texts(QStringLiteral("zoneNames"), 18);
  // ok defaults to true, so a message without it counts as the last part.
  edit.ok = f.flag(QStringLiteral("ok"), true);
  if (!f.error().isEmpty()) {
    why = f.error();
    return std::nullopt;
  }
  // texts gives nullopt only with an error recorded, so both lists hold values here.
  edit.newZones = *newZones;
  edit.zoneNames = *zoneNames;
  return edit;
}

std::optional<qint64> idOf(const QJsonObject& o) {
  const QJsonValue v = o.value(QStringLiteral("id"));
  const double d = v.toDouble(std::nan(""));
  // Integral and exact in a double, as the page's counter is.
  if (!v.isDouble() || std::floor(d) != d || std::abs(d) > 9007199254740991.0) return std::nullopt;
  return qint64(d);
}

}  // namespace

std::optional<qint64> adminMessageId(QByteArrayView utf8) {
  // Parses the whole text so an error answer can name the id; a parse failure or a non-object
  // gives no id.
  const QJsonDocument doc = QJsonDocument::fromJson(utf8.toByteArray());
  return doc.isObject() ? idOf(doc.object()) : std::nullopt;
}

bool isAdminMessage(QByteArrayView utf8) {
  // Cheap before the parse: a message that does not name an administration command at all.
  if (!utf8.contains(QByteArrayView("\"admin."))) return false;
  const QJsonDocument doc = QJsonDocument::fromJson(utf8.toByteArray());
  // A missing or non-string cmd reads as empty and fails the prefix test.
  return doc.isObject() && doc.object().value(QStringLiteral("cmd")).toString().startsWith(kPrefix);
}

QByteArray encodeScan(const ScanProgress& progress) {
  QJsonObject o = scanJson(progress);
  // The same fields as the scan object of admin.scan.state, with type "scan" added at the top
  // level.
  o.insert(QStringLiteral("type"), QStringLiteral("scan"));
  return compact(o);
}

AdminAnswer runAdminMessage(AdminPort& port, OperatingMode mode, bool deskBusy, QByteArrayView utf8,
                            QDate today) {
  // The size is checked before any parsing, so an oversized message gets an error with no id.
  if (utf8.size() > kMaxAdminMessageBytes)
    return {error(std::nullopt, QStringLiteral("message larger than %1 bytes").arg(kMaxAdminMessageBytes)),
            {}};
  QJsonParseError parse{};
  const QJsonDocument doc = QJsonDocument::fromJson(utf8.toByteArray(), &parse);
  // A parse failure, a non-object and a missing id are all answered without an id, since none has
  // been read yet.
  if (parse.error != QJsonParseError::NoError) return {error(std::nullopt, QStringLiteral("not JSON")), {}};
  if (!doc.isObject()) return {error(std::nullopt, QStringLiteral("not an object")), {}};
  const QJsonObject o = doc.object();
  const std::optional<qint64> readId = idOf(o);
  if (!readId) return {error(std::nullopt, QStringLiteral("missing id")), {}};
  const qint64 id = *readId;
  // A missing or non-string cmd becomes empty and is answered as an unknown command.
  const QString cmd = o.value(QStringLiteral("cmd")).toString();

  using Handler = std::function<AdminAnswer(Fields&)>;
  // An empty refusal from the port means success: the result carries only type and id, and the
  // report text goes to the event report; otherwise the error carries the port's text and no
  // report.
  const auto done = [id](const QString& refused, const QString& report) -> AdminAnswer {
    if (!refused.isEmpty()) return {error(id, refused), {}};
    return {result(id), report};
  };
  // The handlers capture locals by reference; the map is built for each message and used only
  // before this function returns.
  const std::map<QString, Handler> handlers = {
      {QStringLiteral("admin.scan"),
       [&](Fields& f) {
         const bool confirmed = f.flag(QStringLiteral("confirmed"));
         // The error check comes before the port is called, so a non-boolean confirmed never
         // starts a scan.
         if (!f.error().isEmpty()) return AdminAnswer{error(id, f.error()), {}};
         return done(port.startScan(confirmed), cmd);
       }},
      {QStringLiteral("admin.scan.state"),
       [&](Fields&) {
         return AdminAnswer{result(id, {{QStringLiteral("scan"), scanJson(port.scanProgress())}}), {}};
       }},
      {QStringLiteral("admin.config"),
       [&](Fields&) {
         return AdminAnswer{result(id, {{QStringLiteral("config"), configJson(port.configuration())}}), {}};
       }},
      {QStringLiteral("admin.config.apply"),
       [&](Fields&) {
         QString why;
         // readEdit reads o with its own Fields and leaves the one passed in unused. Example: 12
         // rows with ok true report "admin.config.apply 12 rows OK".
         const std::optional<ConfigEdit> edit = readEdit(o, why);
         if (!edit) return AdminAnswer{error(id, why), {}};
         return done(
             port.applyConfiguration(*edit),
             QStringLiteral("%1 %2 rows%3").arg(cmd).arg(edit->rows.size()).arg(edit->ok ? " OK" : ""));
       }},
      {QStringLiteral("admin.config.cancel"), [&](Fields&) { return done(port.cancelConfiguration(), cmd); }},
      {QStringLiteral("admin.scenes"),
       [&](Fields&) {
         return AdminAnswer{result(id, scenesJson(port)), {}};
       }},
      {QStringLiteral("admin.scene.save"),
       [&](Fields& f) {
         const auto name = f.text(QStringLiteral("name"), true);
         const bool confirmed = f.flag(QStringLiteral("confirmed"));
         if (!f.error().isEmpty()) return AdminAnswer{error(id, f.error()), {}};
         return done(port.saveScene(*name, confirmed), cmd + QLatin1Char(' ') + *name);
       }},
      {QStringLiteral("admin.scene.load"),
       [&](Fields& f) {
         const auto name = f.text(QStringLiteral("name"), true);
         const bool confirmed = f.flag(QStringLiteral("confirmed"));
         if (!f.error().isEmpty()) return AdminAnswer{error(id, f.error()), {}};
         // The scene on screen is given up: the page must have asked.
         if (!confirmed) return AdminAnswer{error(id, web_admin_text::NotConfirmed), {}};
         return done(port.loadScene(*name), cmd + QLatin1Char(' ') + *name);
       }},
      {QStringLiteral("admin.preset.save"),
       [&](Fields& f) {
         // Slot 0 to 5; the name is optional and empty when absent. Slot 3 reports
         // "admin.preset.save S3".
         const auto slot = f.integer(QStringLiteral("slot"), 0, 5);
         const auto name = f.text(QStringLiteral("name"), false);
         if (!f.error().isEmpty()) return AdminAnswer{error(id, f.error()), {}};
         return done(port.savePreset(*slot, *name), QStringLiteral("%1 S%2").arg(cmd).arg(*slot));
       }},
      {QStringLiteral("admin.startup"),
       [&](Fields& f) {
         // The value must be 1 to 7, or the message is answered as out of range before the port is
         // asked.
         const auto value = f.integer(QStringLiteral("value"), 1, 7);
         if (!f.error().isEmpty()) return AdminAnswer{error(id, f.error()), {}};
         return done(port.setStartupOption(*value), QStringLiteral("%1 %2").arg(cmd).arg(*value));
       }},
      {QStringLiteral("admin.report"),
       [&](Fields& f) {
         // count defaults to 100 and must be 1 to 1000; a read, so no report text.
         const auto count = f.integer(QStringLiteral("count"), 1, 1000, kDefaultLines);
         if (!f.error().isEmpty()) return AdminAnswer{error(id, f.error()), {}};
         return AdminAnswer{
             result(id, {{QStringLiteral("lines"), QJsonArray::fromStringList(port.reportLines(*count))}}),
             {}};
       }},
      {QStringLiteral("admin.report.export"),
       [&](Fields& f) {
         // Either date may be absent or empty and then means today; an error from the port's
         // export is passed on as it stands.
         const auto from = f.date(QStringLiteral("from"), today);
         const auto to = f.date(QStringLiteral("to"), today);
         if (!f.error().isEmpty()) return AdminAnswer{error(id, f.error()), {}};
         const ReportExport out = port.exportReport(*from, *to);
         if (!out.error.isEmpty()) return AdminAnswer{error(id, out.error), {}};
         return AdminAnswer{
             result(id, {{QStringLiteral("export"), QJsonObject{{QStringLiteral("file"), out.fileName},
                                                                {QStringLiteral("rows"), out.rows},
                                                                {QStringLiteral("files"), out.files}}}}),
             cmd + QLatin1Char(' ') + out.fileName};
       }},
  };
  const auto handler = handlers.find(cmd);
  // An unknown command is answered before the busy and mode checks.
  if (handler == handlers.end()) return {error(id, QStringLiteral("unknown command")), {}};
  // Administration is the Manager's, as the window's set-up commands are; nothing is queued
  // while a question is open on the desk.
  if (deskBusy) return {error(id, remote_text::Busy), {}};
  // Runs after the busy check, so a busy desk refuses even a read such as admin.scenes, whatever
  // the mode.
  if (!mayAdjust(mode)) return {error(id, remote_text::ModeRefused.arg(modeName(mode))), {}};
  // The top-level Fields is made only after every refusal; each handler reads what it needs from
  // it.
  Fields fields(o);
  return handler->second(fields);
}

}  // namespace corvane::remote

// Fleet descriptions from start options and JSON fleet files.
#include "lib/sim_config.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace ampsim {

namespace {

// Start-option values shared by every generated amplifier. zones 0 keeps all amplifiers out of
// zones, and an amplifier with no entry in names falls back to defaultName.
struct Defaults {
  QList<int> models{1};
  int region = 2;
  QStringList names;
  int zones = 0;
  int gain = 32;
  double load = 8;
  double level = 6;
  double variation = 3;
  bool power = false;
};

// Pads to at least two digits: 7 gives "AMP07", while 123 stays "AMP123".
QString defaultName(int number) { return QStringLiteral("AMP%1").arg(number, 2, 10, QLatin1Char('0')); }

// Built from the low byte of the seed and the two low bytes of the amplifier number, in upper-case
// hex. For example, seed 1 and number 3 give "00-1C-A5-01-00-03".
QString macFor(quint64 seed, int number) {
  return QStringLiteral("00-1C-A5-%1-%2-%3")
      .arg(uint(seed & 0xFF), 2, 16, QLatin1Char('0'))
      .arg(uint(number >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
      .arg(uint(number) & 0xFF, 2, 16, QLatin1Char('0'))
      .toUpper();
}

// Gives both channels the same gain class, load, level and variation. Fields not passed in, such
// as knob, are left as they were.
void applyChannels(AmpConfig& a, int gain, double load, double level, double variation) {
  for (auto& c : a.channel) {
    c.gainClass = gain;
    c.loadOhms = load;
    c.levelDbu = level;
    c.variationDb = variation;
  }
}

// Only the three gain classes that the control command gain also accepts.
bool validGain(int g) { return g == 26 || g == 32 || g == 38; }

// Checks what every fleet must satisfy, whatever its source.
bool validateFleet(const FleetConfig& f, QString* error) {
  // Stops at the first problem and leaves its text in error, so each call reports one problem at
  // most. error is written without a check and must not be null.
  if (f.amps.empty() || int(f.amps.size()) > kMaxFleet) {
    *error = QStringLiteral("the fleet needs 1 to %1 amplifiers").arg(kMaxFleet);
    return false;
  }
  // Addresses and MACs are compared as exact text. This works for addresses because
  // isUsableAddress only accepts the one spelling Qt prints back.
  QSet<QString> addresses;
  QSet<QString> macs;
  for (const AmpConfig& a : f.amps) {
    if (!isUsableAddress(a.address)) {
      *error = QStringLiteral("unusable amplifier address '%1'").arg(a.address);
      return false;
    }
    if (addresses.contains(a.address)) {
      *error = QStringLiteral("address %1 used twice").arg(a.address);
      return false;
    }
    addresses.insert(a.address);
    // Empty text, text holding a '/' and text already used by an earlier amplifier are all
    // refused.
    if (a.mac.isEmpty() || a.mac.contains(QLatin1Char('/')) || macs.contains(a.mac)) {
      *error = QStringLiteral("missing, repeated or malformed MAC text '%1'").arg(a.mac);
      return false;
    }
    macs.insert(a.mac);
    // Model 0..10, region 1 or 2, zone 0..18, zone attenuation 0..255 and serial number 0..9999.
    if (a.model < 0 || a.model > 10 || (a.region != 1 && a.region != 2) || a.zone < 0 || a.zone > 18 ||
        a.zoneAttenuation < 0 || a.zoneAttenuation > 255 || a.serialNumber < 0 || a.serialNumber > 9999) {
      *error = QStringLiteral("amplifier %1: model, region, zone or serial out of range").arg(a.address);
      return false;
    }
    for (const auto& c : a.channel) {
      // Written as !(loadOhms > 0) so that a NaN load fails as well as zero or negative ones. The
      // knob, level and variation ranges are the same ones the control commands enforce.
      if (!validGain(c.gainClass) || !(c.loadOhms > 0) || c.knob < 0 || c.knob > 16 || c.levelDbu < -80 ||
          c.levelDbu > 30 || c.variationDb < 0 || c.variationDb > 40) {
        *error = QStringLiteral("amplifier %1: gain, load, knob or level out of range").arg(a.address);
        return false;
      }
    }
  }
  return true;
}

// Accepts only text that converts fully and lies in lo..hi, inclusive. On failure it returns false
// and leaves out untouched.
bool readInt(const QString& text, int lo, int hi, int* out) {
  bool ok = false;
  const int v = text.toInt(&ok);
  if (!ok || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// Same contract as readInt, for doubles.
bool readDouble(const QString& text, double lo, double hi, double* out) {
  bool ok = false;
  const double v = text.toDouble(&ok);
  if (!ok || v < lo || v > hi) return false;
  *out = v;
  return true;
}

}  // namespace

// Exact lower-case match only. Any other text gives nullopt, and both callers turn that into an
// error.
std::optional<DisconnectReading> disconnectReading(const QString& text) {
  if (text == QLatin1String("answers")) return DisconnectReading::StopsAnswers;
  if (text == QLatin1String("reports")) return DisconnectReading::StopsReports;
  return std::nullopt;
}

bool isUsableAddress(const QString& address) {
  QHostAddress h;
  if (!h.setAddress(address) || h.protocol() != QAbstractSocket::IPv4Protocol) return false;
  // Refuses accepted text that Qt would print differently, so every address has a single spelling
  // and the duplicate check in validateFleet compares like with like.
  if (h.toString() != address) return false;  // only plain dotted decimal
  const quint32 v = h.toIPv4Address();
  const quint32 last = v & 0xFF;
  return !h.isLoopback() && !h.isMulticast() && !h.isBroadcast() && v != 0 && last != 0 && last != 255;
}

QString nextAddress(const QString& address) {
  quint32 v = QHostAddress(address).toIPv4Address();
  do {
    ++v;
  } while ((v & 0xFF) == 0 || (v & 0xFF) == 255);
  return QHostAddress(v).toString();
}

QString usageText() {
  return QStringLiteral(
      "Usage: ampsim [options]\n"
      "Simulates 1 to 150 networked two-channel amplifiers, each on its own address.\n"
      "  --count N            amplifiers (default 4)\n"
      "  --first ADDR         address of the first amplifier (default 10.77.1.1)\n"
      "  --models LIST        model numbers 1..10, used in turn (default 1)\n"
      "  --region 1|2         mains region (1: low-voltage mains; default 2)\n"
      "  --names LIST         amplifier names, comma separated (default AMP01, AMP02, ...)\n"
      "  --zones N            spread the amplifiers over zones 1..N in blocks (default none)\n"
      "  --seed N             seed of the programme and of random faults (default 1)\n"
      "  --gain 26|32|38      gain class of every channel (default 32)\n"
      "  --load OHMS          load of every channel (default 8)\n"
      "  --level DBU          programme level at the inputs (default 6)\n"
      "  --variation DB       depth of the programme variation (default 3; 0 steady)\n"
      "  --power on|off       start switched on or in stand-by (default off)\n"
      "  --foreign N          N more amplifiers from 10.78.0.1, outside the workstation subnet\n"
      "  --fleet FILE         read the fleet from a JSON file instead\n"
      "  --netdev DEV         add the amplifier addresses to interface DEV\n"
      "  --control PATH       line commands on a Unix socket at PATH\n"
      "  --table              live status table on standard output\n"
      "  --table-interval MS  table refresh (default 1000)\n"
      "  --log FILE|-         log every datagram (\"-\": standard error)\n"
      "  --answer-delay MS    delay of the answers on the configuration port (default 20)\n"
      "  --disconnect answers|reports\n"
      "                       what Disconnect stops: everything sent to the master\n"
      "                       (default) or only the unsolicited status notices\n"
      "  --no-stdin           do not read commands from standard input\n"
      "Type 'help' on standard input or the control socket for the commands.\n");
}

// Options are read left to right, and a repeated option overrides the earlier one. Every option
// except --help/-h, --table and --no-stdin takes the next argument as its value. error must not be
// null; helpRequested may be.
std::optional<StartOptions> parseArguments(const QStringList& args, QString* error, bool* helpRequested) {
  StartOptions o;
  Defaults d;
  int count = 4;
  int foreign = 0;
  QString first = QStringLiteral("10.77.1.1");
  QString fleetFile;
  quint64 seed = 1;
  std::optional<DisconnectReading> disconnect;
  if (helpRequested) *helpRequested = false;

  for (int i = 0; i < args.size(); ++i) {
    const QString& opt = args.at(i);
    // Consumes the following argument by advancing i, so the loop does not read it again as an
    // option.
    const auto value = [&](QString* v) {
      if (i + 1 >= args.size()) {
        *error = QStringLiteral("%1 needs a value").arg(opt);
        return false;
      }
      *v = args.at(++i);
      return true;
    };
    QString v;
    bool ok = true;
    // Returns at once wherever it appears, even after options that were already accepted.
    if (opt == QLatin1String("--help") || opt == QLatin1String("-h")) {
      *error = usageText();
      if (helpRequested) *helpRequested = true;
      return std::nullopt;
    } else if (opt == QLatin1String("--table")) {
      o.host.table = true;
    } else if (opt == QLatin1String("--no-stdin")) {
      o.host.readStdin = false;
    } else if (!value(&v)) {
      return std::nullopt;
    } else if (opt == QLatin1String("--count")) {
      ok = readInt(v, 1, kMaxFleet, &count);
    } else if (opt == QLatin1String("--first")) {
      first = v;
      ok = isUsableAddress(v);
    } else if (opt == QLatin1String("--models")) {
      d.models.clear();
      // Empty items are skipped, and each item must be 0..10. After one item fails, later items
      // are not read but ok stays false. Models are used in turn: "1,3" over four amplifiers gives
      // 1, 3, 1, 3.
      for (const QString& m : v.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        int n = 0;
        ok = ok && readInt(m.trimmed(), 0, 10, &n);
        d.models.append(n);
      }
      ok = ok && !d.models.isEmpty();
    } else if (opt == QLatin1String("--region")) {
      ok = readInt(v, 1, 2, &d.region);
    } else if (opt == QLatin1String("--names")) {
      // Items are not trimmed. An empty item, as in "A,,C", leaves that amplifier its default
      // name.
      d.names = v.split(QLatin1Char(','));
    } else if (opt == QLatin1String("--zones")) {
      ok = readInt(v, 0, 18, &d.zones);
    } else if (opt == QLatin1String("--seed")) {
      seed = v.toULongLong(&ok);
    } else if (opt == QLatin1String("--gain")) {
      // readInt narrows the value to 26..38, and validGain then keeps only 26, 32 or 38.
      ok = readInt(v, 26, 38, &d.gain) && validGain(d.gain);
    } else if (opt == QLatin1String("--load")) {
      ok = readDouble(v, 0.1, 1000, &d.load);
    } else if (opt == QLatin1String("--level")) {
      ok = readDouble(v, -80, 30, &d.level);
    } else if (opt == QLatin1String("--variation")) {
      ok = readDouble(v, 0, 40, &d.variation);
    } else if (opt == QLatin1String("--power")) {
      ok = v == QLatin1String("on") || v == QLatin1String("off");
      d.power = v == QLatin1String("on");
    } else if (opt == QLatin1String("--foreign")) {
      ok = readInt(v, 0, kMaxFleet, &foreign);
    } else if (opt == QLatin1String("--fleet")) {
      fleetFile = v;
    } else if (opt == QLatin1String("--netdev")) {
      o.host.netdev = v;
      // Goes to the ip command as one argument; keep it to an interface name.
      static const QRegularExpression kDev(QStringLiteral("^[A-Za-z0-9_.-]{1,15}$"));
      ok = kDev.match(v).hasMatch();
    } else if (opt == QLatin1String("--control")) {
      o.host.controlPath = v;
    } else if (opt == QLatin1String("--table-interval")) {
      ok = readInt(v, 50, 60000, &o.host.tableIntervalMs);
    } else if (opt == QLatin1String("--answer-delay")) {
      ok = readInt(v, 0, 5000, &o.host.answerDelayMs);
    } else if (opt == QLatin1String("--log")) {
      o.host.logPath = v;
    } else if (opt == QLatin1String("--disconnect")) {
      disconnect = disconnectReading(v);
      ok = disconnect.has_value();
    } else {
      *error = QStringLiteral("unknown option %1\n%2").arg(opt, usageText());
      return std::nullopt;
    }
    if (!ok) {
      *error = QStringLiteral("bad value '%1' for %2").arg(v, opt);
      return std::nullopt;
    }
  }

  // A fleet file replaces every fleet option: count, first, models, names, zones, seed and the
  // channel values are ignored. Only --disconnect overrides what the file says, and the host
  // options still apply.
  if (!fleetFile.isEmpty()) {
    QFile f(fleetFile);
    if (!f.open(QIODevice::ReadOnly)) {
      *error = QStringLiteral("cannot read fleet file %1").arg(fleetFile);
      return std::nullopt;
    }
    // At most 1 MiB of the file is read. A longer file is parsed cut short at that point.
    auto fleet = parseFleetJson(f.read(1 << 20), error);
    if (!fleet) return std::nullopt;
    o.fleet = std::move(*fleet);
    if (disconnect) o.fleet.disconnect = *disconnect;
    return o;
  }

  // count and foreign are each limited to kMaxFleet on their own, so their sum is checked here.
  if (count + foreign > kMaxFleet) {
    *error = QStringLiteral("the fleet needs 1 to %1 amplifiers").arg(kMaxFleet);
    return std::nullopt;
  }
  o.fleet.seed = seed;
  if (disconnect) o.fleet.disconnect = *disconnect;
  QString address = first;
  for (int i = 0; i < count + foreign; ++i) {
    const int number = i + 1;
    if (i == count) address = QStringLiteral("10.78.0.1");
    AmpConfig a;
    a.address = address;
    a.mac = macFor(seed, number);
    a.model = d.models.at(i % d.models.size());
    a.region = d.region;
    a.serialNumber = 1000 + number;
    // Names are applied by position, so foreign amplifiers can be named too.
    a.id = i < d.names.size() && !d.names.at(i).isEmpty() ? d.names.at(i) : defaultName(number);
    a.id1 = QStringLiteral("LEFT");
    a.id2 = QStringLiteral("RIGHT");
    // Zones are handed out in blocks over the first count amplifiers only. With count 10 and zones
    // 3, amplifiers 1 to 4 get zone 1, 5 to 7 zone 2 and 8 to 10 zone 3. Foreign amplifiers stay
    // at zone 0.
    a.zone = d.zones > 0 && i < count ? 1 + i * d.zones / count : 0;
    a.power = d.power;
    applyChannels(a, d.gain, d.load, d.level, d.variation);
    o.fleet.amps.push_back(a);
    address = nextAddress(address);
  }
  if (!validateFleet(o.fleet, error)) return std::nullopt;
  return o;
}

// Each entry of "amplifiers" is merged over the "defaults" object, with the entry's own keys
// winning. Any key still missing takes the built-in default passed to the toX call.
std::optional<FleetConfig> parseFleetJson(const QByteArray& json, QString* error) {
  QJsonParseError pe;
  const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
  if (doc.isNull() || !doc.isObject()) {
    *error = QStringLiteral("fleet file is not a JSON object: %1").arg(pe.errorString());
    return std::nullopt;
  }
  const QJsonObject root = doc.object();
  FleetConfig f;
  // A missing "seed" gives 1, the same default the command line uses.
  f.seed = quint64(root.value(QStringLiteral("seed")).toInteger(1));
  // A missing "disconnect" reads as "answers".
  const auto reading =
      disconnectReading(root.value(QStringLiteral("disconnect")).toString(QStringLiteral("answers")));
  if (!reading) {
    *error = QStringLiteral("\"disconnect\" is \"answers\" or \"reports\"");
    return std::nullopt;
  }
  f.disconnect = *reading;
  const QJsonObject defaults = root.value(QStringLiteral("defaults")).toObject();
  const QJsonArray list = root.value(QStringLiteral("amplifiers")).toArray();
  // A missing or non-array "amplifiers" reads as empty and is refused here.
  if (list.isEmpty() || list.size() > kMaxFleet) {
    *error = QStringLiteral("the fleet needs 1 to %1 amplifiers").arg(kMaxFleet);
    return std::nullopt;
  }
  QString address = root.value(QStringLiteral("first")).toString(QStringLiteral("10.77.1.1"));
  for (int i = 0; i < list.size(); ++i) {
    QJsonObject o = defaults;
    // An entry that is not an object becomes empty and so takes every value from the defaults.
    const QJsonObject own = list.at(i).toObject();
    for (auto it = own.begin(); it != own.end(); ++it) o.insert(it.key(), it.value());
    const int number = i + 1;
    AmpConfig a;
    a.address = o.value(QStringLiteral("address")).toString(address);
    a.mac = o.value(QStringLiteral("mac")).toString(macFor(f.seed, number));
    a.model = o.value(QStringLiteral("model")).toInt(1);
    a.region = o.value(QStringLiteral("region")).toInt(2);
    a.serialNumber = o.value(QStringLiteral("serial")).toInt(1000 + number);
    a.id = o.value(QStringLiteral("id")).toString(defaultName(number));
    a.id1 = o.value(QStringLiteral("id1")).toString(QStringLiteral("LEFT"));
    a.id2 = o.value(QStringLiteral("id2")).toString(QStringLiteral("RIGHT"));
    a.bridged = o.value(QStringLiteral("bridged")).toBool(false);
    a.zone = o.value(QStringLiteral("zone")).toInt(0);
    a.zoneAttenuation = o.value(QStringLiteral("zoneAttenuation")).toInt(0);
    a.power = o.value(QStringLiteral("power")).toBool(false);
    a.mainsVolts = o.value(QStringLiteral("mains")).toDouble(0);
    applyChannels(a, o.value(QStringLiteral("gain")).toInt(32), o.value(QStringLiteral("load")).toDouble(8),
                  o.value(QStringLiteral("level")).toDouble(6),
                  o.value(QStringLiteral("variation")).toDouble(3));
    // A single "knob" value, default 16, is used for both channels.
    for (auto& c : a.channel) c.knob = o.value(QStringLiteral("knob")).toInt(16);
    f.amps.push_back(a);
    address = nextAddress(a.address);
  }
  // Value ranges are not checked in the loop above; validateFleet checks them here, with the same
  // messages as for the command line.
  if (!validateFleet(f, error)) return std::nullopt;
  return f;
}

}  // namespace ampsim

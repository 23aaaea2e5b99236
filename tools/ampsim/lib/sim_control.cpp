// Line commands, JSON state and status table of the simulated fleet.
#include "lib/sim_control.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <cmath>

namespace ampsim {

namespace {

// Every reply starts with "ok" or "error: ". Multi-line replies (help, table) end with a line that
// holds only "ok".
QString ok(const QString& detail = {}) {
  return detail.isEmpty() ? QStringLiteral("ok") : QStringLiteral("ok ") + detail;
}
QString fail(const QString& why) { return QStringLiteral("error: ") + why; }

// "a", "b" or "ab" to channel indices.
QList<int> channels(const QString& t) {
  // "both" is accepted as well as "ab". Any other text gives an empty list, which the per-channel
  // commands refuse.
  if (t == QLatin1String("a")) return {0};
  if (t == QLatin1String("b")) return {1};
  if (t == QLatin1String("ab") || t == QLatin1String("both")) return {0, 1};
  return {};
}

bool onOff(const QString& t, bool* v) {
  if (t == QLatin1String("on")) {
    *v = true;
    return true;
  }
  if (t == QLatin1String("off")) {
    *v = false;
    return true;
  }
  return false;
}

// Open and short print as words; a normal load prints its ohms, e.g. "8" or "4.5".
QString loadText(const ChannelSetup& c) {
  switch (c.load) {
    case LoadKind::Open:
      return QStringLiteral("open");
    case LoadKind::Short:
      return QStringLiteral("short");
    case LoadKind::Normal:
      break;
  }
  return QString::number(c.loadOhms);
}

QString serialText(SerialFault f) {
  switch (f) {
    case SerialFault::LetterX:
      return QStringLiteral("x");
    case SerialFault::Letter:
      return QStringLiteral("letter");
    case SerialFault::None:
      break;
  }
  return QStringLiteral("ok");
}

// Rounds to one decimal place: 12.345 becomes 12.3 and -0.06 becomes -0.1.
double round1(double v) { return std::round(v * 10.0) / 10.0; }

}  // namespace

// Returns amplifier numbers in the order written, with duplicates dropped: "1,4,7-9" gives 1, 4,
// 7, 8, 9, and "3,2-4" gives 3, 2, 4. An empty result means a bad selector or no match, and
// callers report both as "no such amplifier".
QList<int> parseSelector(const Fleet& fleet, const QString& text) {
  QList<int> out;
  if (text == QLatin1String("all")) {
    for (int n = 1; n <= fleet.count(); ++n) out.append(n);
    return out;
  }
  // Text with exactly three dots is always looked up as an address and never read as a list.
  if (text.count(QLatin1Char('.')) == 3) {
    const int n = fleet.findByAddress(text);
    // findByAddress gives 0 when no amplifier has the address.
    return n ? QList<int>{n} : QList<int>{};
  }
  for (const QString& part : text.split(QLatin1Char(','))) {
    const QStringList range = part.split(QLatin1Char('-'));
    bool ok1 = false;
    bool ok2 = true;
    const int lo = range.value(0).toInt(&ok1);
    const int hi = range.size() == 2 ? range.value(1).toInt(&ok2) : lo;
    // One bad part empties the whole result rather than being skipped. Examples are "0", "5-3",
    // "2-3-4", a number beyond the fleet, or the empty item in "1,,2".
    if (!ok1 || !ok2 || range.size() > 2 || lo < 1 || hi > fleet.count() || lo > hi) return {};
    for (int n = lo; n <= hi; ++n) {
      if (!out.contains(n)) out.append(n);
    }
  }
  return out;
}

QString controlHelp() {
  return QStringLiteral(
      "Commands (SEL: all, 3, 2-5, 1,4,7-9 or an address; CH: a, b or ab):\n"
      "  help | ping | table | state [SEL] | quit\n"
      "  silent SEL on|off                 answer nothing at all / come back\n"
      "  panel-power SEL on|off            front-panel power switch (Direct On)\n"
      "  panel-att SEL CODE_A CODE_B       front-panel attenuation codes (bit 7 mutes)\n"
      "  load SEL CH OHMS|open|short       load on the output\n"
      "  level SEL CH DBU|off              programme level at the input\n"
      "  variation SEL DB                  depth of the programme variation (0: steady)\n"
      "  gain SEL CH 26|32|38              gain class\n"
      "  knob SEL CH 0..16                 front-panel knob position\n"
      "  temp SEL CH DEGREES               heat-sink temperature now\n"
      "  mains SEL VOLTS                   mains voltage\n"
      "  force SEL CH clip|temp|fault on|off   hold an alarm bit\n"
      "  loss SEL PERCENT [in|out|both]    drop datagrams (default both)\n"
      "  duplicate SEL on|off              send every datagram twice\n"
      "  split SEL K|random|off            split reply frames after K bytes\n"
      "  garbage SEL N [raw]|off           N bytes before every frame: a stale frame start\n"
      "                                    (marker, code, filler) or, with raw, no marker\n"
      "  serial SEL x|letter|ok            serial field holding x, a letter, or valid\n"
      "  noid SEL on|off                   never answer RequestId\n"
      "  noserial SEL on|off               never answer RequestSerial\n"
      "  move N ADDRESS                    give amplifier N a new address\n"
      "  log on|off                        datagram log (when started with --log)");
}

// Puts the stored setup of each channel next to a reading that Fleet::reading takes at nowMs.
// Fault settings and the datagram counters are added as well.
QJsonObject ampState(const Fleet& fleet, const SimAmp& a, qint64 nowMs) {
  QJsonObject o;
  o[QStringLiteral("n")] = a.number;
  o[QStringLiteral("address")] = a.address;
  o[QStringLiteral("mac")] = a.mac;
  o[QStringLiteral("model")] = a.model;
  o[QStringLiteral("region")] = a.region;
  o[QStringLiteral("serialField")] = QString::fromLatin1(a.serialField());
  o[QStringLiteral("id")] = QString::fromLatin1(a.id);
  o[QStringLiteral("id1")] = QString::fromLatin1(a.id1);
  o[QStringLiteral("id2")] = QString::fromLatin1(a.id2);
  o[QStringLiteral("zone")] = a.zone;
  o[QStringLiteral("zoneAttenuation")] = a.zoneAttenuation;
  // Without a master, master and masterPort are JSON null and reporting is false, whatever the
  // reporting flag holds.
  o[QStringLiteral("master")] = a.master.isEmpty() ? QJsonValue() : QJsonValue(a.master);
  o[QStringLiteral("masterPort")] = a.master.isEmpty() ? QJsonValue() : QJsonValue(a.masterPort);
  o[QStringLiteral("reporting")] = !a.master.isEmpty() && a.reporting;
  o[QStringLiteral("power")] = a.power;
  o[QStringLiteral("panelPower")] = a.poweredFromPanel;
  o[QStringLiteral("standBy")] = !a.power;
  o[QStringLiteral("attA")] = a.attA;
  o[QStringLiteral("attB")] = a.attB;
  // Bit 7 of each attenuation code is the mute flag. The raw codes stay in attA and attB.
  o[QStringLiteral("muteA")] = (a.attA & 0x80) != 0;
  o[QStringLiteral("muteB")] = (a.attB & 0x80) != 0;
  o[QStringLiteral("mains")] = a.mainsVolts;
  // Derived from model, region and mains voltage through railVolts, then rounded for display.
  o[QStringLiteral("rail")] = round1(railVolts(a.model, a.region, a.mainsVolts));
  QJsonArray chans;
  for (int ch = 0; ch < 2; ++ch) {
    const ChannelSetup& s = a.channel.at(std::size_t(ch));
    const ChannelReading r = fleet.reading(a, ch, nowMs);
    QJsonObject c;
    c[QStringLiteral("level")] = s.levelDbu;
    c[QStringLiteral("signal")] = s.signal;
    c[QStringLiteral("variation")] = s.variationDb;
    c[QStringLiteral("gain")] = s.gainClass;
    c[QStringLiteral("knob")] = s.knob;
    c[QStringLiteral("load")] = loadText(s);
    c[QStringLiteral("temperature")] = round1(a.thermal.at(std::size_t(ch)).temperatureC);
    c[QStringLiteral("active")] = r.active;
    c[QStringLiteral("clip")] = r.clip;
    c[QStringLiteral("tempAlarm")] = r.tempAlarm;
    c[QStringLiteral("fault")] = r.fault;
    c[QStringLiteral("outputVolts")] = round1(r.outputVolts);
    c[QStringLiteral("outputWatts")] = round1(r.outputWatts);
    chans.append(c);
  }
  o[QStringLiteral("channels")] = chans;
  QJsonObject f;
  f[QStringLiteral("silent")] = a.faults.silent;
  f[QStringLiteral("lossIn")] = a.faults.lossInPercent;
  f[QStringLiteral("lossOut")] = a.faults.lossOutPercent;
  f[QStringLiteral("duplicate")] = a.faults.duplicate;
  f[QStringLiteral("split")] = a.faults.splitAt;
  f[QStringLiteral("garbage")] = a.faults.garbageBytes;
  f[QStringLiteral("garbageRaw")] = a.faults.garbageRaw;
  f[QStringLiteral("noId")] = a.faults.noId;
  f[QStringLiteral("noSerial")] = a.faults.noSerial;
  f[QStringLiteral("serial")] = serialText(a.faults.serial);
  o[QStringLiteral("faults")] = f;
  o[QStringLiteral("datagramsIn")] = qint64(a.datagramsIn);
  o[QStringLiteral("datagramsOut")] = qint64(a.datagramsOut);
  QJsonObject cmds;
  // Copied key by key into a JSON object.
  for (auto it = a.commandsReceived.begin(); it != a.commandsReceived.end(); ++it)
    cmds[it.key()] = it.value();
  o[QStringLiteral("commands")] = cmds;
  return o;
}

// Same shape as the reply to "state SEL", with every amplifier listed in number order.
QJsonObject fleetState(const Fleet& fleet, qint64 nowMs) {
  QJsonArray amps;
  for (int n = 1; n <= fleet.count(); ++n) amps.append(ampState(fleet, fleet.amp(n), nowMs));
  QJsonObject o;
  o[QStringLiteral("timeMs")] = nowMs;
  o[QStringLiteral("count")] = fleet.count();
  o[QStringLiteral("amplifiers")] = amps;
  return o;
}

QString statusTable(const Fleet& fleet) {
  // Prints the low seven bits, adding " M" when bit 7 is set, padded to six characters: 0x85
  // prints "5 M" and 0x05 prints "5".
  const auto att = [](quint8 v) {
    return (QString::number(v & 0x7F) + ((v & 0x80) ? QStringLiteral(" M") : QString())).leftJustified(6);
  };
  QStringList rows;
  rows << QStringLiteral(
      "  # address         master           power stby attA   attB   zone ID         "
      "ID1        ID2        in       out");
  for (int n = 1; n <= fleet.count(); ++n) {
    const SimAmp& a = fleet.amp(n);
    // address:port of the master, or "-" when there is none.
    const QString master = a.master.isEmpty() ? QStringLiteral("-")
                                              : a.master + QLatin1Char(':') + QString::number(a.masterPort);
    // "panel" when the amplifier was powered from the front panel, "on" otherwise, or "off". The
    // stby column that follows shows the inverse of power.
    const QString power = a.power ? (a.poweredFromPanel ? QStringLiteral("panel") : QStringLiteral("on"))
                                  : QStringLiteral("off");
    QString flags;
    if (a.faults.silent) flags += QStringLiteral(" silent");
    if (a.faults.noId) flags += QStringLiteral(" noid");
    if (a.faults.noSerial) flags += QStringLiteral(" noserial");
    // Columns are padded to line up with the header. The ID column shows the first eight bytes of
    // the name, trimmed, plus " br" when a ninth byte is '1'. The silent, noid and noserial flags
    // are appended after the out count.
    rows << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12 %13%14")
                .arg(n, 3)
                .arg(a.address.leftJustified(15))
                .arg(master.leftJustified(16))
                .arg(power.leftJustified(5))
                .arg((a.power ? QStringLiteral("-") : QStringLiteral("yes")).leftJustified(4))
                .arg(att(a.attA))
                .arg(att(a.attB))
                .arg(QString::number(a.zone).leftJustified(4))
                .arg((QString::fromLatin1(a.id.left(8)).trimmed() +
                      (a.id.size() > 8 && a.id[8] == '1' ? QStringLiteral(" br") : QString()))
                         .leftJustified(10))
                .arg(QString::fromLatin1(a.id1).leftJustified(10))
                .arg(QString::fromLatin1(a.id2).leftJustified(10))
                .arg(QString::number(a.datagramsIn).leftJustified(8))
                .arg(QString::number(a.datagramsOut).leftJustified(8))
                .arg(flags);
  }
  return rows.join(QLatin1Char('\n'));
}

// Splits the line on runs of whitespace, and the first word is the command. help, ping, table,
// quit, log and state are handled before any selector is required. Every other command needs a
// valid selector as its second word and checks its own word count.
QString ControlInterpreter::execute(const QString& line, qint64 nowMs) {
  const QStringList w = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (w.isEmpty()) return fail(QStringLiteral("empty command"));
  const QString& cmd = w.at(0);
  // Extra words after help, ping, table or quit are ignored.
  if (cmd == QLatin1String("help")) return controlHelp() + QStringLiteral("\nok");
  if (cmd == QLatin1String("ping")) return ok(QStringLiteral("pong"));
  if (cmd == QLatin1String("table")) return statusTable(fleet_) + QStringLiteral("\nok");
  if (cmd == QLatin1String("quit")) {
    // onQuit runs before the reply is returned. With no handler set, quit only replies ok.
    if (onQuit) onQuit();
    return ok();
  }
  if (cmd == QLatin1String("log")) {
    bool on = false;
    if (w.size() != 2 || !onOff(w.at(1), &on)) return fail(QStringLiteral("log on|off"));
    // A missing handler is reported the same way as a handler that returns false.
    if (!onLog || !onLog(on)) return fail(QStringLiteral("no datagram log (start with --log)"));
    return ok();
  }
  if (cmd == QLatin1String("state")) {
    if (w.size() == 1) {
      return ok(QString::fromUtf8(QJsonDocument(fleetState(fleet_, nowMs)).toJson(QJsonDocument::Compact)));
    }
    // count stays the size of the whole fleet, while amplifiers holds only the selected ones.
    const QList<int> sel = parseSelector(fleet_, w.at(1));
    if (sel.isEmpty()) return fail(QStringLiteral("no such amplifier: ") + w.at(1));
    QJsonArray amps;
    for (int n : sel) amps.append(ampState(fleet_, fleet_.amp(n), nowMs));
    QJsonObject o;
    o[QStringLiteral("timeMs")] = nowMs;
    o[QStringLiteral("count")] = fleet_.count();
    o[QStringLiteral("amplifiers")] = amps;
    return ok(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
  }

  // The selector is parsed before the command name is checked. So an unknown command with a bad
  // selector is reported as a bad selector, and a one-word unknown command as unknown or
  // incomplete.
  if (w.size() < 2) return fail(QStringLiteral("unknown or incomplete command: ") + line.simplified());
  const QList<int> sel = parseSelector(fleet_, w.at(1));
  if (sel.isEmpty()) return fail(QStringLiteral("no such amplifier: ") + w.at(1));
  const auto arg = [&w](int i) { return w.value(i); };
  bool flag = false;
  bool okNum = false;

  if (cmd == QLatin1String("move")) {
    if (sel.size() != 1 || w.size() != 3) return fail(QStringLiteral("move N ADDRESS"));
    if (!fleet_.moveAmp(sel.first(), arg(2)))
      return fail(QStringLiteral("address unusable or taken: ") + arg(2));
    return ok();
  }

  // Commands with one on/off argument.
  using FlagSetter = void (*)(Fleet&, int, bool);
  // Lambdas without captures convert to plain function pointers, so the table is a static that is
  // built only once.
  static const QList<std::pair<QString, FlagSetter>> kFlags{
      {QStringLiteral("silent"), [](Fleet& f, int n, bool v) { f.amp(n).faults.silent = v; }},
      {QStringLiteral("panel-power"), [](Fleet& f, int n, bool v) { f.panelPower(n, v); }},
      {QStringLiteral("duplicate"), [](Fleet& f, int n, bool v) { f.amp(n).faults.duplicate = v; }},
      {QStringLiteral("noid"), [](Fleet& f, int n, bool v) { f.amp(n).faults.noId = v; }},
      {QStringLiteral("noserial"), [](Fleet& f, int n, bool v) { f.amp(n).faults.noSerial = v; }},
  };
  for (const auto& [name, setter] : kFlags) {
    if (cmd != name) continue;
    if (w.size() != 3 || !onOff(arg(2), &flag)) return fail(cmd + QStringLiteral(" SEL on|off"));
    for (int n : sel) setter(fleet_, n, flag);
    return ok();
  }

  if (cmd == QLatin1String("panel-att")) {
    // Both codes are parsed before the word count is checked. A code above 127 has the mute bit
    // set: 138 is code 10, muted.
    const int a = arg(2).toInt(&okNum);
    bool okB = false;
    const int b = arg(3).toInt(&okB);
    if (w.size() != 4 || !okNum || !okB || a < 0 || a > 255 || b < 0 || b > 255) {
      return fail(QStringLiteral("panel-att SEL CODE_A CODE_B (0..255)"));
    }
    for (int n : sel) fleet_.panelAttenuation(n, quint8(a), quint8(b));
    return ok();
  }
  if (cmd == QLatin1String("mains") || cmd == QLatin1String("variation")) {
    const double v = arg(2).toDouble(&okNum);
    const bool mains = cmd == QLatin1String("mains");
    // mains takes 0..300 volts and variation 0..40 dB. A variation is applied to both channels of
    // each selected amplifier.
    if (w.size() != 3 || !okNum || v < 0 || v > (mains ? 300 : 40)) {
      return fail(cmd + (mains ? QStringLiteral(" SEL VOLTS (0..300)") : QStringLiteral(" SEL DB (0..40)")));
    }
    for (int n : sel) {
      if (mains) {
        fleet_.amp(n).mainsVolts = v;
      } else {
        for (auto& c : fleet_.amp(n).channel) c.variationDb = v;
      }
    }
    return ok();
  }
  if (cmd == QLatin1String("loss")) {
    const int pct = arg(2).toInt(&okNum);
    // The direction defaults to both. Any other word leaves both in and out false, and the command
    // fails.
    const QString dir = w.size() > 3 ? arg(3) : QStringLiteral("both");
    const bool in = dir == QLatin1String("in") || dir == QLatin1String("both");
    const bool out = dir == QLatin1String("out") || dir == QLatin1String("both");
    if (w.size() > 4 || !okNum || pct < 0 || pct > 100 || (!in && !out)) {
      return fail(QStringLiteral("loss SEL PERCENT [in|out|both]"));
    }
    for (int n : sel) {
      if (in) fleet_.amp(n).faults.lossInPercent = pct;
      if (out) fleet_.amp(n).faults.lossOutPercent = pct;
    }
    return ok();
  }
  if (cmd == QLatin1String("split")) {
    int k = 0;
    // random is stored as -1, off as 0, and a count 1..64 as itself. The value is checked before
    // the word count, so "split all" fails with the K message.
    if (arg(2) == QLatin1String("random")) {
      k = -1;
    } else if (arg(2) != QLatin1String("off")) {
      k = arg(2).toInt(&okNum);
      if (!okNum || k < 1 || k > 64) return fail(QStringLiteral("split SEL K|random|off (K 1..64)"));
    }
    if (w.size() != 3) return fail(QStringLiteral("split SEL K|random|off"));
    for (int n : sel) fleet_.amp(n).faults.splitAt = k;
    return ok();
  }
  if (cmd == QLatin1String("garbage")) {
    int k = 0;
    // off stores 0 bytes, and an explicit 0 is also accepted. raw is recognised only as the exact
    // fourth word.
    if (arg(2) != QLatin1String("off")) {
      k = arg(2).toInt(&okNum);
      if (!okNum || k < 0 || k > 64) return fail(QStringLiteral("garbage SEL N [raw]|off (N 0..64)"));
    }
    const bool raw = w.size() == 4 && arg(3) == QLatin1String("raw");
    if (w.size() != 3 && !raw) return fail(QStringLiteral("garbage SEL N [raw]|off"));
    for (int n : sel) {
      fleet_.amp(n).faults.garbageBytes = k;
      fleet_.amp(n).faults.garbageRaw = raw;
    }
    return ok();
  }
  if (cmd == QLatin1String("serial")) {
    SerialFault f = SerialFault::None;
    if (arg(2) == QLatin1String("x")) {
      f = SerialFault::LetterX;
    } else if (arg(2) == QLatin1String("letter")) {
      f = SerialFault::Letter;
    } else if (arg(2) != QLatin1String("ok") || w.size() != 3) {
      return fail(QStringLiteral("serial SEL x|letter|ok"));
    }
    for (int n : sel) fleet_.amp(n).faults.serial = f;
    return ok();
  }

  // Per-channel commands: CMD SEL CH VALUE...
  const QList<int> chs = channels(arg(2));
  // Applies f to each chosen channel of each selected amplifier, finishing one amplifier before
  // the next.
  const auto forChannels = [&](const std::function<void(SimAmp&, int)>& f) {
    for (int n : sel) {
      for (int ch : chs) f(fleet_.amp(n), ch);
    }
  };
  // Only these commands take a channel word. Any other command falls through to the final
  // unknown-command error, whatever its third word is.
  if (cmd == QLatin1String("load") || cmd == QLatin1String("level") || cmd == QLatin1String("gain") ||
      cmd == QLatin1String("knob") || cmd == QLatin1String("temp") || cmd == QLatin1String("force")) {
    if (chs.isEmpty()) return fail(QStringLiteral("channel must be a, b or ab"));
  }
  if (cmd == QLatin1String("load")) {
    const QString v = arg(3);
    const double ohms = v.toDouble(&okNum);
    if (w.size() != 4 || (v != QLatin1String("open") && v != QLatin1String("short") &&
                          (!okNum || ohms < 0.1 || ohms > 1000))) {
      return fail(QStringLiteral("load SEL CH OHMS|open|short (0.1..1000 ohms)"));
    }
    forChannels([&](SimAmp& a, int ch) {
      ChannelSetup& c = a.channel.at(std::size_t(ch));
      // open and short leave loadOhms as it was. Only a number replaces it.
      c.load = v == QLatin1String("open")    ? LoadKind::Open
               : v == QLatin1String("short") ? LoadKind::Short
                                             : LoadKind::Normal;
      if (c.load == LoadKind::Normal) c.loadOhms = ohms;
    });
    return ok();
  }
  if (cmd == QLatin1String("level")) {
    const double dbu = arg(3).toDouble(&okNum);
    // off clears the signal but keeps the last level. A later number sets the level and switches
    // the signal back on.
    const bool off = arg(3) == QLatin1String("off");
    if (w.size() != 4 || (!off && (!okNum || dbu < -80 || dbu > 30))) {
      return fail(QStringLiteral("level SEL CH DBU|off (-80..30)"));
    }
    forChannels([&](SimAmp& a, int ch) {
      ChannelSetup& c = a.channel.at(std::size_t(ch));
      c.signal = !off;
      if (!off) c.levelDbu = dbu;
    });
    return ok();
  }
  if (cmd == QLatin1String("gain")) {
    const int g = arg(3).toInt(&okNum);
    if (w.size() != 4 || !okNum || (g != 26 && g != 32 && g != 38))
      return fail(QStringLiteral("gain SEL CH 26|32|38"));
    forChannels([&](SimAmp& a, int ch) { a.channel.at(std::size_t(ch)).gainClass = g; });
    return ok();
  }
  if (cmd == QLatin1String("knob")) {
    const int k = arg(3).toInt(&okNum);
    if (w.size() != 4 || !okNum || k < 0 || k > 16) return fail(QStringLiteral("knob SEL CH 0..16"));
    forChannels([&](SimAmp& a, int ch) { a.channel.at(std::size_t(ch)).knob = k; });
    return ok();
  }
  if (cmd == QLatin1String("temp")) {
    const double t = arg(3).toDouble(&okNum);
    if (w.size() != 4 || !okNum || t < -20 || t > 200)
      return fail(QStringLiteral("temp SEL CH DEGREES (-20..200)"));
    forChannels([&](SimAmp& a, int ch) {
      ChannelThermal& th = a.thermal.at(std::size_t(ch));
      th.temperatureC = t;
      // The alarm and protect flags are set at once from the new temperature, each compared with
      // its threshold using >=.
      th.tempAlarm = t >= kTempAlarmOnC;
      th.protect = t >= kProtectOnC;
    });
    return ok();
  }
  if (cmd == QLatin1String("force")) {
    const QString what = arg(3);
    if (w.size() != 5 || !onOff(arg(4), &flag) ||
        (what != QLatin1String("clip") && what != QLatin1String("temp") && what != QLatin1String("fault"))) {
      return fail(QStringLiteral("force SEL CH clip|temp|fault on|off"));
    }
    forChannels([&](SimAmp& a, int ch) {
      ChannelSetup& c = a.channel.at(std::size_t(ch));
      // A forced bit stays set until the same force command is given with off for that channel.
      if (what == QLatin1String("clip")) c.forceClip = flag;
      if (what == QLatin1String("temp")) c.forceTemp = flag;
      if (what == QLatin1String("fault")) c.forceFault = flag;
    });
    return ok();
  }
  // Reached by any command name that none of the branches above matched.
  return fail(QStringLiteral("unknown command: ") + cmd + QStringLiteral(" (try help)"));
}

}  // namespace ampsim

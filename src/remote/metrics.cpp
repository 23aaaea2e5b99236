// The Prometheus text of the fleet: the port is read once per amplifier and zone, then each
// family is written with all its samples together, as the format requires.
#include "remote/metrics.h"

#include "core/registry.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace corvane::remote {

namespace {

// One amplifier, read from the port once and then used by every family.
struct Amp {
  QByteArray labels;  // position="..",name="..",zone="..",address=".."
  AmpState state;
  // Stays negative when the port reports no reply, which suppresses the seconds-since-reply
  // sample.
  qint64 msSinceReply = -1;
};

struct Zone {
  QByteArray labels;
  // Members that exist as amplifiers; members naming no amplifier are not counted.
  int known = 0;
  int lost = 0;
};

// Escapes byte by byte over the UTF-8 form; multi-byte sequences never contain these ASCII bytes,
// so they pass through unchanged.
void appendEscaped(QByteArray& out, const QString& value) {
  const QByteArray utf8 = value.toUtf8();
  for (const char c : utf8) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += c;
    }
  }
}

void appendLabel(QByteArray& out, const char* name, const QString& value) {
  // Each label after the first is preceded by a comma, giving position="3",name="x" with no
  // leading separator.
  if (!out.isEmpty()) out += ',';
  out += name;
  out += "=\"";
  appendEscaped(out, value);
  out += '"';
}

// The shortest text that reads back as the same value, in the format's spelling of the
// special values.
void appendNumber(QByteArray& out, double v) {
  if (std::isnan(v)) {
    out += "NaN";
  } else if (std::isinf(v)) {
    out += v > 0 ? "+Inf" : "-Inf";
  } else {
    char buf[32];
    // to_chars without a precision writes the shortest round-trip form, for example 0.5 as "0.5";
    // 32 bytes hold any double written that way.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr - buf);
  }
}
// A float is written as a float, so 0.1f becomes "0.1" rather than the digits of its double
// widening; NaN and infinities take the double branch for their spelling.
void appendNumber(QByteArray& out, float v) {
  if (!std::isfinite(v)) {
    appendNumber(out, double(v));
    return;
  }
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr - buf);
}
void appendNumber(QByteArray& out, quint64 v) { out += QByteArray::number(v); }
void appendNumber(QByteArray& out, int v) { out += QByteArray::number(v); }

// Writes the HELP and TYPE header lines that must come before a family's samples.
void family(QByteArray& out, const char* name, const char* type, const char* help) {
  out += "# HELP ";
  out += name;
  out += ' ';
  out += help;
  out += "\n# TYPE ";
  out += name;
  out += ' ';
  out += type;
  out += '\n';
}

// The overload of appendNumber is chosen by the type the getter returns.
template <typename T>
void sample(QByteArray& out, const char* name, const QByteArray& labels, T value) {
  out += name;
  if (!labels.isEmpty()) {
    out += '{';
    out += labels;
    out += '}';
  }
  out += ' ';
  appendNumber(out, value);
  out += '\n';
}

template <typename Get>
void ampFamily(QByteArray& out, const std::vector<Amp>& amps, const char* name, const char* help, Get get) {
  family(out, name, "gauge", help);
  for (const Amp& a : amps) sample(out, name, a.labels, get(a));
}

// Two samples per amplifier, channel index 0 labelled "a" and index 1 labelled "b".
template <typename Get>
void channelFamily(QByteArray& out, const std::vector<Amp>& amps, const char* name, const char* help,
                   Get get) {
  family(out, name, "gauge", help);
  for (const Amp& a : amps) {
    for (int ch = 0; ch < 2; ++ch) {
      QByteArray labels = a.labels;
      // Appended with a leading comma, which is valid because every amplifier's labels already
      // start with position.
      labels += ch == 0 ? ",channel=\"a\"" : ",channel=\"b\"";
      sample(out, name, labels, get(a.state.channels.at(std::size_t(ch))));
    }
  }
}

}  // namespace

QByteArray renderMetrics(const RemotePort& port) {
  std::vector<Amp> amps;
  // max(0, …) keeps a negative count from turning into a huge size_t.
  amps.reserve(std::size_t(std::max(0, port.ampCount())));
  int lost = 0;
  // Positions run from 1; positions the port says do not exist are skipped and counted nowhere.
  for (int p = 1; p <= port.ampCount(); ++p) {
    if (!port.ampExists(p)) continue;
    const AmpIdentity id = port.ampIdentity(p);
    Amp a;
    appendLabel(a.labels, "position", QString::number(p));
    appendLabel(a.labels, "name", id.name);
    appendLabel(a.labels, "zone", QString::number(id.zone));
    appendLabel(a.labels, "address", id.address);
    a.state = port.ampState(p);
    a.msSinceReply = port.msSinceLastReply(p);
    // Lost means connected equals zero; this total feeds corvane_amps_lost.
    if (a.state.connected == 0) ++lost;
    amps.push_back(std::move(a));
  }
  std::vector<Zone> zones;
  for (int z = 1; z <= kMaxZones; ++z) {
    if (!port.zoneExists(z)) continue;
    const ZoneState s = port.zoneState(z);
    Zone zone;
    appendLabel(zone.labels, "zone", QString::number(z));
    appendLabel(zone.labels, "name", s.name);
    // Only members that exist as amplifiers count toward known and lost.
    for (const int member : s.members) {
      if (!port.ampExists(member)) continue;
      ++zone.known;
      if (port.ampState(member).connected == 0) ++zone.lost;
    }
    zones.push_back(std::move(zone));
  }

  QByteArray out;
  // About 150 bytes per channel sample line and 17 lines per amplifier.
  out.reserve(2048 + qsizetype(amps.size()) * 17 * 150 + qsizetype(zones.size()) * 200);

  ampFamily(out, amps, "corvane_amp_connected",
            "1 while the amplifier answers, 0 when its connection is lost.",
            [](const Amp& a) { return a.state.connected; });
  ampFamily(out, amps, "corvane_amp_power", "1 while the amplifier reports it is switched on.",
            [](const Amp& a) { return a.state.power; });
  ampFamily(out, amps, "corvane_amp_standby", "1 while the amplifier reports stand-by.",
            [](const Amp& a) { return a.state.standBy; });
  channelFamily(out, amps, "corvane_channel_protection", "1 while the channel is in protection.",
                [](const ChannelState& c) { return c.protection; });
  channelFamily(out, amps, "corvane_channel_temperature_alarm",
                "1 while the channel reports over-temperature.",
                [](const ChannelState& c) { return c.temperature; });
  channelFamily(out, amps, "corvane_channel_clip", "1 while the channel clips.",
                [](const ChannelState& c) { return c.clip; });
  channelFamily(out, amps, "corvane_channel_load_ohms", "Load impedance the channel measures, in ohms.",
                [](const ChannelState& c) { return c.loadImpedance; });
  channelFamily(out, amps, "corvane_channel_load_alarm", "1 while the load impedance is outside its limits.",
                [](const ChannelState& c) { return c.loadAlarm; });
  channelFamily(out, amps, "corvane_channel_attenuation_db", "Attenuation of the channel in dB.",
                [](const ChannelState& c) { return c.attenuation; });
  channelFamily(out, amps, "corvane_channel_meter",
                "Output meter of the channel, as the window's meter shows it.",
                [](const ChannelState& c) { return c.meter; });

  // The family header is written even when no amplifier has a sample, for example when none has
  // ever answered.
  family(out, "corvane_amp_seconds_since_reply", "gauge",
         "Seconds since the amplifier last answered (absent while it never did).");
  for (const Amp& a : amps)
    if (a.msSinceReply >= 0)
      sample(out, "corvane_amp_seconds_since_reply", a.labels, double(a.msSinceReply) / 1000.0);

  family(out, "corvane_zone_amps_known", "gauge", "Amplifiers in the zone.");
  for (const Zone& z : zones) sample(out, "corvane_zone_amps_known", z.labels, z.known);
  family(out, "corvane_zone_amps_lost", "gauge", "Amplifiers of the zone whose connection is lost.");
  for (const Zone& z : zones) sample(out, "corvane_zone_amps_lost", z.labels, z.lost);

  const LinkCounters counters = port.linkCounters();
  family(out, "corvane_amps_known", "gauge", "Amplifiers known to the program.");
  // Empty labels make sample write the name without braces.
  sample(out, "corvane_amps_known", {}, int(amps.size()));
  family(out, "corvane_amps_lost", "gauge", "Amplifiers whose connection is lost.");
  sample(out, "corvane_amps_lost", {}, lost);
  family(out, "corvane_datagrams_received_total", "counter", "Datagrams received from the amplifiers.");
  // The link counters are taken in a single read, so the three counter families come from the same
  // snapshot.
  sample(out, "corvane_datagrams_received_total", {}, counters.datagramsIn);
  family(out, "corvane_datagrams_sent_total", "counter", "Datagrams sent to the amplifiers.");
  sample(out, "corvane_datagrams_sent_total", {}, counters.datagramsOut);
  family(out, "corvane_send_failures_total", "counter", "Datagrams the network refused to send.");
  sample(out, "corvane_send_failures_total", {}, counters.sendFailures);
  return out;
}

}  // namespace corvane::remote

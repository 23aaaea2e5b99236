// The OSC server: liblo on a socket bound to the configured address, the address table, the
// state messages and the subscriptions.
#include "app/osc_server.h"

#include "app/app_core.h"
#include "control/fader_scale.h"

#include <QHostAddress>
#include <QSocketNotifier>

#include <lo/lo.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace corvane {
namespace {

// liblo hands out its arguments at 4-byte alignment, while lo_arg is 8-byte aligned: read them
// by copying the bytes, never through the union.
std::int32_t intArg(const lo_arg* a) {
  std::int32_t v = 0;
  std::memcpy(&v, static_cast<const void*>(a), sizeof v);
  return v;
}

float floatArg(const lo_arg* a) {
  float v = 0;
  std::memcpy(&v, static_cast<const void*>(a), sizeof v);
  return v;
}

constexpr int kMaxPerTurn = 64;  // datagrams handled per event-loop turn, so the window keeps up
constexpr qint64 kSecondMs = 1000;
// Senders remembered for their budgets; forged sources cannot grow the table beyond it.
constexpr std::size_t kMaxSenders = 64;
constexpr int kMaxNumberDigits = 6;

enum class Needs { Read, Operate, Adjust };

enum class Route {
  AmpPower,
  ChannelAtt,
  ChannelMute,
  ChannelSolo,
  AmpState,
  ZoneOn,
  ZoneOff,
  ZoneAtt,
  ZoneMute,
  ZoneSolo,
  MasterOn,
  MasterOff,
  MasterMute,
  PresetLoad,
  State,
  Subscribe,
  Unsubscribe,
};

struct RouteDef {
  Route route;
  std::string_view pattern;  // '#' a number, '@' the channel "a" or "b"
  std::string_view types;    // accepted type tags, alternatives separated by '|'
  Needs needs;
};

// What a click on the same control needs of the operating mode.
constexpr std::array<RouteDef, 17> kRoutes{{
    {Route::AmpPower, "/corvane/amp/#/power", "i", Needs::Operate},
    {Route::ChannelAtt, "/corvane/amp/#/@/att", "f", Needs::Adjust},
    {Route::ChannelMute, "/corvane/amp/#/@/mute", "i", Needs::Adjust},
    {Route::ChannelSolo, "/corvane/amp/#/@/solo", "i", Needs::Adjust},
    {Route::AmpState, "/corvane/amp/#/state", "", Needs::Read},
    {Route::ZoneOn, "/corvane/zone/#/on", "", Needs::Adjust},
    {Route::ZoneOff, "/corvane/zone/#/off", "", Needs::Operate},
    {Route::ZoneAtt, "/corvane/zone/#/att", "f", Needs::Adjust},
    {Route::ZoneMute, "/corvane/zone/#/mute", "i", Needs::Adjust},
    {Route::ZoneSolo, "/corvane/zone/#/solo", "i", Needs::Adjust},
    {Route::MasterOn, "/corvane/master/on", "", Needs::Adjust},
    {Route::MasterOff, "/corvane/master/off", "", Needs::Operate},
    {Route::MasterMute, "/corvane/master/mute", "i", Needs::Adjust},
    {Route::PresetLoad, "/corvane/preset/load", "i", Needs::Adjust},
    {Route::State, "/corvane/state", "", Needs::Read},
    {Route::Subscribe, "/corvane/subscribe", "i", Needs::Read},
    {Route::Unsubscribe, "/corvane/unsubscribe", "|i", Needs::Read},
}};

struct Match {
  const RouteDef* def = nullptr;
  long number = 0;  // position or zone
  int channel = 0;  // 1 A, 2 B
};

std::vector<std::string_view> segments(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= s.size()) {
    const std::size_t slash = s.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? s.size() : slash;
    out.push_back(s.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return out;
}

std::optional<Match> matchRoute(const RouteDef& def, std::string_view path) {
  const auto want = segments(def.pattern);
  const auto have = segments(path);
  if (want.size() != have.size()) return std::nullopt;
  Match m{&def};
  for (std::size_t i = 0; i < want.size(); ++i) {
    const std::string_view w = want[i];
    const std::string_view h = have[i];
    if (w == "#") {
      if (h.empty() || h.size() > std::size_t(kMaxNumberDigits)) return std::nullopt;
      long n = 0;
      for (const char c : h) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
      }
      m.number = n;
    } else if (w == "@") {
      if (h != "a" && h != "b") return std::nullopt;
      m.channel = h == "a" ? 1 : 2;
    } else if (w != h) {
      return std::nullopt;
    }
  }
  return m;
}

bool typesAccepted(std::string_view accepted, std::string_view types) {
  std::size_t start = 0;
  while (start <= accepted.size()) {
    const std::size_t bar = accepted.find('|', start);
    const std::size_t end = bar == std::string_view::npos ? accepted.size() : bar;
    if (accepted.substr(start, end - start) == types) return true;
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return false;
}

QString firstAlternative(std::string_view accepted) {
  return QString::fromLatin1(accepted.substr(0, accepted.find('|')));
}

// What the state messages carry of one channel and of one amplifier, in the window's units.
struct ChannelReadBack {
  float attenuation = 0;  // dB, as the channel's box shows it
  int mute = 0;
  int solo = 0;
  int protection = 0;
  int temperature = 0;
  int clip = 0;
  float loadImpedance = 0;  // ohms
  int loadAlarm = 0;
  int meter = 0;
  bool operator==(const ChannelReadBack&) const = default;
};

struct AmpReadBack {
  int power = 0;  // as the amplifier reports it
  int standBy = 0;
  int connected = 0;
  std::array<ChannelReadBack, 2> channels{};
  bool operator==(const AmpReadBack&) const = default;
};

AmpReadBack readBack(AmpRegistry& reg, int p) {
  const AmpRecord& a = reg.amp(p);
  const MonitorState& m = a.monitor;
  const ControlState& c = a.control;
  AmpReadBack r;
  r.power = m.reportedOn ? 1 : 0;
  r.standBy = m.standBy ? 1 : 0;
  r.connected = m.connected ? 1 : 0;
  for (int ch = 1; ch <= 2; ++ch) {
    const ChannelControl& cc = c.channel(ch);
    ChannelReadBack& out = r.channels.at(std::size_t(ch - 1));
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

// Owns a liblo message for the length of one send.
struct Message {
  Message() : m(lo_message_new()) {}
  ~Message() { lo_message_free(m); }
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;
  lo_message m;
};

void addReadBack(lo_message m, const AmpReadBack& r) {
  lo_message_add_int32(m, r.power);
  lo_message_add_int32(m, r.standBy);
  lo_message_add_int32(m, r.connected);
  for (const ChannelReadBack& c : r.channels) {
    lo_message_add_float(m, c.attenuation);
    lo_message_add_int32(m, c.mute);
    lo_message_add_int32(m, c.solo);
    lo_message_add_int32(m, c.protection);
    lo_message_add_int32(m, c.temperature);
    lo_message_add_int32(m, c.clip);
    lo_message_add_float(m, c.loadImpedance);
    lo_message_add_int32(m, c.loadAlarm);
    lo_message_add_int32(m, c.meter);
  }
}

QByteArray ampPath(int p, const char* leaf) { return "/corvane/amp/" + QByteArray::number(p) + '/' + leaf; }

// A malformed datagram has no message to answer; liblo's complaint is dropped.
void ignoreError(int /*num*/, const char* /*msg*/, const char* /*where*/) {}

}  // namespace

struct OscServer::Impl {
  explicit Impl(AppCore& c) : core(c) {}

  struct Subscriber {
    QString host;
    int port = 0;
    lo_address address = nullptr;
    qint64 renewedMs = 0;
    qint64 sinceMs = 0;  // the first subscription: the oldest unlisted one gives way
    bool listed = false;
  };

  // One sender's spending in the current second.
  struct Budget {
    QString host;
    qint64 windowMs = 0;
    int replies = 0;
    int controls = 0;
    int reported = 0;
    int unreported = 0;  // done without a line of its own
    int refused = 0;     // refused for the rate
    qint64 wholeStateMs = -kSecondMs;
  };

  AppCore& core;
  OscSettings settings;
  lo_server server = nullptr;
  std::unique_ptr<QSocketNotifier> notifier;
  int port = 0;
  std::vector<Subscriber> subscribers;
  std::array<AmpReadBack, kMaxAmps + 1> pushed{};
  std::vector<Budget> budgets;
  int messagesInDatagram = 0;  // of the datagram being handled
  int droppedInDatagram = 0;
  lo_address droppedFrom = nullptr;  // where the note of the dropped messages goes

  static int onMessage(const char* path, const char* types, lo_arg** argv, int argc, lo_message m,
                       void* self) {
    auto* d = static_cast<Impl*>(self);
    // The messages of one datagram, bundles included, are handled up to a bound: a bundle of
    // thousands of requests must not hold the desk.
    if (++d->messagesInDatagram > kMaxMessagesPerDatagram) {
      if (d->droppedInDatagram++ == 0 && d->droppedFrom == nullptr) {
        if (lo_address source = lo_message_get_source(m); source != nullptr)
          d->droppedFrom =
              lo_address_new_with_proto(LO_UDP, lo_address_get_hostname(source), lo_address_get_port(source));
      }
      return 0;
    }
    d->handle(path, types, argv, argc, m);
    return 0;
  }

  void send(lo_address to, const QByteArray& path, const Message& msg) const {
    lo_send_message_from(to, server, path.constData(), msg.m);
  }

  // The sender's budget of this second; the table keeps the most recent senders.
  Budget& budget(const QString& host) {
    const qint64 now = core.timers().nowMs();
    Budget* found = nullptr;
    for (Budget& b : budgets) {
      if (b.host == host) found = &b;
    }
    if (found == nullptr) {
      if (budgets.size() >= kMaxSenders) {
        // The sender heard from least recently gives way (its summary is written first).
        auto oldest = std::min_element(budgets.begin(), budgets.end(), [](const Budget& a, const Budget& b) {
          return a.windowMs < b.windowMs;
        });
        summarise(*oldest);
        budgets.erase(oldest);
      }
      budgets.push_back({host, now});
      found = &budgets.back();
    }
    if (now - found->windowMs >= kSecondMs) {
      summarise(*found);
      const qint64 wholeState = found->wholeStateMs;
      *found = Budget{host, now};
      found->wholeStateMs = wholeState;
    }
    return *found;
  }

  // True when `host` may still be sent `n` replies this second; they are counted.
  bool spendReplies(const QString& host, int n) {
    Budget& b = budget(host);
    if (b.replies + n > kMaxRepliesPerSecond) return false;
    b.replies += n;
    return true;
  }

  // One report line for what a sender's second left unwritten.
  void summarise(Budget& b) {
    if (b.unreported == 0 && b.refused == 0) return;
    core.report().reportEvent(0, 0, osc_text::Summary.arg(b.host).arg(b.unreported).arg(b.refused));
    b.unreported = 0;
    b.refused = 0;
  }

  [[nodiscard]] bool summaryPending() const {
    return std::any_of(budgets.begin(), budgets.end(),
                       [](const Budget& b) { return b.unreported > 0 || b.refused > 0; });
  }

  void sendError(lo_address to, const char* path, const QString& text) {
    const char* host = lo_address_get_hostname(to);
    if (!spendReplies(QString::fromLatin1(host != nullptr ? host : ""), 1)) return;
    Message msg;
    lo_message_add_string(msg.m, path);
    lo_message_add_string(msg.m, text.toUtf8().constData());
    send(to, "/corvane/error", msg);
  }

  void sendAmpState(lo_address to, int p, const AmpReadBack& r) const {
    Message msg;
    addReadBack(msg.m, r);
    send(to, ampPath(p, "state"), msg);
  }

  [[nodiscard]] int ampCount() const { return std::clamp(core.registry().ampCount, 0, kMaxAmps); }

  [[nodiscard]] bool ampExists(long p) const {
    return p >= 1 && p <= ampCount() && !core.registry().amp(int(p)).control.deleted;
  }

  [[nodiscard]] bool zoneExists(long z) const {
    return z >= 1 && z <= kMaxZones && core.registry().zone(int(z)).zoneActive;
  }

  // The whole state: a head and one message per amplifier.
  [[nodiscard]] int fullStateSize() const { return ampCount() + 1; }

  // A whole state for `host`, at most once a second and within its reply budget; false when
  // refused.
  bool mayRequestWholeState(const QString& host) {
    Budget& b = budget(host);
    const qint64 now = core.timers().nowMs();
    if (now - b.wholeStateMs < kWholeStateIntervalMs) return false;
    if (!spendReplies(host, fullStateSize())) return false;
    b.wholeStateMs = now;
    return true;
  }

  void sendFullState(lo_address to) const {
    Message head;
    lo_message_add_int32(head.m, ampCount());
    const QString mode = AccessControl::modeText(core.mode);
    lo_message_add_string(head.m, (mode.isEmpty() ? osc_text::NoMode : mode).toUtf8().constData());
    send(to, "/corvane/state", head);
    for (int p = 1; p <= ampCount(); ++p) {
      if (ampExists(p)) sendAmpState(to, p, readBack(core.registry(), p));
    }
  }

  void push(const QByteArray& path, const Message& msg) const {
    for (const Subscriber& s : subscribers) send(s.address, path, msg);
  }

  void dropSubscriber(std::size_t i) {
    lo_address_free(subscribers.at(i).address);
    subscribers.erase(subscribers.begin() + std::ptrdiff_t(i));
  }

  void dropAllSubscribers() {
    while (!subscribers.empty()) dropSubscriber(subscribers.size() - 1);
    core.timers().stop(TimerId::Timer_OSC);
  }

  // The tick runs while anyone subscribes or a summary waits for its second to end.
  void keepTicking() {
    if (!subscribers.empty() || summaryPending()) core.timers().start(TimerId::Timer_OSC);
  }

  // After each datagram: the note of what it carried beyond the bound.
  void endDatagram() {
    if (droppedFrom != nullptr) {
      sendError(droppedFrom, "#bundle", osc_text::TooManyMessages.arg(droppedInDatagram));
      lo_address_free(droppedFrom);
    }
    droppedFrom = nullptr;
    messagesInDatagram = 0;
    droppedInDatagram = 0;
  }

  void handle(const char* path, const char* types, lo_arg** argv, int argc, lo_message m);
  QString subscribe(const QString& host, int replyPort, bool listed);
  void unsubscribe(const QString& host, std::optional<int> replyPort);
  // The control action; the refusal's text, empty when it was done.
  QString control(const Match& match, lo_arg** argv, QString& what);
};

void OscServer::Impl::handle(const char* path, const char* types, lo_arg** argv, int argc, lo_message m) {
  lo_address source = lo_message_get_source(m);
  if (source == nullptr) return;
  const char* hostText = lo_address_get_hostname(source);
  const QString host = QString::fromLatin1(hostText != nullptr ? hostText : "");
  const bool mayControl = settings.clients.contains(host);
  if (!mayControl && !settings.othersMayRead) return;  // neither control nor read: no answer

  const std::string_view p(path);
  const std::string_view t(types != nullptr ? types : "");
  std::optional<Match> match;
  for (const RouteDef& def : kRoutes) {
    if ((match = matchRoute(def, p))) break;
  }
  if (!match) return sendError(source, path, osc_text::UnknownAddress);
  const RouteDef& def = *match->def;
  if (!typesAccepted(def.types, t) || std::size_t(argc) != t.size())
    return sendError(source, path, osc_text::WrongType.arg(firstAlternative(def.types)));

  if (def.needs != Needs::Read) {
    if (!mayControl) return sendError(source, path, osc_text::ReadOnly.arg(host));
    // Nothing is queued for later: an action run inside the suspended one would finish out of
    // order, and one run after the answer would act on what the operator has just decided.
    if (core.prompts().modalOpen()) return sendError(source, path, osc_text::Busy);
    const bool allowed = def.needs == Needs::Adjust ? mayAdjust(core.mode) : mayOperate(core.mode);
    if (!allowed) {
      const QString mode = AccessControl::modeText(core.mode);
      return sendError(source, path, osc_text::ModeRefused.arg(mode.isEmpty() ? osc_text::NoMode : mode));
    }
    Budget& b = budget(host);
    if (b.controls >= kMaxControlsPerSecond) {
      ++b.refused;
      keepTicking();
      return sendError(source, path, osc_text::RateLimited.arg(kMaxControlsPerSecond));
    }
    ++b.controls;
    QString what;
    const QString refused = control(*match, argv, what);
    if (!refused.isEmpty()) return sendError(source, path, refused);
    // The report names the sender: a remote action is told apart from one at the desk. A
    // sender's lines are bounded; the rest is summed up when its second is over.
    Budget& after = budget(host);  // the action may have reported and let time pass
    if (after.reported >= kMaxReportLinesPerSecond) {
      ++after.unreported;
      keepTicking();
      return;
    }
    ++after.reported;
    const bool ampRoute = def.route == Route::AmpPower || match->channel != 0;
    core.report().reportEvent(ampRoute ? int(match->number) : 0, match->channel,
                              QStringLiteral("OSC %1 %2%3").arg(host, QString::fromLatin1(path), what));
    return;
  }

  switch (def.route) {
    case Route::AmpState:
      if (!ampExists(match->number)) return sendError(source, path, osc_text::NoAmplifier.arg(match->number));
      if (spendReplies(host, 1))
        sendAmpState(source, int(match->number), readBack(core.registry(), int(match->number)));
      return;
    case Route::State:
      if (!mayRequestWholeState(host)) return sendError(source, path, osc_text::StateTooOften);
      sendFullState(source);
      return;
    case Route::Subscribe:
      if (const QString refused = subscribe(host, intArg(argv[0]), mayControl); !refused.isEmpty())
        sendError(source, path, refused);
      return;
    case Route::Unsubscribe:
      unsubscribe(host, argc == 1 ? std::optional<int>(intArg(argv[0])) : std::nullopt);
      return;
    default:
      return;
  }
}

QString OscServer::Impl::subscribe(const QString& host, int replyPort, bool listed) {
  if (replyPort < 1 || replyPort > 65535) return osc_text::OutOfRange.arg(replyPort);
  const qint64 now = core.timers().nowMs();
  for (Subscriber& s : subscribers) {
    if (s.host == host && s.port == replyPort) {
      s.renewedMs = now;
      return {};
    }
  }
  if (int(subscribers.size()) >= kMaxSubscribers) {
    // A listed client takes the place of the oldest unlisted reader, so that readers cannot
    // lock the desk's own clients out.
    std::optional<std::size_t> oldest;
    for (std::size_t i = 0; i < subscribers.size(); ++i) {
      if (subscribers[i].listed) continue;
      if (!oldest || subscribers[i].sinceMs < subscribers[*oldest].sinceMs) oldest = i;
    }
    if (!listed || !oldest) return osc_text::TooManySubscribers;
    dropSubscriber(*oldest);
  }
  // The whole state it is sent first counts as that sender's whole state of the second.
  if (!mayRequestWholeState(host)) return osc_text::StateTooOften;
  lo_address address = lo_address_new_with_proto(LO_UDP, host.toLatin1().constData(),
                                                 QByteArray::number(replyPort).constData());
  if (address == nullptr) return osc_text::OutOfRange.arg(replyPort);
  if (subscribers.empty()) {
    // Changes are pushed from now on: what holds now is the base.
    for (int p = 1; p <= ampCount(); ++p) pushed.at(std::size_t(p)) = readBack(core.registry(), p);
    core.timers().start(TimerId::Timer_OSC);
  }
  subscribers.push_back({host, replyPort, address, now, now, listed});
  sendFullState(address);
  return {};
}

void OscServer::Impl::unsubscribe(const QString& host, std::optional<int> replyPort) {
  for (std::size_t i = subscribers.size(); i-- > 0;) {
    const Subscriber& s = subscribers.at(i);
    if (s.host == host && (!replyPort || s.port == *replyPort)) dropSubscriber(i);
  }
  if (subscribers.empty() && !summaryPending()) core.timers().stop(TimerId::Timer_OSC);
}

QString OscServer::Impl::control(const Match& match, lo_arg** argv, QString& what) {
  Control& ctl = core.control();
  AmpRegistry& reg = core.registry();
  const int n = int(match.number);
  const RouteDef& def = *match.def;
  const bool onAmp = def.route == Route::AmpPower || match.channel != 0;
  const bool onZone = def.route == Route::ZoneOn || def.route == Route::ZoneOff ||
                      def.route == Route::ZoneAtt || def.route == Route::ZoneMute ||
                      def.route == Route::ZoneSolo;
  if (onAmp && !ampExists(match.number)) return osc_text::NoAmplifier.arg(match.number);
  if (onZone && !zoneExists(match.number)) return osc_text::NoZone.arg(match.number);

  // A switch takes 0 or 1; it acts only when the state differs, as one click would change it.
  std::optional<bool> on;
  if (def.types == "i" && def.route != Route::PresetLoad) {
    const int v = intArg(argv[0]);
    if (v != 0 && v != 1) return osc_text::OutOfRange.arg(v);
    on = v == 1;
    what = QStringLiteral(" %1").arg(v);
  }
  // Attenuations in dB as the boxes show them, up to the fader's bottom row.
  std::optional<double> db;
  if (def.types == "f") {
    const double v = double(floatArg(argv[0]));
    const bool doubled = match.channel == 1 && reg.amp(n).control.bridged;
    const double bottom = fader::decibels(fader::kBottom) * (doubled ? 2 : 1);
    if (!std::isfinite(v) || v < 0 || v > bottom) return osc_text::OutOfRange.arg(v);
    db = v;
    what = QStringLiteral(" %1 dB").arg(v, 0, 'f', 1);
  }

  switch (def.route) {
    case Route::AmpPower:
      if (core.looks().amp(n).powerAction == AmpBlockLook::PowerAction::None)
        return osc_text::RunsDirectly.arg(n);
      if (reg.amp(n).control.powerOn != *on) ctl.power().togglePower(n);
      return {};
    case Route::ChannelAtt:
      // The typed-value path: the least fader row that attenuates at least this much.
      ctl.faders().decibelsTyped(n, match.channel, QString::number(*db, 'f', 3));
      return {};
    case Route::ChannelMute:
      if (reg.amp(n).control.channel(match.channel).pressedMute != *on)
        ctl.mutes().toggleChannelMute(n, match.channel);
      return {};
    case Route::ChannelSolo:
      if (reg.amp(n).control.channel(match.channel).solo != *on)
        ctl.mutes().toggleChannelSolo(n, match.channel);
      return {};
    case Route::ZoneOn:
      ctl.power().startZoneSequence(n);
      return {};
    case Route::ZoneOff:
      ctl.power().switchZoneOff(n);
      return {};
    case Route::ZoneAtt:
      ctl.zones().showZoneFader(n, fader::positionForDecibels(*db).value_or(fader::kBottom), true);
      ctl.zones().zoneFaderClicked(n);
      return {};
    case Route::ZoneMute:
      if (reg.zone(n).zoneMute != *on) ctl.mutes().toggleZoneMute(n);
      return {};
    case Route::ZoneSolo:
      if (reg.zone(n).zoneSolo != *on) ctl.mutes().toggleZoneSolo(n);
      return {};
    case Route::MasterOn:
      ctl.power().masterOn();
      return {};
    case Route::MasterOff:
      ctl.power().masterOff();
      return {};
    case Route::MasterMute:
      if (ctl.mutes().masterMute() != *on) ctl.mutes().toggleMasterMute();
      return {};
    case Route::PresetLoad: {
      const int slot = intArg(argv[0]);
      if (slot < 0 || slot > 5) return osc_text::OutOfRange.arg(slot);
      // A missing file would open a message box at the desk; the sender hears of it instead.
      SceneManager& scenes = core.persistence().scenes();
      if (!core.persistence().fileStore().exists(scenes.slotPath(slot)))
        return osc_text::PresetMissing.arg(slot);
      what = QStringLiteral(" %1").arg(slot);
      scenes.loadQuickPreset(slot);
      return {};
    }
    default:
      return osc_text::UnknownAddress;
  }
}

OscServer::OscServer(AppCore& core) : d_(std::make_unique<Impl>(core)) {
  core.timers().setHandler(TimerId::Timer_OSC, [this] { onTick(); });
  core.report().setLineListener([this](const QString& line) {
    if (d_->subscribers.empty()) return;
    Message msg;
    lo_message_add_string(msg.m, line.toUtf8().constData());
    d_->push("/corvane/report", msg);
  });
}

OscServer::~OscServer() {
  stop();
  d_->core.report().setLineListener({});
}

QString OscServer::start(const OscSettings& settings) {
  stop();
  d_->settings = settings;
  if (!settings.enabled) return {};
  const auto failed = [&settings](const QString& why) {
    return osc_text::ListenFailed.arg(settings.address).arg(settings.port).arg(why);
  };
  QHostAddress address;
  if (!address.setAddress(settings.address) || address.protocol() != QAbstractSocket::IPv4Protocol)
    return failed(QStringLiteral("not an IPv4 address"));
  if (settings.port < 0 || settings.port > 65535) return failed(QStringLiteral("not a port"));

  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(quint16(settings.port));
  local.sin_addr.s_addr = htonl(address.toIPv4Address());
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the socket API's address type
  if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    const QString why = QString::fromLocal8Bit(std::strerror(errno));
    if (fd >= 0) ::close(fd);
    return failed(why);
  }
  // liblo binds its UDP servers to every interface; the socket bound to the configured address
  // takes the place of liblo's own under the same descriptor, so nothing else is ever exposed.
  lo_server server = lo_server_new_with_proto(nullptr, LO_UDP, &ignoreError);
  if (server == nullptr || ::dup2(fd, lo_server_get_socket_fd(server)) < 0) {
    const QString why = QString::fromLocal8Bit(std::strerror(errno));
    if (server != nullptr) lo_server_free(server);
    ::close(fd);
    return failed(why);
  }
  ::close(fd);
  lo_server_enable_queue(server, 0, 1);  // bundles act at once, never later behind the loop's back
  lo_server_add_method(server, nullptr, nullptr, &Impl::onMessage, d_.get());
  d_->server = server;

  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the socket API's address type
  if (::getsockname(lo_server_get_socket_fd(server), reinterpret_cast<sockaddr*>(&bound), &length) == 0)
    d_->port = ntohs(bound.sin_port);
  d_->notifier = std::make_unique<QSocketNotifier>(lo_server_get_socket_fd(server), QSocketNotifier::Read);
  QObject::connect(d_->notifier.get(), &QSocketNotifier::activated, [this] { receivePending(); });
  return {};
}

void OscServer::stop() {
  d_->dropAllSubscribers();
  d_->notifier.reset();
  if (d_->server != nullptr) lo_server_free(d_->server);
  d_->server = nullptr;
  d_->port = 0;
}

bool OscServer::running() const { return d_->server != nullptr; }
int OscServer::port() const { return d_->port; }
int OscServer::subscriberCount() const { return int(d_->subscribers.size()); }

void OscServer::receivePending() {
  for (int i = 0; i < kMaxPerTurn && d_->server != nullptr; ++i) {
    const int received = lo_server_recv_noblock(d_->server, 0);
    d_->endDatagram();
    if (received <= 0) break;
  }
}

void OscServer::onTick() {
  Impl& d = *d_;
  const qint64 now = d.core.timers().nowMs();
  for (std::size_t i = d.subscribers.size(); i-- > 0;) {
    if (now - d.subscribers.at(i).renewedMs >= kSubscriptionMs) d.dropSubscriber(i);
  }
  // A sender's second is over: what it did beyond the report's bound, in one line.
  for (Impl::Budget& b : d.budgets) {
    if (now - b.windowMs >= kSecondMs) d.summarise(b);
  }
  if (d.subscribers.empty()) {
    if (!d.summaryPending()) d.core.timers().stop(TimerId::Timer_OSC);
    return;
  }
  // One tick every 100 ms: at most ten pushes a second per amplifier, meters included.
  for (int p = 1; p <= d.ampCount(); ++p) {
    const AmpReadBack current = readBack(d.core.registry(), p);
    AmpReadBack& before = d.pushed.at(std::size_t(p));
    if (current == before) continue;
    if (current.connected != before.connected) {
      Message msg;
      lo_message_add_int32(msg.m, current.connected);
      d.push(ampPath(p, "connection"), msg);
    }
    before = current;
    Message msg;
    addReadBack(msg.m, current);
    d.push(ampPath(p, "state"), msg);
  }
}

}  // namespace corvane

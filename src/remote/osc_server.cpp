// The OSC server: liblo on a socket bound to the configured address (the transport), and the
// dispatch of each message to the shared commands, the state read-back and the subscriptions.
#include "remote/osc_server.h"

#include "core/timers.h"
#include "remote/change_watch.h"
#include "remote/osc_budgets.h"
#include "remote/osc_routes.h"
#include "remote/osc_subscribers.h"
#include "remote/remote_port.h"

#include <QHostAddress>
#include <QSocketNotifier>

#include <lo/lo.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace corvane::remote {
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

// Owns a liblo message for the length of one send.
struct Message {
  Message() : m(lo_message_new()) {}
  ~Message() { lo_message_free(m); }
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;
  lo_message m;
};

// The state message of one amplifier, in the window's units.
void addAmpState(lo_message m, const AmpState& r) {
  lo_message_add_int32(m, r.power);
  lo_message_add_int32(m, r.standBy);
  lo_message_add_int32(m, r.connected);
  for (const ChannelState& c : r.channels) {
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

QString hostOf(lo_address a) {
  const char* host = lo_address_get_hostname(a);
  return QString::fromLatin1(host != nullptr ? host : "");
}

// A malformed datagram has no message to answer; liblo's complaint is dropped.
void ignoreError(int /*num*/, const char* /*msg*/, const char* /*where*/) {}

}  // namespace

// The socket and liblo: bound to one address only, read a bounded number of messages per
// datagram, send from the server's own port.
class OscServer::Transport {
 public:
  using Handler =
      std::function<void(const char* path, const char* types, lo_arg** argv, int argc, lo_message m)>;
  // What a datagram carried beyond the bound: the sender and how many were dropped.
  using Dropped = std::function<void(lo_address from, int count)>;

  Transport(Handler handler, Dropped dropped) : handler_(std::move(handler)), dropped_(std::move(dropped)) {}
  ~Transport() { close(); }
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  // The failure's text, empty once it listens.
  QString open(const OscSettings& settings, const std::function<void()>& onReadable);
  void close() {
    notifier_.reset();
    if (server_ != nullptr) lo_server_free(server_);
    server_ = nullptr;
    port_ = 0;
  }
  [[nodiscard]] bool open() const { return server_ != nullptr; }
  [[nodiscard]] int port() const { return port_; }

  void send(lo_address to, const QByteArray& path, const Message& msg) const {
    lo_send_message_from(to, server_, path.constData(), msg.m);
  }

  void receivePending() {
    for (int i = 0; i < kMaxPerTurn && server_ != nullptr; ++i) {
      const int received = lo_server_recv_noblock(server_, 0);
      endDatagram();
      if (received <= 0) break;
    }
  }

 private:
  static int onMessage(const char* path, const char* types, lo_arg** argv, int argc, lo_message m,
                       void* self) {
    auto* t = static_cast<Transport*>(self);
    // The messages of one datagram, bundles included, are handled up to a bound: a bundle of
    // thousands of requests must not hold the desk.
    if (++t->messagesInDatagram_ > kMaxMessagesPerDatagram) {
      if (t->droppedInDatagram_++ == 0 && t->droppedFrom_ == nullptr) {
        if (lo_address source = lo_message_get_source(m); source != nullptr)
          t->droppedFrom_ =
              lo_address_new_with_proto(LO_UDP, lo_address_get_hostname(source), lo_address_get_port(source));
      }
      return 0;
    }
    t->handler_(path, types, argv, argc, m);
    return 0;
  }

  // After each datagram: the note of what it carried beyond the bound.
  void endDatagram() {
    if (droppedFrom_ != nullptr) {
      dropped_(droppedFrom_, droppedInDatagram_);
      lo_address_free(droppedFrom_);
    }
    droppedFrom_ = nullptr;
    messagesInDatagram_ = 0;
    droppedInDatagram_ = 0;
  }

  Handler handler_;
  Dropped dropped_;
  lo_server server_ = nullptr;
  std::unique_ptr<QSocketNotifier> notifier_;
  int port_ = 0;
  int messagesInDatagram_ = 0;  // of the datagram being handled
  int droppedInDatagram_ = 0;
  lo_address droppedFrom_ = nullptr;  // where the note of the dropped messages goes
};

QString OscServer::Transport::open(const OscSettings& settings, const std::function<void()>& onReadable) {
  close();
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
  lo_server_add_method(server, nullptr, nullptr, &Transport::onMessage, this);
  server_ = server;

  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the socket API's address type
  if (::getsockname(lo_server_get_socket_fd(server), reinterpret_cast<sockaddr*>(&bound), &length) == 0)
    port_ = ntohs(bound.sin_port);
  notifier_ = std::make_unique<QSocketNotifier>(lo_server_get_socket_fd(server), QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, onReadable);
  return {};
}

// What each message asks for: the budgets, the commands, the state and the subscriptions.
class OscServer::Dispatcher {
 public:
  Dispatcher(RemotePort& port, TimerService& timers)
      : port_(port),
        timers_(timers),
        transport_([this](const char* path, const char* types, lo_arg** argv, int argc,
                          lo_message m) { handle(path, types, argv, argc, m); },
                   [this](lo_address from, int count) {
                     sendError(from, "#bundle", osc_text::TooManyMessages.arg(count));
                   }),
        budgets_(
            {kMaxRepliesPerSecond, kMaxControlsPerSecond, kMaxReportLinesPerSecond, kWholeStateIntervalMs},
            [&timers] { return timers.nowMs(); },
            [&port](const QString& host, int unreported, int refused) {
              port.report(0, 0, osc_text::Summary.arg(host).arg(unreported).arg(refused));
            }),
        subscribers_(kMaxSubscribers, kSubscriptionMs) {}

  Transport& transport() { return transport_; }
  [[nodiscard]] int subscriberCount() const { return subscribers_.count(); }

  void stop() {
    subscribers_.clear();
    timers_.stop(TimerId::Timer_OSC);
    transport_.close();
  }

  void setSettings(const OscSettings& s) { settings_ = s; }

  // A new line of the event report, for the subscribers.
  void pushReportLine(const QString& line) {
    if (subscribers_.empty()) return;
    Message msg;
    lo_message_add_string(msg.m, line.toUtf8().constData());
    push("/corvane/report", msg);
  }

  void tick() {
    subscribers_.expire(timers_.nowMs());
    // A sender's second is over: what it did beyond the report's bound, in one line.
    budgets_.summariseEnded();
    if (subscribers_.empty()) {
      if (!budgets_.summaryPending()) timers_.stop(TimerId::Timer_OSC);
      return;
    }
    for (const ChangeWatch::AmpChange& c : watch_.changedAmps(port_)) {
      if (c.connectionChanged) {
        Message msg;
        lo_message_add_int32(msg.m, c.state.connected);
        push(ampPath(c.position, "connection"), msg);
      }
      Message msg;
      addAmpState(msg.m, c.state);
      push(ampPath(c.position, "state"), msg);
    }
  }

 private:
  void handle(const char* path, const char* types, lo_arg** argv, int argc, lo_message m);
  void control(lo_address source, const QString& host, const char* path, const OscMatch& match,
               lo_arg** argv);
  void read(lo_address source, const QString& host, const char* path, const OscMatch& match, lo_arg** argv,
            int argc, bool listed);
  QString subscribe(const QString& host, int replyPort, bool listed);
  void unsubscribe(const QString& host, std::optional<int> replyPort);

  void sendError(lo_address to, const char* path, const QString& text) {
    if (!budgets_.spendReplies(hostOf(to), 1)) return;
    Message msg;
    lo_message_add_string(msg.m, path);
    lo_message_add_string(msg.m, text.toUtf8().constData());
    transport_.send(to, "/corvane/error", msg);
  }

  void sendAmpState(lo_address to, int p, const AmpState& r) const {
    Message msg;
    addAmpState(msg.m, r);
    transport_.send(to, ampPath(p, "state"), msg);
  }

  [[nodiscard]] int ampCount() const { return std::clamp(port_.ampCount(), 0, kMaxAmps); }
  [[nodiscard]] bool ampExists(long p) const { return p >= 1 && p <= ampCount() && port_.ampExists(int(p)); }
  // The whole state: a head and one message per amplifier.
  [[nodiscard]] int fullStateSize() const { return ampCount() + 1; }

  void sendFullState(lo_address to) const {
    Message head;
    lo_message_add_int32(head.m, ampCount());
    lo_message_add_string(head.m, modeName(port_.mode()).toUtf8().constData());
    transport_.send(to, "/corvane/state", head);
    for (int p = 1; p <= ampCount(); ++p) {
      if (port_.ampExists(p)) sendAmpState(to, p, port_.ampState(p));
    }
  }

  void push(const QByteArray& path, const Message& msg) const {
    subscribers_.forEach([&](lo_address to) { transport_.send(to, path, msg); });
  }

  // The tick runs while anyone subscribes or a summary waits for its second to end.
  void keepTicking() {
    if (!subscribers_.empty() || budgets_.summaryPending()) timers_.start(TimerId::Timer_OSC);
  }

  RemotePort& port_;
  TimerService& timers_;
  OscSettings settings_;
  Transport transport_;
  OscBudgets budgets_;
  OscSubscribers subscribers_;
  ChangeWatch watch_;
};

void OscServer::Dispatcher::handle(const char* path, const char* types, lo_arg** argv, int argc,
                                   lo_message m) {
  lo_address source = lo_message_get_source(m);
  if (source == nullptr) return;
  const QString host = hostOf(source);
  const bool mayControl = settings_.clients.contains(host);
  if (!mayControl && !settings_.othersMayRead) return;  // neither control nor read: no answer

  const std::string_view t(types != nullptr ? types : "");
  const std::optional<OscMatch> match = matchOscAddress(path);
  if (!match) return sendError(source, path, osc_text::UnknownAddress);
  const OscRoute& route = *match->route;
  if (!oscTypesAccepted(route, t) || std::size_t(argc) != t.size())
    return sendError(source, path, osc_text::WrongType.arg(oscExpectedTypes(route)));

  if (route.request == OscRequest::Control) {
    if (!mayControl) return sendError(source, path, osc_text::ReadOnly.arg(host));
    return control(source, host, path, *match, argv);
  }
  read(source, host, path, *match, argv, argc, mayControl);
}

void OscServer::Dispatcher::control(lo_address source, const QString& host, const char* path,
                                    const OscMatch& match, lo_arg** argv) {
  const OscRoute& route = *match.route;
  if (const QString refused = accessRefusal(port_, route.kind, port_.mode()); !refused.isEmpty())
    return sendError(source, path, refused);
  if (!budgets_.spendControl(host)) {
    keepTicking();
    return sendError(source, path, osc_text::RateLimited.arg(kMaxControlsPerSecond));
  }
  Command command{route.kind, int(match.number), match.channel, {}, {}};
  if (route.types == "i") command.value = intArg(argv[0]);
  if (route.types == "f") command.db = double(floatArg(argv[0]));
  const Outcome outcome = execute(port_, command);
  if (!outcome.done()) return sendError(source, path, outcome.refused);
  // The report names the sender: a remote action is told apart from one at the desk. A
  // sender's lines are bounded; the rest is summed up when its second is over.
  if (!budgets_.spendReportLine(host)) {
    keepTicking();
    return;
  }
  port_.report(reportPosition(command), reportChannel(command),
               QStringLiteral("OSC %1 %2%3").arg(host, QString::fromLatin1(path), outcome.what));
}

void OscServer::Dispatcher::read(lo_address source, const QString& host, const char* path,
                                 const OscMatch& match, lo_arg** argv, int argc, bool listed) {
  switch (match.route->request) {
    case OscRequest::AmpState:
      if (!ampExists(match.number)) return sendError(source, path, osc_text::NoAmplifier.arg(match.number));
      if (budgets_.spendReplies(host, 1))
        sendAmpState(source, int(match.number), port_.ampState(int(match.number)));
      return;
    case OscRequest::State:
      if (!budgets_.spendWholeState(host, fullStateSize()))
        return sendError(source, path, osc_text::StateTooOften);
      sendFullState(source);
      return;
    case OscRequest::Subscribe:
      if (const QString refused = subscribe(host, intArg(argv[0]), listed); !refused.isEmpty())
        sendError(source, path, refused);
      return;
    case OscRequest::Unsubscribe:
      unsubscribe(host, argc == 1 ? std::optional<int>(intArg(argv[0])) : std::nullopt);
      return;
    case OscRequest::Control:
      return;
  }
}

QString OscServer::Dispatcher::subscribe(const QString& host, int replyPort, bool listed) {
  if (replyPort < 1 || replyPort > 65535) return osc_text::OutOfRange.arg(replyPort);
  const qint64 now = timers_.nowMs();
  if (subscribers_.renew(host, replyPort, now)) return {};
  if (!subscribers_.makeRoom(listed)) return osc_text::TooManySubscribers;
  // The whole state it is sent first counts as that sender's whole state of the second.
  if (!budgets_.spendWholeState(host, fullStateSize())) return osc_text::StateTooOften;
  const bool first = subscribers_.empty();
  lo_address address = subscribers_.add(host, replyPort, now, listed);
  if (address == nullptr) return osc_text::OutOfRange.arg(replyPort);
  if (first) {
    // Changes are pushed from now on: what holds now is the base.
    watch_.rebase(port_);
    timers_.start(TimerId::Timer_OSC);
  }
  sendFullState(address);
  return {};
}

void OscServer::Dispatcher::unsubscribe(const QString& host, std::optional<int> replyPort) {
  subscribers_.remove(host, replyPort);
  if (subscribers_.empty() && !budgets_.summaryPending()) timers_.stop(TimerId::Timer_OSC);
}

OscServer::OscServer(RemotePort& port, TimerService& timers)
    : d_(std::make_unique<Dispatcher>(port, timers)), port_(port), timers_(timers) {
  timers_.setHandler(TimerId::Timer_OSC, [this] { onTick(); });
  reportListener_ = port_.addReportListener([this](const QString& line) { d_->pushReportLine(line); });
}

OscServer::~OscServer() {
  stop();
  port_.removeReportListener(reportListener_);
  timers_.setHandler(TimerId::Timer_OSC, {});
}

QString OscServer::start(const OscSettings& settings) {
  stop();
  d_->setSettings(settings);
  if (!settings.enabled) return {};
  return d_->transport().open(settings, [this] { receivePending(); });
}

void OscServer::stop() { d_->stop(); }
bool OscServer::running() const { return d_->transport().open(); }
int OscServer::port() const { return d_->transport().port(); }
int OscServer::subscriberCount() const { return d_->subscriberCount(); }
void OscServer::receivePending() { d_->transport().receivePending(); }
void OscServer::onTick() { d_->tick(); }

}  // namespace corvane::remote

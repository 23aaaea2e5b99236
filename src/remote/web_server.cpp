// The web server: Qt's HTTP server on a TCP server of our own (which bounds and times out the
// connections), the routes of the page, sign-in and metrics, and the WebSocket clients with
// their subscriptions.
#include "remote/web_server.h"

#include "core/registry.h"
#include "remote/change_watch.h"
#include "remote/remote_commands.h"
#include "remote/web_admin.h"
#include "remote/web_json.h"

#include <QAbstractHttpServer>
#include <QDate>
#include <QFile>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace corvane::remote {
namespace {

using Status = QHttpServerResponder::StatusCode;

// A client that does not read its socket is not written to beyond this; it gets the whole
// state again once it has caught up.
constexpr qint64 kMaxBacklogBytes = 1 << 20;
// One second serves as the window of the control budget and as the least gap between two
// whole-state requests.
constexpr qint64 kSecondMs = 1000;
constexpr int kRefusedCloseMs = 2000;  // a refused WebSocket that never answers the close

// ---- Connections ----

// Lives on a connection's socket: counts it, and closes it when it stays silent or its request
// grows beyond the bound. Once the socket carries a WebSocket, the server's pings watch it.
class ConnectionGuard final : public QObject {
 public:
  // The guard's object name; handOver uses it to find the guard among the socket's children.
  static constexpr const char* kName = "corvane_connection_guard";

  // Parented to the socket, so it dies with the socket. The shared count goes up here and down in
  // the destructor, so it holds the number of live guarded sockets.
  ConnectionGuard(QTcpSocket* socket, std::shared_ptr<int> count, int idleMs, qint64 maxBytes)
      : QObject(socket), count_(std::move(count)) {
    setObjectName(QLatin1String(kName));
    ++*count_;
    // Single-shot and restarted on every read and write, so the socket is aborted after idleMs
    // with no traffic either way. start() without an argument reuses this interval.
    idle_.setSingleShot(true);
    idle_.start(idleMs);
    connect(&idle_, &QTimer::timeout, socket, &QTcpSocket::abort);
    // Qt's server drops these connections when the socket turns into a WebSocket.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, maxBytes] {
      // bytesAvailable counts buffered, unread bytes, so a request that grows past maxBytes before
      // Qt's server consumes it is cut off.
      if (socket->bytesAvailable() > maxBytes) {
        socket->abort();
        return;
      }
      idle_.start();
    });
    connect(socket, &QTcpSocket::bytesWritten, this, [this] { idle_.start(); });
  }
  ~ConnectionGuard() override { --*count_; }
  ConnectionGuard(const ConnectionGuard&) = delete;
  ConnectionGuard& operator=(const ConnectionGuard&) = delete;

  // The socket now carries `webSocket`: its pings and closing are the server's, and the socket
  // goes with it (Qt's WebSocket leaves the socket where it was).
  static void handOver(const QList<QTcpServer*>& servers, QWebSocket* webSocket) {
    // Finds the TCP socket among each server's direct children by peer address and port; the first
    // match ends the search. Its idle timer stops, but the guard and its count stay until the
    // WebSocket is destroyed and takes the socket with it.
    for (QTcpServer* server : servers) {
      for (QTcpSocket* s : server->findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly)) {
        if (s->peerPort() != webSocket->peerPort() || s->peerAddress() != webSocket->peerAddress()) continue;
        if (auto* guard = s->findChild<QObject*>(QLatin1String(kName), Qt::FindDirectChildrenOnly))
          static_cast<ConnectionGuard*>(guard)->idle_.stop();
        QObject::connect(webSocket, &QObject::destroyed, s, &QObject::deleteLater);
        return;
      }
    }
  }

 private:
  std::shared_ptr<int> count_;
  QTimer idle_;
};

class GuardedTcpServer final : public QTcpServer {
 public:
  GuardedTcpServer(const WebServer::Limits& limits, std::shared_ptr<int> count)
      : limits_(limits), count_(std::move(count)) {}

 protected:
  void incomingConnection(qintptr descriptor) override {
    // Made a child of this server, which is where handOver looks for it.
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
      delete socket;
      return;
    }
    // At the bound, e.g. maxConnections 64 with 64 live guards, the socket is aborted before any
    // guard is made, so the count does not move.
    if (*count_ >= limits_.maxConnections) {
      socket->abort();
      delete socket;
      return;
    }
    // The guard is attached before Qt's server receives the socket, so its timer runs from the
    // first byte.
    new ConnectionGuard(socket, count_, limits_.idleMs, limits_.maxRequestBytes);
    addPendingConnection(socket);
  }

 private:
  WebServer::Limits limits_;
  std::shared_ptr<int> count_;
};

QByteArray jsonBody(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

}  // namespace

// ---- The server ----

struct WebServer::Impl {
  class Front;

  struct Client {
    std::unique_ptr<QWebSocket> socket;
    // The sign-in cookie, checked again on every message so that a session that has ended is
    // noticed.
    QByteArray cookie;
    QString address;
    OperatingMode session = OperatingMode::None;
    // The mode this client was last told; onTick sends a mode message only when it changes.
    OperatingMode sentMode = OperatingMode::None;
    qint64 lastTrafficMs = 0;
    // lastStateMs starts a second in the past so the state throttle cannot hold back a first
    // request. controlWindowMs and controls are the current one-second budget. behind marks a
    // backlog over the bound, during which nothing is sent. gone marks a closed socket waiting for
    // dropGone.
    qint64 lastStateMs = -kSecondMs;
    qint64 controlWindowMs = 0;
    int controls = 0;
    bool behind = false;
    bool gone = false;
  };

  Impl(RemotePort& p, WebAccess& a, TimerService& t, int id) : port(p), access(a), timers(t), tickId(id) {}

  [[nodiscard]] qint64 now() const { return timers.nowMs(); }
  // A Locked port overrides every session; otherwise the client's own sign-in mode applies.
  [[nodiscard]] OperatingMode effective(const Client& c) const {
    return port.mode() == OperatingMode::Locked ? OperatingMode::Locked : c.session;
  }

  void handleHttp(const QHttpServerRequest& request, QHttpServerResponder& responder);
  void acceptWebSockets();
  void refuse(std::unique_ptr<QWebSocket> socket);
  void onText(Client& c, const QString& text);
  // Within the client's budget of control messages a second; the refusal otherwise.
  [[nodiscard]] QString spendControl(Client& c);
  void onAdmin(Client& c, const QByteArray& utf8);
  void send(Client& c, const QByteArray& message) {
    // Behind and gone clients are skipped silently; a behind client catches up later through a
    // whole state.
    if (!c.gone && !c.behind) c.socket->sendTextMessage(QString::fromUtf8(message));
  }
  void broadcast(const QByteArray& message) {
    if (clients.empty()) return;
    // Converted once and shared by every client.
    const QString text = QString::fromUtf8(message);
    for (const auto& c : clients) {
      if (!c->gone && !c->behind) c->socket->sendTextMessage(text);
    }
  }
  void sendState(Client& c) {
    // Stamped even when send skips the client, so the state throttle counts it.
    c.lastStateMs = now();
    send(c, encodeState(effective(c), port));
  }
  // What the pushes compare with from now on.
  void takeBase();
  void dropGone();
  void closeAll();

  RemotePort& port;
  WebAccess& access;
  TimerService& timers;
  int tickId;
  Config config;
  Limits limits;
  std::function<QByteArray()> metrics;
  AdminPort* admin = nullptr;
  std::optional<ScanProgress> scanSent;  // what Manager sessions were last told of the scan
  std::unique_ptr<Front> front;
  // Shared with the TCP server and every guard, so the count outlives any one of them;
  // connectionCount reads it.
  std::shared_ptr<int> connections = std::make_shared<int>(0);
  int boundPort = 0;
  // -1 while no report listener is registered.
  int reportHandle = -1;
  std::vector<std::unique_ptr<Client>> clients;
  qint64 lastPingMs = 0;

  // What the clients were last told: the fleet's shape, whose change sends the whole state,
  // and the states whose changes are pushed.
  std::vector<int> shown;  // positions that exist
  // Index-aligned with shown: identities[i] belongs to position shown[i].
  std::vector<AmpIdentity> identities;
  // Both zone vectors are indexed directly by zone number 1..kMaxZones, with slot 0 left unused.
  std::vector<std::vector<int>> zoneMembers;  // index = zone number
  std::vector<char> zoneShown;                // index = zone number
  ChangeWatch watch;
};

class WebServer::Impl::Front final : public QAbstractHttpServer {
 public:
  explicit Front(Impl& d) : d_(d) {}

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
    // Qt's server shows it the upgrade too, then hands the socket to its WebSocket server:
    // nothing may be written here (acceptWebSockets() decides on it).
    if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0) return true;
    // Other requests get a responder bound to this socket, and handleHttp writes the whole answer
    // through it.
    QHttpServerResponder responder = makeResponder(request, socket);
    d_.handleHttp(request, responder);
    return true;
  }
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override {
    // A request the front does not claim gets a bare 404.
    makeResponder(request, socket).write(Status::NotFound);
  }

 private:
  Impl& d_;
};

namespace {

// An HTTP answer: status, Content-Type (left out when empty), body, and extra headers such as
// Set-Cookie.
struct Answer {
  Status status = Status::Ok;
  QByteArray type;
  QByteArray body;
  std::vector<std::pair<QByteArray, QByteArray>> headers;
};

// Every answer carries the same caching and content-policy headers and an explicit Content-Length,
// which is 0 for an empty body.
void write(QHttpServerResponder& r, const Answer& a) {
  r.writeStatusLine(a.status);
  r.writeHeader("Cache-Control", "no-store");
  r.writeHeader("X-Content-Type-Options", "nosniff");
  r.writeHeader("Content-Security-Policy", "default-src 'self'; connect-src 'self'; frame-ancestors 'none'");
  r.writeHeader("Referrer-Policy", "no-referrer");
  if (!a.type.isEmpty()) r.writeHeader("Content-Type", a.type);
  for (const auto& [key, value] : a.headers) r.writeHeader(key, value);
  r.writeHeader("Content-Length", QByteArray::number(a.body.size()));
  r.writeBody(a.body);
}

Answer json(Status status, const QJsonObject& o) { return {status, "application/json", jsonBody(o), {}}; }
Answer error(Status status, const QString& text) { return json(status, {{QStringLiteral("error"), text}}); }

// The page's files come from Qt's resource system under :/web/; a file that cannot be opened gives
// 404.
Answer pageFile(const QString& name, const QByteArray& type) {
  QFile f(QStringLiteral(":/web/") + name);
  if (!f.open(QIODevice::ReadOnly)) return {Status::NotFound, {}, {}, {}};
  return {Status::Ok, type, f.readAll(), {}};
}

}  // namespace

// Routes by exact path: the query string does not matter, but a trailing slash does. Each route
// checks its method and answers 405 for any other. One answer is built and written once at the
// end.
void WebServer::Impl::handleHttp(const QHttpServerRequest& request, QHttpServerResponder& responder) {
  using Method = QHttpServerRequest::Method;
  const QByteArray host = request.value("host");
  // Before anything: a page of another site reaching this one by a name of its own.
  if (!access.hostAllowed(host)) return write(responder, {Status::MisdirectedRequest, {}, {}, {}});
  const QString path = request.url().path();
  const Method method = request.method();
  const auto only = [&](Method m) { return method == m; };
  Answer a;
  if (path == QLatin1String("/") || path == QLatin1String("/index.html")) {
    a = only(Method::Get) ? pageFile(QStringLiteral("index.html"), "text/html; charset=utf-8")
                          : Answer{Status::MethodNotAllowed, {}, {}, {}};
  } else if (path == QLatin1String("/app.js")) {
    a = only(Method::Get) ? pageFile(QStringLiteral("app.js"), "text/javascript; charset=utf-8")
                          : Answer{Status::MethodNotAllowed, {}, {}, {}};
  } else if (path == QLatin1String("/admin.js")) {
    a = only(Method::Get) ? pageFile(QStringLiteral("admin.js"), "text/javascript; charset=utf-8")
                          : Answer{Status::MethodNotAllowed, {}, {}, {}};
  } else if (path == QLatin1String("/style.css")) {
    a = only(Method::Get) ? pageFile(QStringLiteral("style.css"), "text/css; charset=utf-8")
                          : Answer{Status::MethodNotAllowed, {}, {}, {}};
  } else if (path == QLatin1String("/api/signin") || path == QLatin1String("/api/signout")) {
    // A request without an Origin is not refused on that ground; a request with one must match
    // this host.
    const QByteArray origin = request.value("origin");
    if (!only(Method::Post)) {
      a = {Status::MethodNotAllowed, {}, {}, {}};
    } else if (!origin.isEmpty() && !access.originAllowed(origin, host)) {
      // A form of another site posting here.
      a = {Status::Forbidden, {}, {}, {}};
    } else if (path == QLatin1String("/api/signout")) {
      access.signOut(request.value("cookie"));
      a = {Status::NoContent, {}, {}, {{"Set-Cookie", WebAccess::clearCookieHeader()}}};
    } else {
      // A body that is too long, not an object, or has a password that is not a string gets 400
      // without any call to signIn.
      const QByteArray body = request.body();
      const QJsonDocument doc = QJsonDocument::fromJson(body);
      const QJsonValue password = doc.object().value(QLatin1String("password"));
      if (body.size() > kMaxWebMessageBytes || !doc.isObject() || !password.isString()) {
        a = error(Status::BadRequest, web_server_text::BadRequest);
      } else {
        // The peer address is passed along with the password, and the outcome picks the answer
        // below.
        const WebAccess::SignIn s = access.signIn(request.remoteAddress().toString(), password.toString());
        using Outcome = WebAccess::SignIn::Outcome;
        switch (s.outcome) {
          case Outcome::Granted:
            a = json(Status::Ok, {{QStringLiteral("mode"), sessionModeName(s.mode)}});
            a.headers.emplace_back("Set-Cookie", WebAccess::setCookieHeader(s.token));
            break;
          case Outcome::Refused:
            a = error(Status::Unauthorized, web_server_text::IncorrectPassword);
            // retryAfter is added only when the refusal carries a wait; e.g. 30 gives a body with
            // both the error and "retryAfter":30.
            if (s.retryAfterSeconds > 0) {
              a = json(Status::Unauthorized, {{QStringLiteral("error"), web_server_text::IncorrectPassword},
                                              {QStringLiteral("retryAfter"), s.retryAfterSeconds}});
            }
            break;
          case Outcome::SlowDown:
          case Outcome::LockedOut:
            // Both throttles answer 429 and put the wait in the message text, the body and a
            // Retry-After header.
            a = json(Status::TooManyRequests,
                     {{QStringLiteral("error"), (s.outcome == Outcome::SlowDown ? web_server_text::SlowDown
                                                                                : web_server_text::LockedOut)
                                                    .arg(s.retryAfterSeconds)},
                      {QStringLiteral("retryAfter"), s.retryAfterSeconds}});
            a.headers.emplace_back("Retry-After", QByteArray::number(s.retryAfterSeconds));
            break;
          case Outcome::NoPassword:
            // 403 with a noPassword flag that the page can test for.
            a = json(Status::Forbidden, {{QStringLiteral("error"), web_server_text::NoPassword},
                                         {QStringLiteral("noPassword"), true}});
            break;
        }
      }
    }
  } else if (path == QLatin1String("/api/session")) {
    if (!only(Method::Get)) {
      a = {Status::MethodNotAllowed, {}, {}, {}};
    } else if (const auto mode = access.session(request.value("cookie"))) {
      a = json(Status::Ok, {{QStringLiteral("mode"), sessionModeName(*mode)}});
    } else {
      a = {Status::Unauthorized, {}, {}, {}};
    }
  } else if (path == QLatin1String("/metrics") && config.metrics && metrics) {
    a = only(Method::Get) ? Answer{Status::Ok, "text/plain; version=0.0.4; charset=utf-8", metrics(), {}}
                          : Answer{Status::MethodNotAllowed, {}, {}, {}};
  } else if (path == QLatin1String("/ws")) {
    // A request for /ws without the upgrade header gets 426 naming websocket.
    a = {Status::UpgradeRequired, {}, {}, {{"Upgrade", "websocket"}}};
  } else {
    a = {Status::NotFound, {}, {}, {}};
  }
  write(responder, a);
}

void WebServer::Impl::refuse(std::unique_ptr<QWebSocket> socket) {
  // Closed before anything is sent; Qt's server has no way to refuse the upgrade itself.
  QWebSocket* s = socket.release();
  ConnectionGuard::handOver(front->servers(), s);
  s->setParent(front.get());
  QObject::connect(s, &QWebSocket::disconnected, s, &QObject::deleteLater);
  // The socket is the context, so the abort never runs on a socket already deleted.
  QTimer::singleShot(kRefusedCloseMs, s, [s] { s->abort(); });
  s->close(QWebSocketProtocol::CloseCodePolicyViolated);
}

void WebServer::Impl::acceptWebSockets() {
  // Takes every pending socket on each signal; each one is either refused or becomes a client.
  while (front && front->hasPendingWebSocketConnections()) {
    std::unique_ptr<QWebSocket> socket = front->nextPendingWebSocketConnection();
    if (!socket) break;
    const QNetworkRequest request = socket->request();
    const QByteArray host = request.rawHeader("Host");
    const QByteArray cookie = request.rawHeader("Cookie");
    const QByteArray origin = socket->origin().toUtf8();
    // Path, host, origin and the client bound are checked before the cookie. Clients marked gone
    // but not yet dropped still count toward maxClients. The origin is checked here even when
    // empty, unlike on the sign-in route.
    if (request.url().path() != QLatin1String("/ws") || !access.hostAllowed(host) ||
        !access.originAllowed(origin, host) || int(clients.size()) >= limits.maxClients) {
      refuse(std::move(socket));
      continue;
    }
    const std::optional<OperatingMode> session = access.session(cookie);
    if (!session) {
      refuse(std::move(socket));
      continue;
    }
    ConnectionGuard::handOver(front->servers(), socket.get());
    // Incoming messages and frames are capped at the same 4096 bytes that parseWebMessage
    // enforces.
    socket->setMaxAllowedIncomingMessageSize(kMaxWebMessageBytes);
    socket->setMaxAllowedIncomingFrameSize(kMaxWebMessageBytes);
    // With no clients onTick keeps no base, so the base is taken now, before the first client's
    // state is sent.
    if (clients.empty()) takeBase();
    auto c = std::make_unique<Client>();
    c->socket = std::move(socket);
    c->cookie = cookie;
    c->address = c->socket->peerAddress().toString();
    c->session = *session;
    c->lastTrafficMs = now();
    // raw stays valid inside the lambdas. The Client stays in clients until dropGone runs after
    // its disconnect, and the connections use ws as their context, so they end with it.
    Client* raw = c.get();
    QWebSocket* ws = raw->socket.get();
    QObject::connect(ws, &QWebSocket::textMessageReceived, ws,
                     [this, raw](const QString& t) { onText(*raw, t); });
    QObject::connect(ws, &QWebSocket::binaryMessageReceived, ws, [this, raw](const QByteArray&) {
      raw->lastTrafficMs = now();
      // Binary frames count as traffic but are not parsed; they are answered as not JSON.
      send(*raw, encodeError(std::nullopt, web_text::NotJson));
    });
    QObject::connect(ws, &QWebSocket::pong, ws,
                     [this, raw](quint64, const QByteArray&) { raw->lastTrafficMs = now(); });
    QObject::connect(ws, &QWebSocket::disconnected, ws, [this, raw] {
      raw->gone = true;
      // Removal is deferred to a zero timer on the front. The client and socket are thus not
      // destroyed inside their own signal, and loops over clients are not changed under them.
      QTimer::singleShot(0, front.get(), [this] { dropGone(); });
    });
    // Stored before anything is sent. The hello carries the effective mode and the signed-in mode,
    // and the whole state follows it.
    clients.push_back(std::move(c));
    raw->sentMode = effective(*raw);
    send(*raw, encodeHello(raw->sentMode, raw->session));
    sendState(*raw);
  }
}

void WebServer::Impl::onText(Client& c, const QString& text) {
  if (c.gone) return;
  c.lastTrafficMs = now();
  const QByteArray utf8 = text.toUtf8();
  // Administration messages, when an admin port is set, skip parseWebMessage and its table.
  // Everything else must parse; a bad message is answered with whatever id was read.
  const bool administration = admin != nullptr && isAdminMessage(utf8);
  WebRequest r;
  if (!administration) {
    r = parseWebMessage(utf8);
    if (!r.good()) return send(c, encodeError(r.id, r.error));
  }
  // The session may have ended (signed out, expired) while the socket stayed open.
  const std::optional<OperatingMode> session = access.session(c.cookie);
  if (!session) {
    c.socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
    return;
  }
  // The refreshed session replaces the stored one, so a change of mode takes effect from this
  // message on.
  c.session = *session;
  if (administration) return onAdmin(c, utf8);
  // A good request always has an id, because parseWebMessage sets it before naming state or a
  // command.
  const qint64 id = *r.id;
  if (r.wholeState) {
    // At most one whole state per second, counted from the last state sent for any reason; a state
    // pushed 400 ms ago makes this request wait.
    if (now() - c.lastStateMs < kSecondMs) return send(c, encodeError(id, web_server_text::StateTooOften));
    sendState(c);
    return send(c, encodeResult(id));
  }
  // Only commands spend the control budget here; state requests have their own throttle above.
  if (const QString refused = spendControl(c); !refused.isEmpty()) return send(c, encodeError(id, refused));
  const Command& cmd = *r.command;
  // runCommand is given the effective mode; a refusal is answered with its text, and nothing is
  // reported.
  const Outcome done = runCommand(port, cmd, effective(c));
  if (!done.done()) return send(c, encodeError(id, done.refused));
  send(c, encodeResult(id));
  // The report names the sender: a remote action is told apart from one at the desk.
  QString target;
  // For channel.att on amplifier 3, channel b, target becomes " 3 b". The line then reads "Web",
  // the client's address, "channel.att 3 b" and the outcome's text.
  if (actsOnAmplifier(cmd.kind) || actsOnZone(cmd.kind)) target = QStringLiteral(" %1").arg(cmd.number);
  if (cmd.channel != 0) target += cmd.channel == 1 ? QStringLiteral(" a") : QStringLiteral(" b");
  port.report(reportPosition(cmd), reportChannel(cmd),
              QStringLiteral("Web %1 %2%3%4").arg(c.address, commandName(cmd.kind), target, done.what));
}

// A fixed window, not a sliding one. With a limit of 10, ten controls pass from the first at t=0,
// an eleventh before t=1000 is refused, and the first at or after t=1000 opens a new window.
QString WebServer::Impl::spendControl(Client& c) {
  if (now() - c.controlWindowMs >= kSecondMs) {
    c.controlWindowMs = now();
    c.controls = 0;
  }
  if (c.controls >= limits.maxControlsPerSecond)
    return web_server_text::RateLimited.arg(limits.maxControlsPerSecond);
  ++c.controls;
  return {};
}

void WebServer::Impl::onAdmin(Client& c, const QByteArray& utf8) {
  // Admin messages spend the same budget as commands; a refusal uses the id read from the admin
  // message.
  if (const QString refused = spendControl(c); !refused.isEmpty())
    return send(c, encodeError(adminMessageId(utf8), refused));
  // The admin handler receives the effective mode, whether a modal is open on the port, the
  // message and today's date; its answer is sent as it is.
  const AdminAnswer answer =
      runAdminMessage(*admin, effective(c), port.modalOpen(), utf8, QDate::currentDate());
  send(c, answer.message);
  // The report names the sender, as for every web command.
  if (!answer.reportText.isEmpty())
    port.report(0, 0, QStringLiteral("Web %1 %2").arg(c.address, answer.reportText));
}

// Snapshots what clients were told: the shown positions with their identities in the same order,
// and for each zone number whether it exists and its members. The change watch is rebased too, so
// later pushes start from now.
void WebServer::Impl::takeBase() {
  shown.clear();
  identities.clear();
  for (int p = 1; p <= port.ampCount(); ++p) {
    if (!port.ampExists(p)) continue;
    shown.push_back(p);
    identities.push_back(port.ampIdentity(p));
  }
  // Sized kMaxZones + 1 so zone numbers index directly.
  zoneMembers.assign(std::size_t(kMaxZones) + 1, {});
  zoneShown.assign(std::size_t(kMaxZones) + 1, 0);
  for (int z = 1; z <= kMaxZones; ++z) {
    if (!port.zoneExists(z)) continue;
    zoneShown.at(std::size_t(z)) = 1;
    zoneMembers.at(std::size_t(z)) = port.zoneState(z).members;
  }
  watch.rebase(port);
}

void WebServer::Impl::dropGone() {
  // Erases only clients marked gone; each socket leaves its unique_ptr and is deleted later.
  std::erase_if(clients, [](const std::unique_ptr<Client>& c) {
    if (!c->gone) return false;
    c->socket.release()->deleteLater();
    return true;
  });
}

// disconnect() cuts the socket's signals first, so the abort runs no disconnected handler that
// would schedule dropGone. clear() then destroys every client along with its socket.
void WebServer::Impl::closeAll() {
  for (auto& c : clients) {
    c->gone = true;
    c->socket->disconnect();
    c->socket->abort();
  }
  clients.clear();
}

WebServer::WebServer(RemotePort& port, WebAccess& access, TimerService& timers, int tickTimerId)
    : d_(std::make_unique<Impl>(port, access, timers, tickTimerId)) {
  // Ticks are routed to onTick from construction on; the timer itself runs only between start and
  // stop.
  timers.setHandler(tickTimerId, [this] { onTick(); });
}

WebServer::~WebServer() {
  stop();
  // Cleared so that the timer service keeps no callback into the destroyed server.
  d_->timers.setHandler(d_->tickId, {});
}

QString WebServer::start(const Config& config) {
  // A restart first closes the clients and the old server, then applies the new config.
  stop();
  Impl& d = *d_;
  d.config = config;
  // Disabled is not an error: the server stays stopped, and the empty string reports success.
  if (!config.enabled) return {};
  const auto failed = [&config](const QString& why) {
    return web_server_text::ListenFailed.arg(config.address).arg(config.port).arg(why);
  };
  QHostAddress address;
  // Only IPv4 literals are accepted; anything else fails with its reason in the ListenFailed text.
  if (!address.setAddress(config.address) || address.protocol() != QAbstractSocket::IPv4Protocol)
    return failed(QStringLiteral("not an IPv4 address"));
  // Port 0 lets the system choose. serverPort() then gives the real port, which the allowed hosts
  // use.
  if (config.port < 0 || config.port > 65535) return failed(QStringLiteral("not a port"));
  auto tcp = std::make_unique<GuardedTcpServer>(d.limits, d.connections);
  if (!tcp->listen(address, quint16(config.port))) return failed(tcp->errorString());
  d.boundPort = tcp->serverPort();
  d.front = std::make_unique<Impl::Front>(d);
  d.front->bind(tcp.release());  // the front owns it
  QObject::connect(d.front.get(), &QAbstractHttpServer::newWebSocketConnection, d.front.get(),
                   [&d] { d.acceptWebSockets(); });
  d.access.setAllowedHosts(config.address, d.boundPort, config.names);
  // Every report line, including the lines this server adds for web actions, is broadcast to all
  // clients.
  d.reportHandle = d.port.addReportListener([&d](const QString& line) { d.broadcast(encodeReport(line)); });
  d.lastPingMs = d.now();
  d.timers.start(d.tickId);
  return {};
}

void WebServer::stop() {
  Impl& d = *d_;
  // Ticks stop first, so onTick does not run while clients close. The front is reset last and
  // takes the TCP servers, the guarded sockets and any refused sockets with it.
  d.timers.stop(d.tickId);
  if (d.reportHandle >= 0) d.port.removeReportListener(d.reportHandle);
  d.reportHandle = -1;
  d.closeAll();
  d.front.reset();
  d.boundPort = 0;
}

bool WebServer::running() const { return d_->front != nullptr; }
int WebServer::port() const { return d_->boundPort; }
int WebServer::clientCount() const {
  // Clients marked gone but not yet dropped are not counted.
  return int(std::count_if(d_->clients.begin(), d_->clients.end(), [](const auto& c) { return !c->gone; }));
}
// Counts every guarded TCP socket, both plain HTTP connections and those carrying WebSockets.
int WebServer::connectionCount() const { return *d_->connections; }
void WebServer::setMetricsSource(std::function<QByteArray()> source) { d_->metrics = std::move(source); }
void WebServer::setAdminPort(AdminPort* admin) {
  d_->admin = admin;
  // Forgotten so that the next tick sends the new port's scan progress.
  d_->scanSent.reset();
}
WebServer::Limits& WebServer::limits() { return d_->limits; }

void WebServer::onTick() {
  Impl& d = *d_;
  // With no clients nothing is pinged or compared; the base is taken again when a client arrives.
  if (d.clients.empty()) return;
  const qint64 now = d.now();
  // Keep-alive and the end of silent sockets (a phone that left the Wi-Fi sends no close).
  const bool ping = now - d.lastPingMs >= d.limits.pingMs;
  // When a ping is due, every live client is pinged on the same tick, then again pingMs later.
  if (ping) d.lastPingMs = now;
  for (auto& c : d.clients) {
    if (c->gone) continue;
    // A client with no message and no pong for silentMs is aborted. Its disconnected handler only
    // marks it gone and defers removal, so this loop's vector is not changed.
    if (now - c->lastTrafficMs >= d.limits.silentMs) {
      c->socket->abort();
      continue;
    }
    if (ping) c->socket->ping();
    const OperatingMode mode = d.effective(*c);
    if (mode != c->sentMode) {
      c->sentMode = mode;
      d.send(*c, encodeMode(mode));
    }
    // A reader that does not keep up is left out until its socket drains, then told all.
    if (c->socket->bytesToWrite() > kMaxBacklogBytes) {
      c->behind = true;
    } else if (c->behind) {
      c->behind = false;
      // Leaving the behind state sends the whole state, because the pushes skipped meanwhile are
      // lost.
      d.sendState(*c);
    }
  }

  // The scan's progress, to the sessions that may administer, as it changes.
  if (d.admin != nullptr) {
    const ScanProgress scan = d.admin->scanProgress();
    // scanSent starts empty, so the first tick after setAdminPort always sends. After that, only
    // changed progress goes out, and only to clients whose effective mode mayAdjust allows.
    if (scan != d.scanSent) {
      d.scanSent = scan;
      const QByteArray message = encodeScan(scan);
      for (auto& c : d.clients) {
        if (!c->gone && mayAdjust(d.effective(*c))) d.send(*c, message);
      }
    }
  }

  // Amplifiers shown or gone, renamed or moved, zones made or changed in members: everyone gets
  // the whole state again.
  std::vector<int> shown;
  for (int p = 1; p <= d.port.ampCount(); ++p) {
    if (d.port.ampExists(p)) shown.push_back(p);
  }
  // Compared against the base: positions first, then identities by index, then each zone's
  // existence and members, stopping at the first difference.
  bool whole = shown != d.shown;
  for (std::size_t i = 0; !whole && i < shown.size(); ++i)
    whole = d.port.ampIdentity(shown[i]) != d.identities[i];
  for (int z = 1; !whole && z <= kMaxZones; ++z) {
    const bool exists = d.port.zoneExists(z);
    whole = exists != (d.zoneShown.at(std::size_t(z)) != 0) ||
            (exists && d.port.zoneState(z).members != d.zoneMembers.at(std::size_t(z)));
  }
  // A whole state replaces this tick's pushes. The base and change watch are retaken first, so the
  // state sent already holds every change.
  if (whole) {
    d.takeBase();
    for (auto& c : d.clients) {
      if (!c->gone) d.sendState(*c);
    }
    return;
  }
  // One tick every 100 ms: at most ten pushes a second per amplifier, meters included.
  for (const ChangeWatch::AmpChange& change : d.watch.changedAmps(d.port)) {
    // Positions outside the base are skipped. The identity sent is the base's, which the check
    // above has just matched against the port.
    const auto at = std::find(d.shown.begin(), d.shown.end(), change.position);
    if (at == d.shown.end()) continue;
    const AmpIdentity& who = d.identities.at(std::size_t(at - d.shown.begin()));
    d.broadcast(encodeAmp(who, change.state, d.port.msSinceLastReply(change.position)));
  }
  for (const ZoneState& zone : d.watch.changedZones(d.port)) {
    // A zone that no longer exists is not pushed.
    if (d.port.zoneExists(zone.number)) d.broadcast(encodeZone(zone));
  }
  if (const auto master = d.watch.changedMaster(d.port)) d.broadcast(encodeMaster(*master));
}

}  // namespace corvane::remote

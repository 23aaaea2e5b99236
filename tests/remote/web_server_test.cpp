// The web server over real loopback sockets: HTTP clients and WebSocket clients against a fake
// application, time on the virtual clock, waits on the sockets' signals.
#include "remote/web_server.h"
#include "fake_admin_port.h"
#include "support/core_fixture.h"
#include "support/fake_remote_port.h"
#include "support/virtual_clock.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace corvane::remote {
namespace {

// The most any single wait on a socket or a signal may take before the test gives up, in
// milliseconds.
constexpr int kWaitMs = 3000;

struct HttpAnswer {
  int status = 0;
  // mutable so operator[] also works on a const answer. A header that is absent then reads as
  // empty: it is inserted, not thrown.
  mutable std::map<QByteArray, QByteArray> headers;  // names in lower case
  QByteArray body;
  bool closed = false;  // the server closed the connection without an answer
};

// Parses a whole answer from `bytes`; nullopt while it is incomplete.
std::optional<HttpAnswer> parseAnswer(const QByteArray& bytes) {
  // Nothing is parsed until the blank line after the headers. The status is the second word of the
  // first line, e.g. 421 from "HTTP/1.1 421 ...".
  const qsizetype end = bytes.indexOf("\r\n\r\n");
  if (end < 0) return std::nullopt;
  HttpAnswer a;
  const QList<QByteArray> lines = bytes.left(end).split('\n');
  a.status = lines.value(0).split(' ').value(1).toInt();
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    // The lines are split on '\n', so trimmed() removes the '\r' left on each value. A repeated
    // header keeps its last value.
    if (colon > 0) a.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
  }
  // A missing Content-Length reads as 0, so the body is then empty. The answer counts as complete
  // only once that many bytes follow the 4 bytes of "\r\n\r\n".
  const int length = a.headers["content-length"].toInt();
  if (bytes.size() < end + 4 + length) return std::nullopt;
  a.body = bytes.mid(end + 4, length);
  return a;
}

// One request on a fresh connection and its answer.
HttpAnswer exchange(int port, const QByteArray& request) {
  QTcpSocket s;
  QSignalSpy connected(&s, &QTcpSocket::connected);
  s.connectToHost(QHostAddress::LocalHost, quint16(port));
  // If the connection does not open in time, the default answer is returned: status 0 and closed
  // false.
  if (!connected.wait(kWaitMs)) return {};
  s.write(request);
  QByteArray got;
  for (;;) {
    if (auto a = parseAnswer(got)) return *a;
    // The server closed before a whole answer arrived: closed is true, and the partial bytes are
    // kept in body.
    if (s.state() != QAbstractSocket::ConnectedState) return {0, {}, got, true};
    // Waits for new bytes or a change of state. On timeout it returns closed false, so a test can
    // tell a silent server from a closing one.
    if (!QTest::qWaitFor(
            [&s] { return s.bytesAvailable() > 0 || s.state() != QAbstractSocket::ConnectedState; }, kWaitMs))
      return {0, {}, got, false};
    got += s.readAll();
  }
}

// One WebSocket client and every text message it received.
struct WsClient {
  // The origin text given to QWebSocket is sent as the handshake's Origin. An empty cookie sends
  // no Cookie header at all. Every message received is appended to received, in order.
  WsClient(quint16 port, const QByteArray& cookie, const QString& origin) : socket(origin) {
    QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& t) { received << t; });
    QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
    if (!cookie.isEmpty()) request.setRawHeader("Cookie", cookie);
    socket.open(request);
  }
  bool waitFor(int count) {
    // A new spy each round. Since received is filled by the connected lambda, messages that arrive
    // between spies are still counted. Returns false at the first wait that times out.
    while (received.size() < count) {
      QSignalSpy spy(&socket, &QWebSocket::textMessageReceived);
      if (!spy.wait(kWaitMs)) return false;
    }
    return true;
  }
  bool waitClosed() {
    if (socket.state() == QAbstractSocket::UnconnectedState) return true;
    QSignalSpy spy(&socket, &QWebSocket::disconnected);
    return spy.wait(kWaitMs);
  }
  // An index past the end gives an empty string, so an empty object.
  QJsonObject message(int i) const { return QJsonDocument::fromJson(received.value(i).toUtf8()).object(); }
  QJsonObject last() const { return message(int(received.size()) - 1); }
  // Sends a command and waits for its answer (the messages pushed meanwhile stay in `received`).
  QJsonObject command(const QByteArray& json) {
    // The answer is matched by type result or error and the same id. Pushed messages that arrive
    // before it are skipped, but they stay in received.
    const qint64 id = QJsonDocument::fromJson(json).object().value("id").toInteger();
    socket.sendTextMessage(QString::fromUtf8(json));
    for (int seen = int(received.size());; ++seen) {
      if (!waitFor(seen + 1)) return {};
      const QJsonObject m = message(seen);
      const QString type = m.value("type").toString();
      if ((type == "result" || type == "error") && m.value("id").toInteger() == id) return m;
    }
  }

  QWebSocket socket;
  QStringList received;
};

class WebServerTest : public ::testing::Test {
 protected:
  // The timer id given to the server. Advancing the virtual clock fires the server's ticks under
  // this id.
  static constexpr int kTick = TimerId::Timer_Web;

  void start(bool metrics = false) {
    WebServer::Config c;
    c.enabled = true;
    // Port 0 lets the system choose a free port, read back with server.port(). corvane.local is
    // the one extra name accepted as Host.
    c.port = 0;
    c.names = {QStringLiteral("corvane.local")};
    c.metrics = metrics;
    // An empty string means started. start may be called again on the same server, as the metrics
    // test does.
    ASSERT_EQ(server.start(c), QString());
  }
  QByteArray host() const { return "127.0.0.1:" + QByteArray::number(server.port()); }
  QString origin() const { return QStringLiteral("http://") + QString::fromLatin1(host()); }

  HttpAnswer http(const QByteArray& request) { return exchange(server.port(), request); }
  HttpAnswer get(const QByteArray& path, const QByteArray& hostHeader, const QByteArray& extra = {}) {
    return http("GET " + path + " HTTP/1.1\r\nHost: " + hostHeader + "\r\n" + extra + "\r\n");
  }
  HttpAnswer post(const QByteArray& path, const QByteArray& body, const QByteArray& extra = {}) {
    return http("POST " + path + " HTTP/1.1\r\nHost: " + host() + "\r\nContent-Type: application/json\r\n" +
                "Content-Length: " + QByteArray::number(body.size()) + "\r\n" + extra + "\r\n" + body);
  }
  // The cookie header of a session signed in with `password`.
  QByteArray signIn(const QByteArray& password) {
    // The cookie is the Set-Cookie value up to its first ';', that is name=value. A failed sign-in
    // has no Set-Cookie and gives an empty cookie.
    const HttpAnswer a = post("/api/signin", R"({"password":")" + password + "\"}");
    const QByteArray setCookie =
        a.headers.count("set-cookie") != 0 ? a.headers.at("set-cookie") : QByteArray();
    return setCookie.left(setCookie.indexOf(';'));
  }
  std::unique_ptr<WsClient> connect(const QByteArray& cookie, const QString& originText) {
    return std::make_unique<WsClient>(quint16(server.port()), cookie, originText);
  }
  // A client signed in with `password` that got its hello and state.
  std::unique_ptr<WsClient> signedInClient(const QByteArray& password = "manager-pw") {
    // A signed-in client gets two messages first, hello then state, before anything else.
    auto c = connect(signIn(password), origin());
    EXPECT_TRUE(c->waitFor(2));
    return c;
  }

  // Three amplifiers and two passwords, each signing in with its own mode.
  test::FakeRemotePort port = [] {
    test::FakeRemotePort p{3};
    p.passwords = {{QStringLiteral("user-pw"), OperatingMode::User},
                   {QStringLiteral("manager-pw"), OperatingMode::Manager}};
    return p;
  }();
  test::VirtualClock clock;
  // Access reads the time from the virtual clock and writes its report lines through the fake
  // port, so tests can read them in port.reported.
  WebAccess access{port, [this] { return clock.nowMs(); },
                   [this](const QString& l) { port.report(0, 0, l); }};
  WebServer server{port, access, clock, kTick};
};

TEST_F(WebServerTest, AnswersOnlyRequestsForItsOwnHost) {
  start();
  const HttpAnswer page = get("/", host());
  EXPECT_EQ(page.status, 200);
  EXPECT_FALSE(page.body.isEmpty());
  EXPECT_EQ(page.headers["content-type"], "text/html; charset=utf-8");
  EXPECT_EQ(get("/", "corvane.local").status, 200);
  EXPECT_EQ(get("/app.js", host()).headers["content-type"], "text/javascript; charset=utf-8");
  EXPECT_EQ(get("/style.css", host()).status, 200);
  EXPECT_EQ(get("/nothing", host()).status, 404);
  // A page of another site whose name now resolves to this machine (DNS rebinding), a name
  // nobody listed, the address with another port, and no Host at all.
  for (const QByteArray& h : {QByteArray("attacker.example:") + QByteArray::number(server.port()),
                              QByteArray("other.local"), QByteArray("127.0.0.1:1"), QByteArray()}) {
    // Each Host here is answered with 421 and an empty body: a name with this port, a name not
    // listed, the address with another port, and an empty Host.
    SCOPED_TRACE(h.toStdString());
    const HttpAnswer refused = get("/", h);
    EXPECT_EQ(refused.status, 421);
    EXPECT_TRUE(refused.body.isEmpty());
  }
}

TEST_F(WebServerTest, EveryAnswerCarriesTheSecurityHeaders) {
  start();
  // The refused Host is included, so these headers go out on refusals too, not only on pages.
  for (const HttpAnswer& a : {get("/", host()), get("/api/session", host()), get("/", "evil.example")}) {
    EXPECT_EQ(a.headers.at("cache-control"), "no-store");
    EXPECT_EQ(a.headers.at("x-content-type-options"), "nosniff");
    EXPECT_EQ(a.headers.at("content-security-policy"),
              "default-src 'self'; connect-src 'self'; frame-ancestors 'none'");
    EXPECT_EQ(a.headers.at("referrer-policy"), "no-referrer");
  }
}

TEST_F(WebServerTest, SignsInWithTheSettingsPasswords) {
  start();
  const HttpAnswer user = post("/api/signin", R"({"password":"user-pw"})");
  EXPECT_EQ(user.status, 200);
  EXPECT_EQ(QJsonDocument::fromJson(user.body).object().value("mode").toString(), "User");
  // The session cookie is HttpOnly and SameSite=Strict, and the same cookie then reads back the
  // session's mode. Without it, /api/session answers 401.
  EXPECT_TRUE(user.headers["set-cookie"].contains("HttpOnly; SameSite=Strict; Path=/"));
  const QByteArray cookie = user.headers["set-cookie"].left(user.headers["set-cookie"].indexOf(';'));
  const HttpAnswer session = get("/api/session", host(), "Cookie: " + cookie + "\r\n");
  EXPECT_EQ(session.status, 200);
  EXPECT_EQ(QJsonDocument::fromJson(session.body).object().value("mode").toString(), "User");
  EXPECT_EQ(get("/api/session", host()).status, 401);

  const HttpAnswer wrong = post("/api/signin", R"({"password":"guess"})");
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(QJsonDocument::fromJson(wrong.body).object().value("error").toString(), "Incorrect password.");
  EXPECT_EQ(wrong.headers.count("set-cookie"), 0U);
  // A body that is not JSON is refused with 400, even though it holds a good password.
  EXPECT_EQ(post("/api/signin", "password=user-pw").status, 400);
  // A form of another site cannot sign anybody in.
  EXPECT_EQ(post("/api/signin", R"({"password":"user-pw"})", "Origin: http://evil.example\r\n").status, 403);

  // Sign-out answers 204, and the same cookie no longer opens the session.
  EXPECT_EQ(post("/api/signout", {}, "Cookie: " + cookie + "\r\n").status, 204);
  EXPECT_EQ(get("/api/session", host(), "Cookie: " + cookie + "\r\n").status, 401);

  // With no passwords set, sign-in answers 403 with noPassword true, even for an empty password.
  port.passwords.clear();
  const HttpAnswer none = post("/api/signin", R"({"password":""})");
  EXPECT_EQ(none.status, 403);
  EXPECT_TRUE(QJsonDocument::fromJson(none.body).object().value("noPassword").toBool());
}

TEST_F(WebServerTest, MetricsOnlyWhenTheSettingsAllowThem) {
  // The metrics source is set before start. It is only read once the settings switch metrics on.
  server.setMetricsSource([] { return QByteArray("corvane_amplifiers 3\n"); });
  start(false);
  EXPECT_EQ(get("/metrics", host()).status, 404);
  start(true);
  const HttpAnswer m = get("/metrics", host());
  EXPECT_EQ(m.status, 200);
  EXPECT_EQ(m.headers["content-type"], "text/plain; version=0.0.4; charset=utf-8");
  EXPECT_EQ(m.body, "corvane_amplifiers 3\n");
}

TEST_F(WebServerTest, WebSocketWithoutSessionOrFromAnotherOriginIsClosedUnanswered) {
  start();
  const QByteArray cookie = signIn("manager-pw");
  ASSERT_FALSE(cookie.isEmpty());
  // No cookie, a cookie this server did not issue, and the good cookie from another origin or
  // none. Each is closed with PolicyViolated before any message, and no client stays counted.
  for (const auto& [c, o] :
       {std::pair{QByteArray(), origin()},
        std::pair{QByteArray("corvane_session=00000000000000000000000000000000"), origin()},
        std::pair{cookie, QStringLiteral("http://evil.example")}, std::pair{cookie, QString()}}) {
    SCOPED_TRACE(c.toStdString() + " " + o.toStdString());
    auto client = connect(c, o);
    ASSERT_TRUE(client->waitClosed());
    EXPECT_EQ(client->socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    EXPECT_TRUE(client->received.isEmpty());
  }
  EXPECT_EQ(server.clientCount(), 0);
  EXPECT_TRUE(port.calls.isEmpty());
}

TEST_F(WebServerTest, SignedInSocketGetsHelloAndStateAndRunsCommands) {
  start();
  auto c = signedInClient();
  EXPECT_EQ(c->message(0).value("type").toString(), "hello");
  EXPECT_EQ(c->message(0).value("mode").toString(), "Manager");
  EXPECT_EQ(c->message(1).value("type").toString(), "state");
  EXPECT_EQ(c->message(1).value("amps").toArray().size(), 3);

  const QJsonObject done = c->command(R"({"id":5,"cmd":"amp.power","position":3,"value":1})");
  EXPECT_EQ(done.value("type").toString(), "result");
  // The fake records a call for each action that reaches the application: here one togglePower.
  EXPECT_EQ(port.calls, QStringList{"togglePower 3"});
  // The report names the sender, as OSC's lines do, and the line reaches the page too.
  EXPECT_EQ(port.reported.last(), "3 0 Web 127.0.0.1 amp.power 3 1");

  // Already on: nothing to do, as a click on a lit button would not switch it off.
  EXPECT_EQ(c->command(R"({"id":6,"cmd":"amp.power","position":3,"value":1})").value("type").toString(),
            "result");
  // The second power-on finds the amplifier already on, so no call is added.
  EXPECT_EQ(port.calls.size(), 1);

  const QJsonObject att = c->command(R"({"id":7,"cmd":"channel.att","position":2,"channel":"b","db":12})");
  EXPECT_EQ(att.value("type").toString(), "result");
  // Channel "b" arrives at the application as channel 2.
  EXPECT_EQ(port.calls.last(), "setChannelAttenuation 2 2 12");

  struct Refusal {
    QByteArray json;
    QString error;
  };
  for (const Refusal& r : {
           // Each error names what failed: an unknown position, zone or preset, a dB value out of
           // range, or an unknown cmd. None of them adds a call.
           Refusal{R"({"id":8,"cmd":"amp.power","position":9,"value":1})", "no amplifier at position 9"},
           Refusal{R"({"id":9,"cmd":"zone.on","zone":4})", "no zone 4"},
           Refusal{R"({"id":10,"cmd":"channel.att","position":2,"channel":"a","db":81})", "out of range: 81"},
           Refusal{R"({"id":11,"cmd":"preset.load","slot":3})", "no preset S3"},
           Refusal{R"({"id":12,"cmd":"reboot"})", "unknown command"},
       }) {
    SCOPED_TRACE(r.json.toStdString());
    const QJsonObject e = c->command(r.json);
    EXPECT_EQ(e.value("type").toString(), "error");
    EXPECT_EQ(e.value("error").toString(), r.error);
  }
  // While a question is open on the desk, every command is refused with busy, and the calls stay
  // at two.
  port.modal = true;
  EXPECT_EQ(c->command(R"({"id":13,"cmd":"master.off"})").value("error").toString(),
            "busy: a question is open on the desk");
  EXPECT_EQ(port.calls.size(), 2);
}

TEST_F(WebServerTest, TheSessionModeAndLockedModeDecideWhatAPageMayDo) {
  start();
  auto user = signedInClient("user-pw");
  EXPECT_EQ(user->message(0).value("mode").toString(), "User");
  // A User session may switch the master off but may not change a channel's attenuation.
  EXPECT_EQ(user->command(R"({"id":1,"cmd":"channel.att","position":1,"channel":"a","db":3})")
                .value("error")
                .toString(),
            "User Mode: not allowed");
  EXPECT_EQ(user->command(R"({"id":2,"cmd":"master.off"})").value("type").toString(), "result");

  // The desk's mode change is noticed on the next tick and pushed to the page as a mode message.
  port.deskMode = OperatingMode::Locked;
  clock.advance(100);
  ASSERT_TRUE(user->waitFor(int(user->received.size()) + 1));
  EXPECT_EQ(user->last().value("type").toString(), "mode");
  EXPECT_EQ(user->last().value("mode").toString(), "Locked");
  EXPECT_EQ(user->command(R"({"id":3,"cmd":"master.off"})").value("error").toString(),
            "Locked Mode: not allowed");

  // A Manager who signs in while the desk is locked is told mode Locked and session Manager, and
  // is refused too.
  auto manager = signedInClient("manager-pw");
  EXPECT_EQ(manager->message(0).value("mode").toString(), "Locked");
  EXPECT_EQ(manager->message(0).value("session").toString(), "Manager");
  EXPECT_EQ(
      manager->command(R"({"id":4,"cmd":"amp.power","position":1,"value":1})").value("error").toString(),
      "Locked Mode: not allowed");
  // Only the User's master.off reached the application.
  EXPECT_EQ(port.calls, QStringList{"masterOff"});
}

TEST_F(WebServerTest, ChangesArePushedAtMostTenTimesASecondPerAmplifier) {
  start();
  auto c = signedInClient();
  const int before = int(c->received.size());
  // Three changes within one tick: one message with the last.
  for (int meter : {5, 9, 14}) port.amp(2).state.channels[0].meter = meter;
  port.master.mute = 1;
  // One tick sends a single amp message carrying the last meter, 14, and then the master message.
  clock.advance(100);
  ASSERT_TRUE(c->waitFor(before + 2));
  EXPECT_EQ(c->message(before).value("type").toString(), "amp");
  EXPECT_EQ(c->message(before).value("amp").toObject().value("position").toInt(), 2);
  EXPECT_EQ(c->message(before)
                .value("amp")
                .toObject()
                .value("channels")
                .toArray()[0]
                .toObject()
                .value("meter")
                .toInt(),
            14);
  EXPECT_EQ(c->message(before + 1).value("type").toString(), "master");
  // Nothing changed: nothing sent.
  clock.advance(500);
  // The 500 ms without a change send nothing, so the next message is this report line.
  port.report(0, 0, QStringLiteral("a line"));
  ASSERT_TRUE(c->waitFor(before + 3));
  EXPECT_EQ(c->message(before + 2).value("type").toString(), "report");
}

TEST_F(WebServerTest, ZoneChangesArePushedAndANewShapeSendsTheWholeState) {
  start();
  auto c = signedInClient();
  int seen = int(c->received.size());
  // A changed zone is pushed as a zone message with its new values.
  port.zones[1].mute = 1;
  port.zones[1].onCount = 2;
  clock.advance(100);
  ASSERT_TRUE(c->waitFor(seen + 1));
  EXPECT_EQ(c->message(seen).value("type").toString(), "zone");
  EXPECT_EQ(c->message(seen).value("zone").toObject().value("onCount").toInt(), 2);
  // An amplifier renamed, and one deleted: the page gets the whole state, once each.
  for (const auto& change :
       std::vector<std::function<void()>>{[this] { port.amp(2).identity.name = QStringLiteral("Sub L"); },
                                          [this] { port.amp(3).deleted = true; }}) {
    // Each change is followed by a second tick, so the next change starts from a page that is up
    // to date. A rename and a deletion each bring the whole state.
    seen = int(c->received.size());
    change();
    clock.advance(100);
    ASSERT_TRUE(c->waitFor(seen + 1));
    EXPECT_EQ(c->message(seen).value("type").toString(), "state");
    clock.advance(100);
  }
  // The last whole state leaves out the deleted amplifier 3, and shows amplifier 2 under its new
  // name.
  EXPECT_EQ(c->last().value("amps").toArray().size(), 2);
  EXPECT_EQ(c->last().value("amps").toArray()[1].toObject().value("name").toString(), "Sub L");
}

TEST_F(WebServerTest, ASignedOutSessionsSocketIsClosedAtItsNextCommand) {
  start();
  const QByteArray cookie = signIn("manager-pw");
  auto c = connect(cookie, origin());
  ASSERT_TRUE(c->waitFor(2));
  // Signing out over HTTP leaves the socket open. Its next command closes it with PolicyViolated,
  // and the command never reaches the application.
  EXPECT_EQ(post("/api/signout", {}, "Cookie: " + cookie + "\r\n").status, 204);
  c->socket.sendTextMessage(QStringLiteral(R"({"id":1,"cmd":"master.off"})"));
  ASSERT_TRUE(c->waitClosed());
  EXPECT_EQ(c->socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
  EXPECT_TRUE(port.calls.isEmpty());
}

TEST_F(WebServerTest, WholeStateAtMostOnceASecond) {
  start();
  auto c = signedInClient();
  // The state sent at connection counts, so an immediate request for it is refused.
  EXPECT_EQ(c->command(R"({"id":1,"cmd":"state"})").value("error").toString(),
            "whole state at most once a second");
  clock.advance(1000);
  const QJsonObject ok = c->command(R"({"id":2,"cmd":"state"})");
  EXPECT_EQ(ok.value("type").toString(), "result");
  // After 1000 ms the request is accepted, and the state message arrives just before its result.
  EXPECT_EQ(c->message(int(c->received.size()) - 2).value("type").toString(), "state");
}

TEST_F(WebServerTest, TheSeventeenthSocketIsClosed) {
  start();
  const QByteArray cookie = signIn("user-pw");
  std::vector<std::unique_ptr<WsClient>> clients;
  // Sixteen sockets are let in, each getting hello and state. The seventeenth is closed with
  // PolicyViolated without a message.
  for (int i = 0; i < 16; ++i) {
    clients.push_back(connect(cookie, origin()));
    ASSERT_TRUE(clients.back()->waitFor(2)) << i;
  }
  EXPECT_EQ(server.clientCount(), 16);
  auto extra = connect(cookie, origin());
  ASSERT_TRUE(extra->waitClosed());
  EXPECT_EQ(extra->socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
  EXPECT_TRUE(extra->received.isEmpty());
  // One leaves: the next one is let in.
  clients.front()->socket.close();
  ASSERT_TRUE(clients.front()->waitClosed());
  // The server must count the closed socket gone before a new one can take its place.
  ASSERT_TRUE(QTest::qWaitFor([this] { return server.clientCount() < 16; }, kWaitMs));
  auto next = connect(cookie, origin());
  EXPECT_TRUE(next->waitFor(2));
}

TEST_F(WebServerTest, AnOversizedMessageClosesTheSocket) {
  start();
  auto c = signedInClient();
  // A 5000-character message closes the socket with TooMuchData and never reaches the application.
  c->socket.sendTextMessage(QString(5000, QLatin1Char('x')));
  ASSERT_TRUE(c->waitClosed());
  EXPECT_EQ(c->socket.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
  EXPECT_TRUE(port.calls.isEmpty());
}

TEST_F(WebServerTest, NotJsonIsAnsweredAndTheSocketStays) {
  start();
  auto c = signedInClient();
  c->socket.sendTextMessage(QStringLiteral("power on"));
  // The error is the third message, after hello and state, and it carries no id. The same socket
  // still runs commands afterwards.
  ASSERT_TRUE(c->waitFor(3));
  EXPECT_EQ(c->last().value("error").toString(), "not JSON");
  EXPECT_EQ(c->command(R"({"id":1,"cmd":"master.on"})").value("type").toString(), "result");
}

TEST_F(WebServerTest, ASilentSocketIsClosedAfterThirtySeconds) {
  start();
  auto c = signedInClient();
  // No event loop turns in between: the pings of 10 and 20 s go unanswered.
  clock.advance(29900);
  // At 29900 ms the client is still counted. The next 100 ms reach 30000 ms and close it.
  EXPECT_EQ(server.clientCount(), 1);
  clock.advance(100);
  EXPECT_TRUE(c->waitClosed());
}

TEST_F(WebServerTest, IdleAndSurplusConnectionsAreClosed) {
  // The limits are changed before start: 100 ms of idleness, and two connections at once.
  server.limits().idleMs = 100;
  server.limits().maxConnections = 2;
  start();
  QTcpSocket a;
  QTcpSocket b;
  QTcpSocket third;
  QSignalSpy aGone(&a, &QTcpSocket::disconnected);
  QSignalSpy thirdGone(&third, &QTcpSocket::disconnected);
  for (QTcpSocket* s : {&a, &b}) {
    QSignalSpy up(s, &QTcpSocket::connected);
    s->connectToHost(QHostAddress::LocalHost, quint16(server.port()));
    ASSERT_TRUE(up.wait(kWaitMs));
  }
  // A request that never ends (half-open) on `a`.
  a.write("GET / HTTP/1.1\r\nHost: ");
  // The server must count both connections before the third one arrives.
  ASSERT_TRUE(QTest::qWaitFor([this] { return server.connectionCount() == 2; }, kWaitMs));
  ASSERT_EQ(server.connectionCount(), 2);
  // The third connection is over the limit and is closed. The half-open `a` is closed as well,
  // which may already have happened by the time it is checked.
  third.connectToHost(QHostAddress::LocalHost, quint16(server.port()));
  EXPECT_TRUE(thirdGone.wait(kWaitMs));
  EXPECT_TRUE(aGone.count() > 0 || aGone.wait(kWaitMs));
}

TEST_F(WebServerTest, ARequestBeyondSixteenKiBClosesItsConnection) {
  start();
  // Content-Length announces 1000000 bytes, and 20000 of them are sent. The connection is closed
  // with no answer at all, so status stays 0.
  const HttpAnswer a = http("POST /api/signin HTTP/1.1\r\nHost: " + host() +
                            "\r\nContent-Length: 1000000\r\n\r\n" + QByteArray(20000, 'x'));
  EXPECT_TRUE(a.closed);
  EXPECT_EQ(a.status, 0);
  // And headers without end.
  EXPECT_TRUE(http("GET / HTTP/1.1\r\nHost: " + host() + "\r\nX-Pad: " + QByteArray(20000, 'y')).closed);
}

TEST_F(WebServerTest, AWebSocketOutlivesTheIdleTimeOfHttpConnections) {
  server.limits().idleMs = 100;
  start();
  auto c = signedInClient();
  // An idle connection opened after it is closed: the WebSocket's time has passed too.
  QTcpSocket idle;
  QSignalSpy idleGone(&idle, &QTcpSocket::disconnected);
  idle.connectToHost(QHostAddress::LocalHost, quint16(server.port()));
  // The idle connection is dropped after 100 ms, although the WebSocket has been open longer than
  // that. The WebSocket still runs commands and counts as one connection.
  ASSERT_TRUE(idleGone.wait(kWaitMs));
  EXPECT_EQ(c->command(R"({"id":1,"cmd":"master.on"})").value("type").toString(), "result");
  EXPECT_EQ(server.connectionCount(), 1);
  // Its connection is counted until it is gone.
  c->socket.close();
  ASSERT_TRUE(c->waitClosed());
  // Once the socket is closed, both the connection count and the client count fall to 0.
  EXPECT_TRUE(QTest::qWaitFor([this] { return server.connectionCount() == 0 && server.clientCount() == 0; },
                              kWaitMs));
}

TEST_F(WebServerTest, AFailureToListenIsToldAndNothingListens) {
  QTcpServer taken;
  ASSERT_TRUE(taken.listen(QHostAddress::LocalHost));
  WebServer::Config c;
  c.enabled = true;
  c.port = taken.serverPort();
  EXPECT_EQ(server.start(c),
            QStringLiteral("Web remote control could not listen on 127.0.0.1:%1: The bound address "
                           "is already in use")
                .arg(taken.serverPort()));
  EXPECT_FALSE(server.running());
  // An address that is not IPv4, such as "all", is refused by name. A disabled server returns an
  // empty string and does not listen.
  c.address = QStringLiteral("all");
  EXPECT_EQ(server.start(c), "Web remote control could not listen on all:" + QString::number(c.port) +
                                 ": not an IPv4 address");
  EXPECT_FALSE(server.running());
  c.enabled = false;
  EXPECT_EQ(server.start(c), "");
  EXPECT_FALSE(server.running());
}

// The program's own server: off until the settings switch it on; its metrics are the fleet's.
// Administration answers Manager sessions only, reaches the port with what the page sent, names
// the sender in the report, and pushes the scan's progress to the Manager's pages.
TEST_F(WebServerTest, AdministrationIsTheManagersAndTheScanProgressIsPushed) {
  ::corvane::test::FakeAdminPort admin;
  // Administration messages go to this port. Without one, they are unknown commands.
  server.setAdminPort(&admin);
  start();
  auto user = signedInClient("user-pw");
  auto manager = signedInClient("manager-pw");

  EXPECT_EQ(user->command(R"({"id":1,"cmd":"admin.scan","confirmed":true})").value("error").toString(),
            "User Mode: not allowed");
  EXPECT_TRUE(admin.calls.isEmpty());
  EXPECT_EQ(manager->command(R"({"id":2,"cmd":"admin.scan","confirmed":true})").value("type").toString(),
            "result");
  EXPECT_EQ(admin.calls, QStringList{"scan 1"});
  // The report line ends with the command's name, after the sender's part.
  EXPECT_TRUE(port.reported.last().endsWith("admin.scan")) << port.reported.last().toStdString();
  EXPECT_EQ(manager->command(R"({"id":3,"cmd":"admin.scenes"})").value("scenes").toArray().size(), 2);
  // The other commands still go their way.
  EXPECT_EQ(manager->command(R"({"id":4,"cmd":"master.off"})").value("type").toString(), "result");

  const int userSeen = int(user->received.size());
  // A change in scan progress is pushed at the next tick as a scan message, to Manager pages only.
  admin.progress = {true, 5, 30, "( 5 Amps)", false};
  clock.advance(100);
  ASSERT_TRUE(manager->waitFor(int(manager->received.size()) + 1));
  EXPECT_EQ(manager->last().value("type").toString(), "scan");
  EXPECT_EQ(manager->last().value("found").toInt(), 5);
  // Told once per change, and never to a User.
  const int managerSeen = int(manager->received.size());
  clock.advance(100);
  // With no further change, no second scan message arrives: the wait runs out and returns false.
  EXPECT_FALSE(manager->waitFor(managerSeen + 1));
  for (int i = userSeen; i < user->received.size(); ++i) EXPECT_NE(user->message(i).value("type"), "scan");

  // Once the admin port is detached, admin commands are answered as unknown.
  server.setAdminPort(nullptr);
  EXPECT_EQ(manager->command(R"({"id":5,"cmd":"admin.scan"})").value("error").toString(), "unknown command");
}

TEST(WebInTheProgram, OffByDefaultAndServesTheFleetsMetrics) {
  // The whole program: its web server is off until started with the settings.
  test::CoreFixture f;
  EXPECT_FALSE(f.core->web().running());
  f.placeAmps({QStringLiteral("10.77.1.1"), QStringLiteral("10.77.1.2")});
  WebServer::Config c;
  c.enabled = true;
  c.port = 0;
  c.metrics = true;
  ASSERT_EQ(f.core->web().start(c), "");
  const int port = f.core->web().port();
  HttpAnswer m =
      exchange(port, "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n\r\n");
  EXPECT_EQ(m.status, 200);
  // With two amplifiers placed, the program's metrics report corvane_amps_known 2.
  EXPECT_TRUE(m.body.contains("corvane_amps_known 2")) << m.body.toStdString();
  // Closing the application also stops the web server.
  f.core->closeApplication();
  EXPECT_FALSE(f.core->web().running());
}

}  // namespace
}  // namespace corvane::remote

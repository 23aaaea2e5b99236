// The web server's costs over loopback, the whole path through Qt's WebSocket in one process:
// - a command sent by a signed-in page to the application's action (a fake application: the
//   server and the sockets without the core);
// - ten pages subscribed to 100 amplifiers whose meters all move: one 100 ms tick (the changes
//   encoded and written to ten sockets, the sockets flushed and read by plain TCP readers that
//   only look for the tick's last message). Ten ticks a second make the CPU share.
// - a command of a signed-in page to the command datagram leaving on the link (the whole core
//   on the fake link: the page, Qt's WebSocket, the server, the shared command table, control).
// Run it inside scripts/isolated-net.sh for a loopback of its own.
#include "app/app_core.h"
#include "qt_bench_main.h"
#include "remote/web_server.h"
#include "support/core_fixture.h"
#include "support/fake_remote_port.h"
#include "support/virtual_clock.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QWebSocket>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <vector>

namespace corvane::remote {
namespace {

struct Bench {
  explicit Bench(int amps) : port(amps) {
    port.passwords[QStringLiteral("manager-pw")] = OperatingMode::Manager;
    server.limits().silentMs = 1 << 30;  // the plain readers never answer a ping
    WebServer::Config c;
    c.enabled = true;
    c.port = 0;
    ok = server.start(c).isEmpty();
    host = "127.0.0.1:" + QByteArray::number(server.port());
    cookie = "corvane_session=" + access.signIn(QStringLiteral("bench"), QStringLiteral("manager-pw")).token;
  }
  // Runs the event loop until `done` holds; false after too many turns.
  static bool turnUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 1000000; ++i) {
      if (done()) return true;
      QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return false;
  }

  test::FakeRemotePort port;
  test::VirtualClock clock;
  WebAccess access{port, [this] { return clock.nowMs(); }, [](const QString&) {}};
  WebServer server{port, access, clock, TimerId::Timer_Web};
  bool ok = false;
  QByteArray host;
  QByteArray cookie;
};

void BM_WebCommandToAction(benchmark::State& state) {
  Bench b(100);
  if (!b.ok) return state.SkipWithError("no loopback");
  QWebSocket page(QStringLiteral("http://") + QString::fromLatin1(b.host));
  int received = 0;
  QObject::connect(&page, &QWebSocket::textMessageReceived, [&received](const QString&) { ++received; });
  QNetworkRequest request(QUrl(QStringLiteral("ws://%1/ws").arg(QString::fromLatin1(b.host))));
  request.setRawHeader("Cookie", b.cookie);
  page.open(request);
  if (!Bench::turnUntil([&] { return received >= 2; })) return state.SkipWithError("no hello");
  int id = 0;
  for (auto _ : state) {
    // 20 ms between commands: within a page's control rate, so every one acts.
    state.PauseTiming();
    b.clock.advance(20);
    state.ResumeTiming();
    const qsizetype before = b.port.calls.size();
    ++id;
    page.sendTextMessage(
        QStringLiteral(R"({"id":%1,"cmd":"channel.att","position":50,"channel":"a","db":%2})")
            .arg(id)
            .arg(id % 36));
    if (!Bench::turnUntil([&] { return b.port.calls.size() > before; })) return state.SkipWithError("lost");
    if (b.port.calls.size() > 10000) {
      state.PauseTiming();
      b.port.calls.clear();
      b.port.reported.clear();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_WebCommandToAction)->Unit(benchmark::kMicrosecond);

void BM_WebCommandToDatagram(benchmark::State& state) {
  test::CoreFixture f;
  QStringList addresses;
  for (int p = 1; p <= 100; ++p) addresses << QStringLiteral("10.77.1.%1").arg(p);
  f.placeAmps(addresses);
  for (int p = 1; p <= 100; ++p) {
    f.core->registry().amp(p).control.zone = 1;
    f.core->registry().amp(p).monitor.connected = true;
  }
  f.core->mode = OperatingMode::Manager;
  f.core->control().zones().rebuildMembership();
  f.core->persistence().access().setPassword(PasswordKind::Manager,
                                             StoredPassword::fromEntry(QStringLiteral("bench")));
  WebServer::Config c;
  c.enabled = true;
  c.port = 0;
  if (!f.core->web().start(c).isEmpty()) return state.SkipWithError("no loopback");
  const QString host = QStringLiteral("127.0.0.1:%1").arg(f.core->web().port());
  const WebAccess::SignIn s = f.core->webAccess().signIn(QStringLiteral("bench"), QStringLiteral("bench"));
  if (s.outcome != WebAccess::SignIn::Outcome::Granted) return state.SkipWithError("no session");
  QWebSocket page(QStringLiteral("http://") + host);
  int received = 0;
  QObject::connect(&page, &QWebSocket::textMessageReceived, [&received](const QString&) { ++received; });
  QNetworkRequest request(QUrl(QStringLiteral("ws://%1/ws").arg(host)));
  request.setRawHeader("Cookie", "corvane_session=" + s.token);
  page.open(request);
  if (!Bench::turnUntil([&] { return received >= 2; })) return state.SkipWithError("no hello");
  int id = 0;
  for (auto _ : state) {
    state.PauseTiming();
    f.clock.advance(20);
    state.ResumeTiming();
    const std::size_t before = f.link.sent.size();
    ++id;
    page.sendTextMessage(
        QStringLiteral(R"({"id":%1,"cmd":"channel.att","position":50,"channel":"a","db":%2})")
            .arg(id)
            .arg(id % 36));
    if (!Bench::turnUntil([&] { return f.link.sent.size() > before; }))
      return state.SkipWithError("no datagram");
    if (f.link.sent.size() > 10000) {
      state.PauseTiming();
      f.link.clearRecords();
      f.core->trace().clear();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_WebCommandToDatagram)->Unit(benchmark::kMicrosecond);

// A page that only reads: the handshake by hand, then every byte taken and searched for the
// tick's last message.
struct Reader {
  Reader(const Bench& b) {
    QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
      tail += socket.readAll();
      if (tail.contains(mark)) seen = true;
      tail = tail.right(64);
    });
    socket.connectToHost(QHostAddress::LocalHost, quint16(b.server.port()));
    socket.write(
        "GET /ws HTTP/1.1\r\nHost: " + b.host +
        "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
        "Sec-WebSocket-Version: 13\r\nOrigin: http://" +
        b.host + "\r\nCookie: " + b.cookie + "\r\n\r\n");
  }
  QTcpSocket socket;
  QByteArray tail;
  QByteArray mark;
  bool seen = false;
};

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_TenPagesHundredAmpsTick(benchmark::State& state) {
  Bench b(100);
  if (!b.ok) return state.SkipWithError("no loopback");
  std::vector<std::unique_ptr<Reader>> readers;
  for (int i = 0; i < 10; ++i) readers.push_back(std::make_unique<Reader>(b));
  if (!Bench::turnUntil([&] { return b.server.clientCount() == 10; })) return state.SkipWithError("no pages");
  int tick = 0;
  const double cpuBefore = cpuSeconds();
  for (auto _ : state) {
    ++tick;
    for (int p = 1; p <= 100; ++p) {
      for (auto& c : b.port.amp(p).state.channels) c.meter = (tick + p) % 40;
    }
    b.clock.advance(100);
    // The tick's last message: every reader has all of it once it has this.
    const QString mark = QStringLiteral("mark%1").arg(tick);
    for (auto& r : readers) {
      r->mark = mark.toLatin1();
      r->seen = false;
    }
    b.port.report(0, 0, mark);
    if (!Bench::turnUntil([&] {
          for (const auto& r : readers) {
            if (!r->seen) return false;
          }
          return true;
        }))
      return state.SkipWithError("pages fell behind");
  }
  const double cpu = cpuSeconds() - cpuBefore;
  // Ten ticks a second: the share of one core the pushes take.
  state.counters["cpu_percent_at_10_ticks_per_s"] = cpu / double(state.iterations()) * 10 * 100;
}
BENCHMARK(BM_TenPagesHundredAmpsTick)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvane::remote

int main(int argc, char** argv) { return corvane::bench::runWithCoreApplication(argc, argv); }

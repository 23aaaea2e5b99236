// The web remote's server: the page from the program's resources, sign-in, the metrics and the
// WebSocket that carries commands and live state, all on one port and on the UI thread (the
// event loop watches the sockets, as it does OSC's).
#pragma once

#include "link/net/timer_service.h"
#include "remote/admin_port.h"
#include "remote/remote_port.h"
#include "remote/web_access.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace corvane::remote {

namespace web_server_text {
inline const QString ListenFailed = QStringLiteral("Web remote control could not listen on %1:%2: %3");
inline const QString IncorrectPassword = QStringLiteral("Incorrect password.");
inline const QString SlowDown = QStringLiteral("Too many failed sign-ins: wait %1 s.");
inline const QString LockedOut = QStringLiteral("Too many failed sign-ins: locked out for %1 s.");
inline const QString NoPassword = QStringLiteral(
    "No password is set: set the User or Manager password at the desk first (menu Passwords, "
    "User Password Config... or Manager Password Config...).");
inline const QString BadRequest = QStringLiteral("Bad request.");
inline const QString StateTooOften = QStringLiteral("whole state at most once a second");
inline const QString RateLimited = QStringLiteral("more than %1 control messages a second");
}  // namespace web_server_text

class WebServer {
 public:
  // Where and how it listens; the application fills it from the settings file.
  struct Config {
    bool enabled = false;
    QString address = QStringLiteral("127.0.0.1");  // dotted IPv4
    int port = 8080;                                // 0 takes a free port
    QStringList names;                              // host names the Host header may carry
    bool metrics = false;                           // /metrics readable without a session
  };
  // What one browser or one stranger may cost the desk.
  struct Limits {
    int maxClients = 16;      // WebSockets
    int maxConnections = 64;  // TCP connections of any kind at once
    int idleMs = 30000;       // an HTTP connection without traffic, or a handshake that stalls
    int maxRequestBytes = 16384;
    int pingMs = 10000;
    int silentMs = 30000;  // a WebSocket without pong or message
    int maxControlsPerSecond = 60;
  };
  // The ticks the server runs on: 100 ms, started while it listens.
  WebServer(RemotePort& port, WebAccess& access, TimerService& timers, int tickTimerId);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Listens as the configuration says; nothing when it keeps it off. The failure's text, empty
  // on success.
  QString start(const Config& config);
  void stop();
  [[nodiscard]] bool running() const;
  [[nodiscard]] int port() const;  // the bound port, 0 while stopped
  [[nodiscard]] int clientCount() const;
  [[nodiscard]] int connectionCount() const;

  // The Prometheus text of /metrics.
  void setMetricsSource(std::function<QByteArray()> source);
  // Administration for Manager sessions ("admin.*" messages, the scan's progress pushed);
  // nullptr: none (the commands are unknown). The port outlives the server's use of it.
  void setAdminPort(AdminPort* admin);
  // Before start(); tests shorten them.
  Limits& limits();

  // Tick of the server's timer: changes pushed, pings sent, silent sockets closed.
  void onTick();

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace corvane::remote

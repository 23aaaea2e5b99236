// Who may reach the web remote: the Host and Origin a request must carry, the sign-in with the
// settings' passwords and its slow-down, and the sessions' tokens.
#pragma once

#include "core/operating_mode.h"
#include "remote/remote_port.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <vector>

namespace corvane::remote {

class WebAccess {
 public:
  using Clock = std::function<qint64()>;                 // monotonic ms
  using Reporter = std::function<void(const QString&)>;  // a line for the event report

  static constexpr qint64 kSessionIdleMs = 12LL * 60 * 60 * 1000;
  // Sessions kept at once; a new one beyond drops the one idle longest.
  static constexpr int kMaxSessions = 64;
  // After a refused password a client waits this long before the next attempt is checked.
  static constexpr qint64 kFailureDelayMs = 1000;
  static constexpr int kFailuresToLock = 5;
  static constexpr qint64 kLockMs = 60 * 1000;
  // Clients whose failures are remembered at once: addresses beyond drop the oldest ones, so
  // that a flood of addresses cannot grow the table.
  static constexpr int kMaxClients = 256;
  // A client's failures are forgotten this long after its last one.
  static constexpr qint64 kFailureMemoryMs = 15LL * 60 * 1000;

  static constexpr const char* kCookieName = "corvane_session";

  WebAccess(RemotePort& port, Clock clock, Reporter reporter);

  // The Host forms a request may carry: the bound address with ":port" (and bare when the port
  // is 80), and each listed name with or without the port. Names that are not plain host names
  // (empty, with a port, a scheme, blanks or an IPv6 form) are ignored.
  void setAllowedHosts(const QString& boundAddress, int port, const QStringList& names);
  [[nodiscard]] bool hostAllowed(const QByteArray& hostHeader) const;
  // The page's own origin only: "http://" followed by the Host the same request carries.
  [[nodiscard]] bool originAllowed(const QByteArray& originHeader, const QByteArray& hostHeader) const;

  struct SignIn {
    // Refused: the password matched neither; retryAfterSeconds says when the next attempt is
    // checked (the fifth refusal in a row gives the lock-out's 60 s). SlowDown and LockedOut:
    // the attempt was not checked.
    enum class Outcome { Granted, Refused, SlowDown, LockedOut, NoPassword } outcome;
    OperatingMode mode = OperatingMode::None;
    QByteArray token;  // Granted: the session's token for the cookie
    int retryAfterSeconds = 0;
  };
  SignIn signIn(const QString& clientAddress, const QString& password);

  // The mode of the session the cookie names, and the session counts as used now; nothing when
  // the cookie names no session or it expired.
  std::optional<OperatingMode> session(const QByteArray& cookieHeader);
  void signOut(const QByteArray& cookieHeader);

  // "corvane_session=<32 hex>; HttpOnly; SameSite=Strict; Path=/"
  static QByteArray setCookieHeader(const QByteArray& token);
  // The same cookie emptied and expired.
  static QByteArray clearCookieHeader();

  // Clients whose failures are remembered now.
  [[nodiscard]] int trackedClients() const { return int(clients_.size()); }

 private:
  struct Session {
    QByteArray digest;  // SHA-256 of the token: the token itself is kept nowhere
    OperatingMode mode = OperatingMode::None;
    qint64 lastUsedMs = 0;
  };
  struct Client {
    int failures = 0;  // in a row
    qint64 lastFailureMs = 0;
    qint64 lockedUntilMs = 0;
  };

  // The index of the live session one of the cookie's tokens names, or -1; expired ones go.
  int findSession(const QByteArray& cookieHeader, qint64 now);
  void dropExpiredSessions(qint64 now);
  QByteArray newSession(OperatingMode mode, qint64 now);
  void forgetOldClients(qint64 now);
  Client& clientEntry(const QString& address, qint64 now);

  RemotePort& port_;
  Clock clock_;
  Reporter reporter_;
  QSet<QByteArray> hostForms_;  // lower case
  std::vector<Session> sessions_;
  QHash<QString, Client> clients_;
};

}  // namespace corvane::remote

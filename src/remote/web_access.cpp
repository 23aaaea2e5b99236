// Host and Origin checks, sign-in with its slow-down and lock-out, and the sessions.
#include "remote/web_access.h"

#include "access/password.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>
#include <array>

namespace corvane::remote {

namespace {

constexpr int kTokenBytes = 16;
constexpr int kTokenHexChars = 2 * kTokenBytes;
// A Cookie header names at most this many of our cookies that are worth a look; more are
// somebody's games and are ignored.
constexpr int kMaxTokenCandidates = 8;
constexpr int kMaxHostNameLength = 253;

bool isHexToken(QByteArrayView v) {
  if (v.size() != kTokenHexChars) return false;
  return std::all_of(v.begin(), v.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Letters, digits, dots and hyphens: a DNS name or a dotted address, nothing else.
bool isPlainHostName(const QString& name) {
  if (name.isEmpty() || name.size() > kMaxHostNameLength) return false;
  if (name.startsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char('.'))) return false;
  return std::all_of(name.begin(), name.end(), [](QChar c) {
    return c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-'));
  });
}

// Optional blanks around a header's value are not part of it.
QByteArray headerValue(const QByteArray& raw) {
  // Trims only spaces and tabs from both ends: "\t host:80 " gives "host:80", and a value of
  // blanks only gives an empty array because from meets to.
  qsizetype from = 0;
  qsizetype to = raw.size();
  while (from < to && (raw.at(from) == ' ' || raw.at(from) == '\t')) ++from;
  while (to > from && (raw.at(to - 1) == ' ' || raw.at(to - 1) == '\t')) --to;
  return raw.mid(from, to - from);
}

// The values of the session cookies a Cookie header carries that have the token's form.
std::vector<QByteArray> sessionTokens(const QByteArray& cookieHeader) {
  std::vector<QByteArray> out;
  const QByteArrayView name(WebAccess::kCookieName);
  // Each ';'-separated part is trimmed and split at its first '='; a part with no '=' or with
  // another cookie's name is skipped, so "a=1; corvane_session=<token>" yields just the token.
  for (const QByteArray& part : cookieHeader.split(';')) {
    const QByteArray pair = headerValue(part);
    const qsizetype eq = pair.indexOf('=');
    if (eq < 0 || headerValue(pair.left(eq)) != name) continue;
    QByteArray value = headerValue(pair.mid(eq + 1));
    // A value wrapped in double quotes is unwrapped; the size check keeps a lone '"' from counting
    // as both quotes.
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
      value = value.mid(1, value.size() - 2);
    // Values of the wrong form are skipped before they are counted, so only well-formed tokens
    // take the eight places.
    if (!isHexToken(value)) continue;
    out.push_back(value);
    // Stopping at eight bounds the hashing and comparing that findSession does for each candidate,
    // however long the header is.
    if (int(out.size()) == kMaxTokenCandidates) break;
  }
  return out;
}

// The same SHA-256 is applied when a token is issued in newSession and when it is presented in
// findSession, so the two digests compare equal.
QByteArray digestOf(const QByteArray& token) {
  return QCryptographicHash::hash(token, QCryptographicHash::Sha256);
}

// Rounds the remaining milliseconds up to whole seconds and never gives less than 1: 1500 ms gives
// 2, 1 ms gives 1, and a moment already past still gives 1.
int secondsUntil(qint64 now, qint64 then) { return int(std::max<qint64>(1, (then - now + 999) / 1000)); }

}  // namespace

// The port is held by reference, so it must outlive this object; the clock and the reporter are
// moved in.
WebAccess::WebAccess(RemotePort& port, Clock clock, Reporter reporter)
    : port_(port), clock_(std::move(clock)), reporter_(std::move(reporter)) {}

void WebAccess::setAllowedHosts(const QString& boundAddress, int port, const QStringList& names) {
  hostForms_.clear();
  const QString suffix = QLatin1Char(':') + QString::number(port);
  const auto add = [this](const QString& form) { hostForms_.insert(form.toLower().toLatin1()); };
  // A bound address that fails the plain-name test, such as an IPv6 form, adds nothing, and only
  // the listed names count.
  if (isPlainHostName(boundAddress)) {
    add(boundAddress + suffix);
    // A browser leaves the default port out of Host.
    if (port == 80) add(boundAddress);
  }
  for (const QString& raw : names) {
    const QString name = raw.trimmed();
    if (!isPlainHostName(name)) continue;
    add(name);
    add(name + suffix);
  }
}

bool WebAccess::hostAllowed(const QByteArray& hostHeader) const {
  const QByteArray host = headerValue(hostHeader);
  // An empty or absent Host is refused; otherwise the trimmed, lower-cased header must equal one
  // stored form exactly.
  return !host.isEmpty() && hostForms_.contains(host.toLower());
}

bool WebAccess::originAllowed(const QByteArray& originHeader, const QByteArray& hostHeader) const {
  if (!hostAllowed(hostHeader)) return false;
  const QByteArray origin = headerValue(originHeader).toLower();
  // An https origin, or one whose host or port differs from this request's Host, does not match.
  return origin == "http://" + headerValue(hostHeader).toLower();
}

WebAccess::SignIn WebAccess::signIn(const QString& clientAddress, const QString& password) {
  using Outcome = SignIn::Outcome;
  if (!port_.passwordSet()) return {Outcome::NoPassword, OperatingMode::None, {}, 0};
  const qint64 now = clock_();
  // Stale entries go first, so an ended lock-out or an old failure does not count below.
  forgetOldClients(now);

  if (const auto it = clients_.constFind(clientAddress); it != clients_.cend()) {
    // Neither this branch nor the slow-down below checks the password or counts a failure, so an
    // attempt made while waiting does not lengthen the wait.
    if (now < it->lockedUntilMs)
      return {Outcome::LockedOut, OperatingMode::None, {}, secondsUntil(now, it->lockedUntilMs)};
    const qint64 nextTry = it->lastFailureMs + kFailureDelayMs;
    if (it->failures > 0 && now < nextTry)
      return {Outcome::SlowDown, OperatingMode::None, {}, secondsUntil(now, nextTry)};
  }

  const OperatingMode mode = port_.checkPassword(password);
  // Any answer other than Manager or User is a refusal; a success forgets the client's failures
  // entirely.
  if (mode == OperatingMode::Manager || mode == OperatingMode::User) {
    clients_.remove(clientAddress);
    return {Outcome::Granted, mode, newSession(mode, now), 0};
  }

  // The check itself takes a while (the digests' work factor): the wait counts from its answer.
  const qint64 refused = clock_();
  // clientEntry may first evict another client to make room before this client's count goes up.
  Client& c = clientEntry(clientAddress, refused);
  ++c.failures;
  c.lastFailureMs = refused;
  if (reporter_) reporter_(QStringLiteral("Web sign-in refused from %1").arg(clientAddress));
  if (c.failures < kFailuresToLock)
    return {Outcome::Refused, OperatingMode::None, {}, secondsUntil(refused, refused + kFailureDelayMs)};
  // Example: the first four refusals answer 1 s; the fifth reaches kFailuresToLock, the count
  // restarts at zero and the client is locked for 60 s from that refusal.
  c.failures = 0;
  c.lockedUntilMs = refused + kLockMs;
  if (reporter_)
    reporter_(QStringLiteral("Web sign-in locked for %1 s: %2").arg(kLockMs / 1000).arg(clientAddress));
  return {Outcome::Refused, OperatingMode::None, {}, secondsUntil(refused, c.lockedUntilMs)};
}

std::optional<OperatingMode> WebAccess::session(const QByteArray& cookieHeader) {
  const qint64 now = clock_();
  // findSession drops expired sessions first, so a session idle past its limit is gone rather than
  // revived here.
  const int i = findSession(cookieHeader, now);
  if (i < 0) return std::nullopt;
  Session& s = sessions_[std::size_t(i)];
  // Touching lastUsedMs restarts the idle count, so only a session left unused expires.
  s.lastUsedMs = now;
  return s.mode;
}

void WebAccess::signOut(const QByteArray& cookieHeader) {
  const qint64 now = clock_();
  // Searches again after each erase, because the header may name several sessions and erasing
  // shifts the indices.
  for (int i = findSession(cookieHeader, now); i >= 0; i = findSession(cookieHeader, now))
    sessions_.erase(sessions_.begin() + i);
}

QByteArray WebAccess::setCookieHeader(const QByteArray& token) {
  // No Max-Age or Expires, so the browser keeps it as a session cookie; the server side ends the
  // session after kSessionIdleMs of idleness.
  return QByteArray(kCookieName) + '=' + token + "; HttpOnly; SameSite=Strict; Path=/";
}

QByteArray WebAccess::clearCookieHeader() {
  // Max-Age=0 with the same name and Path makes the browser discard the cookie.
  return QByteArray(kCookieName) + "=; HttpOnly; SameSite=Strict; Path=/; Max-Age=0";
}

int WebAccess::findSession(const QByteArray& cookieHeader, qint64 now) {
  dropExpiredSessions(now);
  for (const QByteArray& token : sessionTokens(cookieHeader)) {
    const QByteArray digest = digestOf(token);
    int found = -1;
    // Every stored digest is compared, each in constant time.
    for (std::size_t i = 0; i < sessions_.size(); ++i)
      if (constantTimeEquals(sessions_[i].digest, digest)) found = int(i);
    // The inner loop visits every session even after a match; found keeps the last matching index,
    // and candidates are tried in the header's order.
    if (found >= 0) return found;
  }
  return -1;
}

void WebAccess::dropExpiredSessions(qint64 now) {
  // A session idle for exactly kSessionIdleMs already counts as expired.
  std::erase_if(sessions_, [now](const Session& s) { return now - s.lastUsedMs >= kSessionIdleMs; });
}

QByteArray WebAccess::newSession(OperatingMode mode, qint64 now) {
  dropExpiredSessions(now);
  // At 64 live sessions the least recently used one is dropped before the new one is added, so the
  // count stays within kMaxSessions.
  if (int(sessions_.size()) >= kMaxSessions) {
    const auto idlest =
        std::min_element(sessions_.begin(), sessions_.end(),
                         [](const Session& a, const Session& b) { return a.lastUsedMs < b.lastUsedMs; });
    sessions_.erase(idlest);
  }
  std::array<quint32, kTokenBytes / 4> words{};
  // Four 32-bit words from the system generator fill the 16 bytes, which toHex turns into 32
  // lower-case hex characters.
  QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
  QByteArray token = QByteArray(reinterpret_cast<const char*>(words.data()), kTokenBytes).toHex();
  // Only the digest is stored; the plain token is handed back once, for the cookie.
  sessions_.push_back({digestOf(token), mode, now});
  return token;
}

void WebAccess::forgetOldClients(qint64 now) {
  clients_.removeIf([now](const QHash<QString, Client>::iterator& it) {
    // An entry goes only once it is not locked and its last failure is at least 15 minutes old.
    return now >= it->lockedUntilMs && now - it->lastFailureMs >= kFailureMemoryMs;
  });
}

WebAccess::Client& WebAccess::clientEntry(const QString& address, qint64 now) {
  // Eviction happens only for a new address when the table is full, so the table holds at most
  // kMaxClients entries.
  if (!clients_.contains(address) && clients_.size() >= kMaxClients) {
    // Room for the new address: the client that failed longest ago goes, one still locked
    // out only when every client is.
    auto victim = clients_.end();
    for (auto it = clients_.begin(); it != clients_.end(); ++it) {
      if (victim == clients_.end()) {
        victim = it;
        continue;
      }
      const bool lockedIt = now < it->lockedUntilMs;
      const bool lockedVictim = now < victim->lockedUntilMs;
      // An unlocked client is chosen over a locked one; between two of the same kind, the one with
      // the older lastFailureMs is chosen.
      if (lockedIt != lockedVictim ? !lockedIt : it->lastFailureMs < victim->lastFailureMs) victim = it;
    }
    clients_.erase(victim);
  }
  // For a new address operator[] inserts a default Client with no failures and no lock.
  return clients_[address];
}

}  // namespace corvane::remote

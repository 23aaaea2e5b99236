// A small WebAccess for the web server's tests: one token per sign-in, the Host and Origin
// rules, no slowing down. The program links the real one.
#include "remote/web_access.h"

#include <map>

namespace corvane::remote {

struct WebAccess::Impl {
  RemotePort& port;
  Clock clock;
  Reporter reporter;
  QStringList hosts;
  std::map<QByteArray, OperatingMode> sessions;
  int issued = 0;
};

WebAccess::WebAccess(RemotePort& port, Clock clock, Reporter reporter)
    : d_(std::make_unique<Impl>(Impl{port, std::move(clock), std::move(reporter), {}, {}, 0})) {}
WebAccess::~WebAccess() = default;

void WebAccess::setAllowedHosts(const QString& boundAddress, int port, const QStringList& names) {
  d_->hosts = {QStringLiteral("%1:%2").arg(boundAddress).arg(port)};
  for (const QString& n : names) d_->hosts << n << QStringLiteral("%1:%2").arg(n).arg(port);
}

// Exact, case-sensitive comparison of the whole header, read as Latin-1, against the list.
bool WebAccess::hostAllowed(const QByteArray& hostHeader) const {
  return d_->hosts.contains(QString::fromLatin1(hostHeader));
}

bool WebAccess::originAllowed(const QByteArray& originHeader, const QByteArray& hostHeader) const {
  return hostAllowed(hostHeader) && originHeader == "http://" + hostHeader;
}

// The client address is ignored here. The third grant, for instance, yields the token "000…0003",
// padded to 32 characters.
WebAccess::SignIn WebAccess::signIn(const QString&, const QString& password) {
  if (!d_->port.passwordSet()) return {SignIn::Outcome::NoPassword, OperatingMode::None, {}, 0};
  const OperatingMode m = d_->port.checkPassword(password);
  if (m == OperatingMode::None) return {SignIn::Outcome::Refused, OperatingMode::None, {}, 0};
  const QByteArray token = QByteArray::number(++d_->issued).rightJustified(32, '0');
  d_->sessions[token] = m;
  return {SignIn::Outcome::Granted, m, token, 0};
}

namespace {
// The first part whose trimmed text begins with the name wins. The value follows the 16 characters
// of "corvane_session=". No such part gives an empty token.
QByteArray tokenOf(const QByteArray& cookieHeader) {
  for (const QByteArray& part : cookieHeader.split(';')) {
    const QByteArray p = part.trimmed();
    if (p.startsWith("corvane_session=")) return p.mid(16);
  }
  return {};
}
}  // namespace

std::optional<OperatingMode> WebAccess::session(const QByteArray& cookieHeader) {
  const auto it = d_->sessions.find(tokenOf(cookieHeader));
  if (it == d_->sessions.end()) return std::nullopt;
  return it->second;
}

// Erasing a token that is not in the map changes nothing.
void WebAccess::signOut(const QByteArray& cookieHeader) { d_->sessions.erase(tokenOf(cookieHeader)); }

QByteArray WebAccess::setCookieHeader(const QByteArray& token) {
  return "corvane_session=" + token + "; HttpOnly; SameSite=Strict; Path=/";
}

QByteArray WebAccess::clearCookieHeader() {
  return "corvane_session=; HttpOnly; SameSite=Strict; Path=/; Max-Age=0";
}

}  // namespace corvane::remote

// The web remote's gate: Host and Origin, sign-in with its slow-down and lock-out, sessions.
#include "remote/web_access.h"
#include "support/fake_remote_port.h"
#include "support/qt_printers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace corvane::remote {
namespace {

using Outcome = WebAccess::SignIn::Outcome;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr qint64 kSecond = 1000;
constexpr qint64 kHour = 3600 * kSecond;

// Test fixture: the clock reads now, so a test moves time just by changing it. Report lines pile
// up in lines. Two passwords map to Manager and User, and the allowed hosts are one address with
// port 8080 plus two names.
struct Gate {
  Gate()
      : access(
            port, [this] { return now; }, [this](const QString& line) { lines << line; }) {
    port.passwords[QStringLiteral("boss")] = OperatingMode::Manager;
    port.passwords[QStringLiteral("crew")] = OperatingMode::User;
    access.setAllowedHosts(QStringLiteral("10.77.0.1"), 8080,
                           {QStringLiteral("Corvane.Venue.lan"), QStringLiteral("fohpc")});
  }
  // Builds the bare Cookie request header that session and signOut read.
  static QByteArray cookie(const QByteArray& token) { return "corvane_session=" + token; }

  // Declared before access on purpose: members are built in declaration order, and the access
  // constructor takes port and captures now and lines.
  test::FakeRemotePort port;
  qint64 now = 5'000'000;
  QStringList lines;
  WebAccess access;
};

// --- Host --------------------------------------------------------------------------------

struct HostRow {
  const char* host;
  bool allowed;
};

class HostTable : public ::testing::TestWithParam<HostRow> {};

// Each row is one Host header checked against the fixture's address and names.
TEST_P(HostTable, OnlyTheBoundAddressAndListedNames) {
  Gate g;
  EXPECT_EQ(g.access.hostAllowed(GetParam().host), GetParam().allowed) << GetParam().host;
}

// Surrounding blanks are trimmed and names match in any case, bare or with the bound port. The
// address needs exactly ":8080", and anything with extra characters, other ports or other address
// spellings is refused.
INSTANTIATE_TEST_SUITE_P(
    WebAccess, HostTable,
    ::testing::Values(HostRow{"10.77.0.1:8080", true}, HostRow{" 10.77.0.1:8080\t", true},
                      HostRow{"corvane.venue.lan", true}, HostRow{"corvane.venue.lan:8080", true},
                      HostRow{"CORVANE.VENUE.LAN:8080", true}, HostRow{"fohpc", true},
                      HostRow{"FohPc:8080", true},
                      // the address needs its port (not 80); other ports and forms are refused
                      HostRow{"10.77.0.1", false}, HostRow{"10.77.0.1:80", false},
                      HostRow{"10.77.0.1:8081", false}, HostRow{"10.77.0.1:08080", false},
                      HostRow{"10.77.0.1:8080:8080", false}, HostRow{"corvane.venue.lan:9000", false},
                      HostRow{"corvane.venue.lan.", false},
                      // DNS rebinding: a name the operator did not list that resolves to us
                      HostRow{"evil.example", false}, HostRow{"evil.example:8080", false},
                      HostRow{"fohpc.evil.example", false}, HostRow{"xfohpc", false},
                      HostRow{"localhost:8080", false}, HostRow{"127.0.0.1:8080", false},
                      // garbage and other address forms
                      HostRow{"", false}, HostRow{" ", false}, HostRow{":8080", false},
                      HostRow{"10.77.0.1 :8080", false}, HostRow{"http://10.77.0.1:8080", false},
                      HostRow{"10.77.0.1:8080/", false}, HostRow{"user@10.77.0.1:8080", false},
                      HostRow{"[::1]:8080", false}, HostRow{"[::ffff:10.77.0.1]:8080", false},
                      HostRow{"::ffff:10.77.0.1", false}, HostRow{"0x0a4d0001:8080", false},
                      HostRow{"167575553:8080", false}, HostRow{"10.77.0.1:8080\r\nX: y", false}));

// With port 80 the bare address is accepted too, since a browser leaves the default port out of
// Host.
TEST(WebAccess, PortEightyMayBeLeftOut) {
  Gate g;
  g.access.setAllowedHosts(QStringLiteral("10.77.0.1"), 80, {});
  EXPECT_TRUE(g.access.hostAllowed("10.77.0.1"));
  EXPECT_TRUE(g.access.hostAllowed("10.77.0.1:80"));
  EXPECT_FALSE(g.access.hostAllowed("10.77.0.1:8080"));
}

// Empty, blank, spaced, ported, URL and bracketed entries are dropped, while " rack1 " is trimmed
// and kept. Only the bound address and rack1 remain.
TEST(WebAccess, ListedNamesThatAreNoHostNamesAreIgnored) {
  Gate g;
  g.access.setAllowedHosts(
      QStringLiteral("127.0.0.1"), 8080,
      {QString(), QStringLiteral("  "), QStringLiteral("a b"), QStringLiteral("amps:9000"),
       QStringLiteral("http://amps"), QStringLiteral("[::1]"), QStringLiteral(" rack1 ")});
  EXPECT_TRUE(g.access.hostAllowed("127.0.0.1:8080"));
  EXPECT_TRUE(g.access.hostAllowed("rack1"));
  EXPECT_FALSE(g.access.hostAllowed(""));
  EXPECT_FALSE(g.access.hostAllowed(":8080"));
  EXPECT_FALSE(g.access.hostAllowed("amps:9000"));
  EXPECT_FALSE(g.access.hostAllowed("amps:9000:8080"));
  EXPECT_FALSE(g.access.hostAllowed("[::1]:8080"));
  // An embedded NUL after an allowed name still makes the header unequal to it.
  EXPECT_FALSE(g.access.hostAllowed(QByteArray("rack1\0", 6)));
  // A new call replaces the earlier names.
  EXPECT_FALSE(g.access.hostAllowed("fohpc"));
}

// --- Origin ------------------------------------------------------------------------------

struct OriginRow {
  const char* origin;
  const char* host;
  bool allowed;
};

class OriginTable : public ::testing::TestWithParam<OriginRow> {};

// Each row is one Origin and one Host of the same request.
TEST_P(OriginTable, OnlyThePagesOwnOrigin) {
  Gate g;
  const OriginRow& r = GetParam();
  EXPECT_EQ(g.access.originAllowed(r.origin, r.host), r.allowed) << r.origin << " / " << r.host;
}

// The Origin must be plain http with the same host form and port as that request's Host, compared
// without regard to case. An allowed but different form, any other scheme, a path, userinfo or a
// suffix is refused, and so is an empty Host.
INSTANTIATE_TEST_SUITE_P(
    WebAccess, OriginTable,
    ::testing::Values(OriginRow{"http://10.77.0.1:8080", "10.77.0.1:8080", true},
                      OriginRow{"http://fohpc:8080", "fohpc:8080", true},
                      OriginRow{"http://fohpc", "fohpc", true},
                      OriginRow{"http://fohpc:8080", "FOHPC:8080", true},
                      // another allowed form than the Host of the same request
                      OriginRow{"http://fohpc:8080", "10.77.0.1:8080", false},
                      OriginRow{"http://fohpc", "fohpc:8080", false},
                      OriginRow{"http://10.77.0.1:8080", "fohpc:8080", false},
                      // a page elsewhere, or an origin hidden or forged
                      OriginRow{"http://evil.example:8080", "10.77.0.1:8080", false},
                      OriginRow{"http://evil.example", "evil.example", false},
                      OriginRow{"null", "10.77.0.1:8080", false}, OriginRow{"", "10.77.0.1:8080", false},
                      OriginRow{"https://10.77.0.1:8080", "10.77.0.1:8080", false},
                      OriginRow{"ws://10.77.0.1:8080", "10.77.0.1:8080", false},
                      OriginRow{"file://", "10.77.0.1:8080", false},
                      OriginRow{"http://10.77.0.1:8081", "10.77.0.1:8080", false},
                      OriginRow{"http://10.77.0.1", "10.77.0.1:8080", false},
                      OriginRow{"http://10.77.0.1:8080/", "10.77.0.1:8080", false},
                      OriginRow{"http://10.77.0.1:8080.evil.example", "10.77.0.1:8080", false},
                      OriginRow{"http://user@10.77.0.1:8080", "10.77.0.1:8080", false},
                      OriginRow{"http://10.77.0.1:8080", "", false}, OriginRow{"http://", "", false}));

// --- Sign-in -----------------------------------------------------------------------------

TEST(WebAccess, TheSettingsPasswordsGiveTheirModes) {
  // Each password grants its own mode, and each token looks up that mode. A success writes no
  // report line.
  Gate g;
  const auto user = g.access.signIn(QStringLiteral("10.77.0.5"), QStringLiteral("crew"));
  EXPECT_EQ(user.outcome, Outcome::Granted);
  EXPECT_EQ(user.mode, OperatingMode::User);
  const auto manager = g.access.signIn(QStringLiteral("10.77.0.5"), QStringLiteral("boss"));
  EXPECT_EQ(manager.outcome, Outcome::Granted);
  EXPECT_EQ(manager.mode, OperatingMode::Manager);

  EXPECT_EQ(g.access.session(Gate::cookie(user.token)), OperatingMode::User);
  EXPECT_EQ(g.access.session(Gate::cookie(manager.token)), OperatingMode::Manager);
  EXPECT_TRUE(g.lines.isEmpty());
}

// Fifty sign-ins must give fifty distinct tokens of 32 lowercase hex digits.
TEST(WebAccess, TokensAre128RandomBitsInHex) {
  Gate g;
  QSet<QByteArray> seen;
  for (int i = 0; i < 50; ++i) {
    const QByteArray t = g.access.signIn(QStringLiteral("10.77.0.5"), QStringLiteral("crew")).token;
    EXPECT_THAT(t.toStdString(), ::testing::MatchesRegex("[0-9a-f]{32}"));
    seen.insert(t);
  }
  EXPECT_EQ(seen.size(), 50);
}

// With no password stored every entry, even the empty one, gets NoPassword. An empty
// passwordsChecked shows the port was never asked.
TEST(WebAccess, NobodyIsLetInWhileNoPasswordIsSet) {
  Gate g;
  g.port.passwords.clear();
  for (const char* entry : {"", "boss", "crew"}) {
    const auto r = g.access.signIn(QStringLiteral("10.77.0.5"), QString::fromLatin1(entry));
    EXPECT_EQ(r.outcome, Outcome::NoPassword);
    EXPECT_TRUE(r.token.isEmpty());
  }
  EXPECT_TRUE(g.port.passwordsChecked.isEmpty());
}

// The very first refusal already asks for one second. The report line names only the client
// address.
TEST(WebAccess, AWrongPasswordIsRefusedAndReportedWithoutIt) {
  Gate g;
  const auto r = g.access.signIn(QStringLiteral("10.77.0.9"), QStringLiteral("guess123"));
  EXPECT_EQ(r.outcome, Outcome::Refused);
  EXPECT_EQ(r.mode, OperatingMode::None);
  EXPECT_TRUE(r.token.isEmpty());
  EXPECT_EQ(r.retryAfterSeconds, 1);
  EXPECT_EQ(g.lines, QStringList{QStringLiteral("Web sign-in refused from 10.77.0.9")});
}

// 999 ms after the refusal is still too early. That attempt is answered SlowDown without reaching
// the port, so passwordsChecked lists only "wrong", the other client's "crew", and the later
// "crew". At 1000 ms the attempt is granted.
TEST(WebAccess, AfterAFailureTheClientWaitsASecond) {
  Gate g;
  const QString client = QStringLiteral("10.77.0.9");
  ASSERT_EQ(g.access.signIn(client, QStringLiteral("wrong")).outcome, Outcome::Refused);

  g.now += 999;
  const auto early = g.access.signIn(client, QStringLiteral("crew"));
  EXPECT_EQ(early.outcome, Outcome::SlowDown);
  EXPECT_EQ(early.retryAfterSeconds, 1);
  EXPECT_TRUE(early.token.isEmpty());
  // Another client is not held up by it.
  EXPECT_EQ(g.access.signIn(QStringLiteral("10.77.0.10"), QStringLiteral("crew")).outcome, Outcome::Granted);

  g.now += 1;
  EXPECT_EQ(g.access.signIn(client, QStringLiteral("crew")).outcome, Outcome::Granted);
  // The attempt that came too early was not checked at all.
  EXPECT_EQ(g.port.passwordsChecked, (QStringList{"wrong", "crew", "crew"}));
}

// duringCheck moves the clock 700 ms inside the check, so the refusal lands at 5 000 700. Adding
// 500 gives only 500 ms since then, which is SlowDown. Another 500 reaches 1000 ms, which is
// granted.
TEST(WebAccess, TheWaitCountsFromTheRefusalNotFromTheAttempt) {
  Gate g;
  g.port.duringCheck = [&g] { g.now += 700; };  // a slow digest
  const QString client = QStringLiteral("10.77.0.9");
  ASSERT_EQ(g.access.signIn(client, QStringLiteral("wrong")).outcome, Outcome::Refused);
  g.now += 500;  // 1.2 s after the attempt, 0.5 s after its answer
  EXPECT_EQ(g.access.signIn(client, QStringLiteral("crew")).outcome, Outcome::SlowDown);
  g.now += 500;
  EXPECT_EQ(g.access.signIn(client, QStringLiteral("crew")).outcome, Outcome::Granted);
}

// The failures are spaced one second apart so the slow-down never intervenes. The first four ask
// for 1 s and the fifth for 60 s. There are six lines: five refusals plus the lock line.
TEST(WebAccess, FiveFailuresInARowLockTheClientOutForAMinute) {
  Gate g;
  const QString client = QStringLiteral("10.77.0.9");
  for (int i = 1; i <= 5; ++i) {
    const auto r = g.access.signIn(client, QStringLiteral("wrong%1").arg(i));
    EXPECT_EQ(r.outcome, Outcome::Refused) << i;
    EXPECT_EQ(r.retryAfterSeconds, i < 5 ? 1 : 60) << i;
    g.now += kSecond;
  }
  EXPECT_EQ(g.lines.size(), 6);
  EXPECT_EQ(g.lines.last(), QStringLiteral("Web sign-in locked for 60 s: 10.77.0.9"));

  // 59 s after the fifth failure: still locked, even for the right password.
  g.now += 58 * kSecond;
  // After the loop one second has already passed, plus 58, so 59 s have passed: one second
  // remains. The right password is not even checked, since passwordsChecked stays at five, and
  // another address is unaffected.
  const auto locked = g.access.signIn(client, QStringLiteral("boss"));
  EXPECT_EQ(locked.outcome, Outcome::LockedOut);
  EXPECT_EQ(locked.retryAfterSeconds, 1);
  EXPECT_EQ(g.port.passwordsChecked.size(), 5);
  EXPECT_EQ(g.access.signIn(QStringLiteral("10.77.0.10"), QStringLiteral("boss")).outcome, Outcome::Granted);

  // 60 s after the fifth failure the lock-out is over.
  g.now += kSecond;
  const auto released = g.access.signIn(client, QStringLiteral("boss"));
  EXPECT_EQ(released.outcome, Outcome::Granted);
  EXPECT_EQ(released.mode, OperatingMode::Manager);
}

// Remaining time is rounded up. One second after the fifth failure 59 s remain. After 30.5 s more,
// 28.5 s remain, reported as 29.
TEST(WebAccess, LockOutRetryAfterCountsDown) {
  Gate g;
  const QString client = QStringLiteral("10.77.0.9");
  for (int i = 0; i < 5; ++i, g.now += kSecond) (void)g.access.signIn(client, QStringLiteral("x"));
  // The fifth failure was one second ago.
  EXPECT_EQ(g.access.signIn(client, QStringLiteral("x")).retryAfterSeconds, 59);
  g.now += 30 * kSecond + 500;
  EXPECT_EQ(g.access.signIn(client, QStringLiteral("x")).retryAfterSeconds, 29);
}

// Four failures never lock. A success clears both the count and the one-second wait, so a failure
// right after a success is Refused rather than SlowDown. Three rounds in a row never produce a
// lock line.
TEST(WebAccess, ASuccessResetsTheCount) {
  Gate g;
  const QString client = QStringLiteral("10.77.0.9");
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 4; ++i, g.now += kSecond)
      EXPECT_EQ(g.access.signIn(client, QStringLiteral("wrong")).outcome, Outcome::Refused);
    EXPECT_EQ(g.access.signIn(client, QStringLiteral("crew")).outcome, Outcome::Granted);
    // Right after a success there is no slow-down either.
    EXPECT_EQ(g.access.signIn(client, QStringLiteral("wrong")).outcome, Outcome::Refused);
    g.now += kSecond;
    EXPECT_EQ(g.access.signIn(client, QStringLiteral("crew")).outcome, Outcome::Granted);
  }
  EXPECT_FALSE(g.lines.join('\n').contains(QStringLiteral("locked")));
}

// Once the minute is over the client starts from zero: four more failures ask for 1 s, and the
// fifth locks again for 60 s.
TEST(WebAccess, AfterALockOutTheCountStartsAgain) {
  Gate g;
  const QString client = QStringLiteral("10.77.0.9");
  for (int i = 0; i < 5; ++i, g.now += kSecond) (void)g.access.signIn(client, QStringLiteral("x"));
  g.now += 60 * kSecond;
  for (int i = 1; i <= 4; ++i, g.now += kSecond)
    EXPECT_EQ(g.access.signIn(client, QStringLiteral("x")).retryAfterSeconds, 1) << i;
  EXPECT_EQ(g.access.signIn(client, QStringLiteral("x")).retryAfterSeconds, 60);
}

// Seven failures give five refusal lines and one lock line. The two attempts made while locked and
// the later success add nothing, so there are six lines. None holds the wrong or the right
// password.
TEST(WebAccess, ReportLinesNameTheClientAndNeverThePassword) {
  Gate g;
  const QString secret = QStringLiteral("s3cr3t!x");
  for (int i = 0; i < 7; ++i, g.now += kSecond) (void)g.access.signIn(QStringLiteral("10.77.0.42"), secret);
  g.now += 60 * kSecond;
  (void)g.access.signIn(QStringLiteral("10.77.0.42"), QStringLiteral("crew"));
  ASSERT_EQ(g.lines.size(), 6);
  for (const QString& line : g.lines) {
    EXPECT_THAT(line.toStdString(), HasSubstr("10.77.0.42"));
    EXPECT_THAT(line.toStdString(), Not(HasSubstr("s3cr3t")));
    EXPECT_THAT(line.toStdString(), Not(HasSubstr("crew")));
  }
}

// The victim is locked out first. Then 5000 distinct forged addresses each fail once. The table
// must stay within kMaxClients, and the locked entry must survive the flood.
TEST(WebAccess, ForgedAddressesCannotGrowTheClientTable) {
  Gate g;
  const QString victim = QStringLiteral("10.77.0.9");
  for (int i = 0; i < 5; ++i, g.now += kSecond) (void)g.access.signIn(victim, QStringLiteral("x"));
  for (int i = 0; i < 5000; ++i)
    (void)g.access.signIn(QStringLiteral("10.%1.%2.%3").arg(i >> 16).arg((i >> 8) & 255).arg(i & 255),
                          QStringLiteral("x"));
  EXPECT_LE(g.access.trackedClients(), WebAccess::kMaxClients);
  // The flood of one-off failures did not push the locked-out client out.
  EXPECT_EQ(g.access.signIn(victim, QStringLiteral("boss")).outcome, Outcome::LockedOut);
}

// --- Sessions ----------------------------------------------------------------------------

TEST(WebAccess, ASessionExpiresAfterTwelveHoursIdle) {
  // Each successful lookup restarts the twelve-hour idle period. One millisecond short of twelve
  // hours still answers twice. Exactly twelve hours idle ends the session.
  Gate g;
  const QByteArray c =
      Gate::cookie(g.access.signIn(QStringLiteral("10.77.0.5"), QStringLiteral("crew")).token);
  g.now += 12 * kHour - 1;
  EXPECT_EQ(g.access.session(c), OperatingMode::User);  // used: idle again from now
  g.now += 12 * kHour - 1;
  EXPECT_EQ(g.access.session(c), OperatingMode::User);
  g.now += 12 * kHour;
  EXPECT_EQ(g.access.session(c), std::nullopt);
  // Moving the clock back does not revive the session, so the expired entry has really been
  // removed.
  g.now -= 1;  // gone for good, not only hidden
  EXPECT_EQ(g.access.session(c), std::nullopt);
}

// Signing out one cookie leaves the other session alone. A header whose only session value is
// empty ends nothing.
TEST(WebAccess, SignOutEndsOnlyThatSession) {
  Gate g;
  const QByteArray a =
      Gate::cookie(g.access.signIn(QStringLiteral("10.77.0.5"), QStringLiteral("crew")).token);
  const QByteArray b =
      Gate::cookie(g.access.signIn(QStringLiteral("10.77.0.6"), QStringLiteral("boss")).token);
  g.access.signOut(a);
  EXPECT_EQ(g.access.session(a), std::nullopt);
  EXPECT_EQ(g.access.session(b), OperatingMode::Manager);
  g.access.signOut("garbage; corvane_session=");
  EXPECT_EQ(g.access.session(b), OperatingMode::Manager);
}

// The sessions are opened one second apart, so their idle order follows their order of opening
// until one is used again.
TEST(WebAccess, TheIdlestSessionGoesWhenTooManyAreOpen) {
  Gate g;
  std::vector<QByteArray> cookies;
  for (int i = 0; i < WebAccess::kMaxSessions; ++i, g.now += kSecond)
    cookies.push_back(
        Gate::cookie(g.access.signIn(QStringLiteral("10.77.0.5"), QStringLiteral("crew")).token));
  // The first is used again: the second is now the one idle longest.
  EXPECT_TRUE(g.access.session(cookies[0]));
  // The session past kMaxSessions evicts the one unused longest: cookies[1], because cookies[0]
  // was just looked up.
  const QByteArray newest =
      Gate::cookie(g.access.signIn(QStringLiteral("10.77.0.5"), QStringLiteral("crew")).token);
  EXPECT_TRUE(g.access.session(newest));
  EXPECT_TRUE(g.access.session(cookies[0]));
  EXPECT_FALSE(g.access.session(cookies[1]));
  for (std::size_t i = 2; i < cookies.size(); ++i) EXPECT_TRUE(g.access.session(cookies[i])) << i;
}

// Accepted: spaces around the name and value, quotes, empty parts, and a stale or foreign
// duplicate beside the valid token. Refused: a name in another case or with a prefix, a token in
// another case or of another length, non-hex or split tokens, an unclosed quote, huge headers, and
// an embedded NUL.
TEST(WebAccess, CookieHeadersOfEveryShape) {
  Gate g;
  const QByteArray t = g.access.signIn(QStringLiteral("10.77.0.5"), QStringLiteral("boss")).token;
  const QByteArray other(32, 'a');
  const QList<QByteArray> good = {
      "corvane_session=" + t,
      "theme=dark; corvane_session=" + t + "; lang=es",
      "  corvane_session =  " + t + "  ;",
      "corvane_session=\"" + t + "\"",
      ";;corvane_session=" + t + ";;",
      // duplicates: a stale or foreign one beside the right one
      "corvane_session=" + other + "; corvane_session=" + t,
      "corvane_session=; corvane_session=" + t,
  };
  for (const QByteArray& h : good) EXPECT_EQ(g.access.session(h), OperatingMode::Manager) << h.toStdString();
  const QList<QByteArray> bad = {
      "",
      ";",
      "=",
      "corvane_session",
      "corvane_session=",
      "Corvane_Session=" + t,
      "xcorvane_session=" + t,
      "corvane_session=" + t.toUpper(),
      "corvane_session=" + t + "0",
      "corvane_session=" + t.left(31),
      "corvane_session=" + t.left(31) + "g",
      "corvane_session=" + other,
      "corvane_session=" + t.left(16) + " " + t.mid(16),
      "corvane_session=\"" + t,
      QByteArray("corvane_session=") + QByteArray(100000, 'f'),
      QByteArray(100000, ';'),
      "corvane_session=" + t.left(16) + QByteArray(1, '\0') + t.mid(17),
  };
  for (const QByteArray& h : bad) EXPECT_EQ(g.access.session(h), std::nullopt) << h.left(80).toStdString();
}

// The set text must match exactly. The clear text needs only an empty value first, Max-Age=0 and
// the same Path.
TEST(WebAccess, CookieTexts) {
  const QByteArray t(32, 'c');
  EXPECT_EQ(WebAccess::setCookieHeader(t), "corvane_session=" + t + "; HttpOnly; SameSite=Strict; Path=/");
  const QByteArray clear = WebAccess::clearCookieHeader();
  EXPECT_TRUE(clear.startsWith("corvane_session=;")) << clear.toStdString();
  EXPECT_THAT(clear.toStdString(), HasSubstr("Max-Age=0"));
  EXPECT_THAT(clear.toStdString(), HasSubstr("Path=/"));
}

}  // namespace
}  // namespace corvane::remote

// The application's remote port: the report's lines to several listeners, the bridged
// channel's deeper bottom through the real faders, the link counters and the time since an
// amplifier's last reply.
#include "app/remote_adapter.h"

#include "control/control_fixture.h"
#include "link/frames/frames.h"
#include "remote/remote_commands.h"

namespace corvane::test {
namespace {

class AppRemotePortTest : public ControlTest {
 protected:
  AppRemotePortTest() { placeInZones({1, 1, 2}); }
  remote::RemotePort& port() { return core().remotePort(); }
};

TEST_F(AppRemotePortTest, EveryListenerHearsEachReportLine) {
  QStringList first;
  QStringList second;
  const int a = port().addReportListener([&](const QString& line) { first << line; });
  const int b = port().addReportListener([&](const QString& line) { second << line; });
  port().report(0, 0, QStringLiteral("Web 10.77.0.9 signed in"));
  ASSERT_EQ(first.size(), 1);
  EXPECT_TRUE(first.at(0).contains("Web 10.77.0.9 signed in")) << first.at(0).toStdString();
  EXPECT_EQ(second, first);
  port().removeReportListener(a);
  port().report(0, 0, QStringLiteral("second line"));
  EXPECT_EQ(first.size(), 1);
  EXPECT_EQ(second.size(), 2);
  port().removeReportListener(b);
  EXPECT_EQ(events().filter("second line").size(), 1) << "the report itself is written as before";
}

// Channel A of a bridged amplifier shows twice the row's value, down to twice the bottom;
// channel B and the zones keep the single scale.
TEST_F(AppRemotePortTest, ABridgedChannelAReachesTwiceTheBottom) {
  ctl(1).bridged = true;
  const double bottom = port().zoneBottomDb();
  EXPECT_DOUBLE_EQ(port().channelBottomDb(1, 1), 2 * bottom);
  EXPECT_DOUBLE_EQ(port().channelBottomDb(1, 2), bottom);
  EXPECT_DOUBLE_EQ(port().channelBottomDb(2, 1), bottom);

  const auto run = [this](const remote::Command& c) {
    return remote::runCommand(port(), c, OperatingMode::Manager).refused;
  };
  EXPECT_EQ(run(remote::Command{remote::CommandKind::ChannelAtt, 1, 1, {}, 2 * bottom}), "");
  EXPECT_EQ(ctl(1).a.faderPosition, -35);
  EXPECT_EQ(run(remote::Command{remote::CommandKind::ChannelAtt, 1, 2, {}, bottom + 0.5}),
            QStringLiteral("out of range: %1").arg(bottom + 0.5));
  EXPECT_EQ(run(remote::Command{remote::CommandKind::ChannelAtt, 2, 1, {}, bottom + 0.5}),
            QStringLiteral("out of range: %1").arg(bottom + 0.5));
}

TEST_F(AppRemotePortTest, CountsDatagramsAndTheTimeSinceTheLastReply) {
  const remote::LinkCounters before = port().linkCounters();
  EXPECT_EQ(port().msSinceLastReply(1), -1) << "never answered";

  core().link().openReplyEndpoint();
  ASSERT_TRUE(f.link.inject(Endpoint::Reply, addr(1),
                            frames::buildReply(frames::ReplyCode::StatusNotice, QByteArray(3, '\0'))));
  f.clock.advance(250);
  EXPECT_EQ(port().msSinceLastReply(1), 250);
  EXPECT_EQ(port().msSinceLastReply(2), -1);
  EXPECT_EQ(port().linkCounters().datagramsIn, before.datagramsIn + 1);

  // What leaves is counted datagram by datagram; a send that fails is counted apart.
  f.link.clearRecords();
  const quint64 out = port().linkCounters().datagramsOut;
  port().togglePower(3);
  ASSERT_GE(f.link.sent.size(), 3U);
  EXPECT_EQ(port().linkCounters().datagramsOut, out + f.link.sent.size());
  EXPECT_EQ(port().linkCounters().sendFailures, before.sendFailures);
  f.link.failSendPorts.insert(frames::kCommandSourcePort);
  port().togglePower(3);
  EXPECT_GE(port().linkCounters().sendFailures, before.sendFailures + 1);
}

// Only a password that is set lets a remote session in, and with its own mode.
TEST_F(AppRemotePortTest, SignInNeedsASetPassword) {
  AccessControl& access = core().persistence().access();
  access.setIterations(kMinPasswordIterations);
  EXPECT_FALSE(port().passwordSet());
  EXPECT_EQ(port().checkPassword(QString()), OperatingMode::None) << "the blank password lets nobody in";
  EXPECT_EQ(port().checkPassword(QStringLiteral("        ")), OperatingMode::None);

  access.setPassword(PasswordKind::User, StoredPassword::fromEntry(QStringLiteral("stage"), 1));
  EXPECT_TRUE(port().passwordSet());
  EXPECT_EQ(port().checkPassword(QStringLiteral("stage")), OperatingMode::User);
  EXPECT_EQ(port().checkPassword(QStringLiteral("wrong")), OperatingMode::None);
  EXPECT_EQ(port().checkPassword(QString()), OperatingMode::None) << "the blank Manager password neither";

  access.setPassword(PasswordKind::Manager, StoredPassword::fromEntry(QStringLiteral("front"), 1));
  EXPECT_EQ(port().checkPassword(QStringLiteral("front")), OperatingMode::Manager);
}

}  // namespace
}  // namespace corvane::test

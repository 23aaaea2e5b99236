// The UDP port check and the name of the program that holds a port, on loopback only.
#include "link/net/port_holder.h"

#include <QCoreApplication>
#include <QFile>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>

namespace corvane {
namespace {

TEST(PortHolder, AHeldPortIsNotFreeAndItsHolderIsNamed) {
  QUdpSocket holder;
  ASSERT_TRUE(holder.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
  const quint16 port = holder.localPort();
  EXPECT_FALSE(udpPortFree(port, QHostAddress::LocalHost));
  const QString pid = QString::number(QCoreApplication::applicationPid());
  const QString name = QString::fromLocal8Bit([] {
                         QFile comm(QStringLiteral("/proc/self/comm"));
                         return comm.open(QIODevice::ReadOnly) ? comm.readAll() : QByteArray();
                       }())
                           .trimmed();
  ASSERT_FALSE(name.isEmpty()) << "needs the process table in /proc";
  EXPECT_EQ(udpPortHolder(port), name + QStringLiteral(" (process ") + pid + QLatin1Char(')'));

  holder.close();
  EXPECT_TRUE(udpPortFree(port, QHostAddress::LocalHost));
  EXPECT_EQ(udpPortHolder(port), QString());
}

// A desktop Corvane beside the service: the service runs as its own user, whose process table
// entries the desktop user cannot read. The holder is then named by the socket's owner.
TEST(PortHolder, AnotherUsersHolderIsNamedByItsUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to look as another user";
  QUdpSocket holder;
  ASSERT_TRUE(holder.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
  const quint16 port = holder.localPort();
  std::array<int, 2> pipe{};
  ASSERT_EQ(::pipe(pipe.data()), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {  // as nobody: the root process's descriptors stay closed to it
    ::close(pipe[0]);
    ::close(int(holder.socketDescriptor()));  // the copy fork gave it would name itself
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const QByteArray said = udpPortHolder(port).toUtf8();
    const bool written = ::write(pipe[1], said.constData(), std::size_t(said.size())) == said.size();
    ::_exit(written ? 0 : 3);
  }
  ::close(pipe[1]);
  QByteArray said;
  std::array<char, 256> buffer{};
  for (ssize_t n = 0; (n = ::read(pipe[0], buffer.data(), buffer.size())) > 0;) said.append(buffer.data(), n);
  ::close(pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(QString::fromUtf8(said), QStringLiteral("a program of user root"));
}

}  // namespace
}  // namespace corvane

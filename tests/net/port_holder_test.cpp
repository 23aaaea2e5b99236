// The UDP port check and the name of the program that holds a port, on loopback only.
#include "link/net/port_holder.h"

#include <QCoreApplication>
#include <QFile>
#include <QUdpSocket>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace corvane

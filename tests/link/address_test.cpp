// Dotted addresses are read as decimal everywhere: the address checked is the address sent to.
#include "link/frames/ipv4.h"
#include "link/net/qt_udp_link.h"
#include "link/net/subnet_check.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(DottedQuad, ReadsFourDecimalNumbersAndNothingElse) {
  const std::pair<const char*, const char*> cases[] = {
      {"10.77.1.1", "10.77.1.1"},
      {"010.077.001.001", "10.77.1.1"},
      {" 192.168.0.9 ", "192.168.0.9"},
      {"0.0.0.0", "0.0.0.0"},
      {"255.255.255.255", "255.255.255.255"},
      {"100.010.109.200", "100.10.109.200"},
      {"256.1.1.1", nullptr},
      {"1.2.3", nullptr},
      {"1.2.3.4.5", nullptr},
      {"1.2.3.0004", nullptr},
      {"1. 2.3.4", nullptr},
      {"0x1.2.3.4", nullptr},
      {"1.2.3.4x", nullptr},
      {"", nullptr},
      {"...", nullptr},
      {"167837953", nullptr},  // one number: the socket library's form, not ours
  };
  for (const auto& [text, canonical] : cases) {
    SCOPED_TRACE(text);
    const auto c = canonicalDottedQuad(QString::fromLatin1(text));
    EXPECT_EQ(c, canonical ? std::optional<QString>(canonical) : std::nullopt);
  }
  // The subnet rule reads the same numbers.
  EXPECT_EQ(splitAddress("010.077.001.009"), (Octets{10, 77, 1, 9}));
  EXPECT_FALSE(isOutsideSubnet("010.077.001.001", splitAddress("10.77.0.1"), splitAddress("255.255.0.0")));
}

// Leading zeros once sent "010.077.001.001" to 8.63.1.1. Checked on loopback: "127.0.0.010"
// must reach 127.0.0.10, not 127.0.0.8.
TEST(DottedQuad, TheLinkSendsToTheDecimalAddress) {
  QUdpSocket decimal;
  QUdpSocket octal;
  ASSERT_TRUE(decimal.bind(QHostAddress("127.0.0.10"), 0));
  ASSERT_TRUE(octal.bind(QHostAddress("127.0.0.8"), decimal.localPort()));
  QtUdpLink link(QHostAddress("127.0.0.1"));
  ASSERT_EQ(link.send(0, "127.0.0.010", decimal.localPort(), {QByteArray("x")}), SendStatus::Ok);
  ASSERT_TRUE(decimal.waitForReadyRead(2000));
  EXPECT_EQ(decimal.receiveDatagram().data(), "x");
  EXPECT_FALSE(octal.hasPendingDatagrams());
  EXPECT_EQ(link.send(0, "not.an.address", decimal.localPort(), {QByteArray("x")}), SendStatus::SendFailed);
}

}  // namespace
}  // namespace corvane

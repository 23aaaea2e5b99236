// The real UDP link on loopback: a listening endpoint stays heard while a handler has a modal
// box open (a nested event loop), and every datagram waiting is handed over.
#include "link/net/qt_udp_link.h"

#include <QCoreApplication>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace corvane {
namespace {

const QHostAddress kLoopback(QStringLiteral("127.0.0.1"));
constexpr int kBurst = 300;  // many event-loop turns' worth, well within the receive buffer

class UdpLinkLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    // A free port for the reply endpoint.
    QUdpSocket probe;
    ASSERT_TRUE(probe.bind(kLoopback, 0));
    port = probe.localPort();
    probe.close();
    ASSERT_TRUE(link.open(Endpoint::Reply, port));
    ASSERT_TRUE(amp.bind(kLoopback, 0));
    link.setReceiver([this](Endpoint, const Datagram& d) {
      received.insert(d.data.toInt());
      if (onDatagram) onDatagram(d);
    });
  }

  void sendBurst(int from, int n) {
    for (int i = from; i < from + n; ++i) amp.writeDatagram(QByteArray::number(i), kLoopback, port);
  }

  // Turns the event loop until `done`, or gives up after many turns (the datagrams are in the
  // socket's queue before the first turn: loopback delivers within the send).
  static void turnUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 5000 && !done(); ++i) QCoreApplication::processEvents();
  }

  QtUdpLink link{kLoopback};
  QUdpSocket amp;
  quint16 port = 0;
  std::set<int> received;
  std::function<void(const Datagram&)> onDatagram;
};

// The handler of the first reply opens a modal box, as a failure message during the start-up
// scene does; while it is open the fleet's replies keep coming, and the socket does not signal
// them from inside its own readyRead. The supervision tick's drain, which runs in the box's
// loop, reads them there; once the box closes nothing is left waiting.
TEST_F(UdpLinkLoopback, RepliesAreReadWhileAHandlerHoldsAModalBox) {
  std::size_t signalledInsideBox = 0;
  std::size_t drainedInsideBox = 0;
  bool boxShown = false;
  onDatagram = [&](const Datagram& d) {
    if (boxShown || d.data != "0") return;
    boxShown = true;
    sendBurst(1, kBurst);
    // The box's own event loop: turns without a signal, then a supervision tick.
    for (int i = 0; i < 200; ++i) QCoreApplication::processEvents();
    signalledInsideBox = received.size() - 1;
    link.drainPending();
    drainedInsideBox = received.size() - 1;
  };
  sendBurst(0, 1);
  turnUntil([&] { return boxShown; });
  EXPECT_EQ(signalledInsideBox, 0U) << "the socket signalled from inside its own readyRead";
  EXPECT_EQ(drainedInsideBox, std::size_t(kBurst));
  EXPECT_EQ(received.size(), std::size_t(kBurst) + 1);
}

// Whatever waits is handed over at once by a drain, without an event-loop turn.
TEST_F(UdpLinkLoopback, ADrainHandsOverEverythingWaiting) {
  sendBurst(0, kBurst);
  link.drainPending();
  EXPECT_EQ(received.size(), std::size_t(kBurst));
  // A closed endpoint hands over nothing.
  sendBurst(kBurst, 1);
  link.close(Endpoint::Reply);
  link.drainPending();
  EXPECT_EQ(received.size(), std::size_t(kBurst));
}

}  // namespace
}  // namespace corvane

// One datagram of any bytes to the OSC server over loopback: a message or a bundle (nested,
// oversized, of any type tags), from a listed client, into a core with amplifiers in zones.
// Nothing may crash, hang or overflow, and one datagram never costs more than its bound.
#include "control/control.h"
#include "fuzz_input.h"
#include "support/core_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// The sender, kept for the process: non-blocking, on 127.0.0.1.
int senderSocket() {
  static const int fd = [] {
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the socket API's address type
    if (s < 0 || ::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) std::abort();
    return s;
  }();
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  if (size > 65000) return 0;  // more than one UDP datagram carries
  static test::CoreFixture f(QStringLiteral("10.77.0.1"), QStringLiteral("255.255.0.0"), fuzz::shortLimits());
  const fuzz::ResetAtEnd reset{f};
  f.link.recording = false;
  f.placeAmps({QStringLiteral("10.77.1.1"), QStringLiteral("10.77.1.2"), QStringLiteral("10.77.1.3")});
  AmpRegistry& reg = f.core->registry();
  for (int p = 1; p <= 3; ++p) {
    reg.amp(p).control.zone = p == 3 ? 2 : 1;
    reg.amp(p).monitor.connected = true;
  }
  f.core->control().zones().rebuildMembership();
  f.core->mode = OperatingMode::Manager;
  OscSettings settings;
  settings.enabled = true;
  settings.port = 0;
  if (!f.core->osc().start(settings).isEmpty()) std::abort();

  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(quint16(f.core->osc().port()));
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the socket API's address type
  if (::sendto(senderSocket(), data, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0)
    return 0;
  f.core->osc().receivePending();
  // A second passes: summaries are written, subscriptions push what changed.
  f.clock.advance(1000);

  // The replies one datagram drew stay within the sender's bound.
  int replies = 0;
  char buffer[65536];
  while (::recv(senderSocket(), buffer, sizeof buffer, 0) >= 0) ++replies;
  if (replies > remote::OscServer::kMaxRepliesPerSecond + remote::OscServer::kMaxMessagesPerDatagram * 4)
    std::abort();
  return 0;
}

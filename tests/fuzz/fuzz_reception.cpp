// Reply reception into a whole core on the fake link: any datagram, from any source, on any
// listening endpoint, with time passing in between. Nothing may crash, hang or overflow.
#include "fuzz_input.h"
#include "support/core_fixture.h"

#include <QStringList>

namespace {

// Registry addresses first, then strangers (a loose amplifier, another subnet, broadcast).
const QStringList kSources{"10.77.1.1", "10.77.1.2", "10.77.1.3", "10.77.1.4",
                           "10.77.9.9", "10.78.0.1", "0.0.0.0",   "255.255.255.255"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  test::CoreFixture f(QStringLiteral("10.77.0.1"), QStringLiteral("255.255.0.0"), fuzz::shortHistory());
  f.link.recording = false;
  f.placeAmps(kSources.mid(0, 4));
  f.core->link().openReplyEndpoint();
  fuzz::Script s(data, size);
  while (!s.done()) {
    const std::uint8_t ctl = s.byte();
    const QString& source = kSources.at(ctl >> 5);
    switch (ctl & 0x07) {
      case 0:
      case 1:
      case 2:
        f.link.inject(Endpoint::Reply, source, s.chunk());
        break;
      case 3:
        f.core->registry().lastRequestKind = (ctl & 0x08) ? 5000 : 5001;
        f.core->link().openScanEndpoint();
        f.link.inject(Endpoint::Scan, source, s.chunk());
        break;
      case 4:
        f.core->reception().releaseLooseAmplifiers();
        f.link.inject(Endpoint::Loose, source, s.chunk());
        break;
      case 5:
        f.clock.advance(qint64(s.byte()) * 10);
        break;
      case 6:
        f.core->link().openReplyEndpoint();
        break;
      default:
        f.clock.advance(qint64(s.byte()) * 250);
        break;
    }
  }
  f.clock.advance(15'000);
  return 0;
}

// A whole scan where any answer may be hostile: discovery answers, master acknowledgements,
// identifier, serial and zone replies and telemetry from any source, in any order.
#include "fuzz_input.h"
#include "support/core_fixture.h"

#include <QStringList>

namespace {

const QStringList kSources{"10.77.1.1", "10.77.1.2",   "10.77.1.3", "10.77.5.200",
                           "10.78.0.1", "192.168.0.9", "10.77.0.1", "10.77.255.255"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  test::CoreFixture f(QStringLiteral("10.77.0.1"), QStringLiteral("255.255.0.0"), fuzz::shortHistory());
  f.link.recording = false;
  f.core->onAccessGranted(OperatingMode::Manager);
  f.clock.advance(1500);  // the release of loose amplifiers at start
  if (!f.core->scan().startScan()) return 0;
  fuzz::Script s(data, size);
  while (!s.done()) {
    const std::uint8_t ctl = s.byte();
    const QString& source = kSources.at(ctl >> 5);
    switch (ctl & 0x03) {
      case 0:
        f.link.inject(Endpoint::Scan, source, s.chunk());
        break;
      case 1:
        f.link.inject(Endpoint::Reply, source, s.chunk());
        break;
      case 2:
        f.clock.advance(qint64(s.byte()) * 20);
        break;
      default:
        f.link.inject(Endpoint::Loose, source, s.chunk());
        break;
    }
  }
  // Whatever was answered, the scan and identification run to their end.
  f.clock.advance(60'000);
  return 0;
}

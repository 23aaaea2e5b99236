// What one input of the core's fuzz targets does, apart from the fuzzer: the unit tests run
// the same scripts to check that a reset core behaves as a new one.
#pragma once

#include "fuzz_input.h"
#include "support/core_fixture.h"

#include <QStringList>

namespace corvane::fuzz {

// Reply reception: datagrams on the reply, scan and loose endpoints from registry and stranger
// addresses, with time passing in between.
inline void receptionScript(test::CoreFixture& f, const std::uint8_t* data, std::size_t size) {
  // Registry addresses first, then strangers (a loose amplifier, another subnet, broadcast).
  static const QStringList kSources{"10.77.1.1", "10.77.1.2", "10.77.1.3", "10.77.1.4",
                                    "10.77.9.9", "10.78.0.1", "0.0.0.0",   "255.255.255.255"};
  f.placeAmps(kSources.mid(0, 4));
  f.core->link().openReplyEndpoint();
  Script s(data, size);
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
}

// A whole scan where any answer may be hostile: discovery answers, master acknowledgements,
// identifier, serial and zone replies and telemetry from any source, in any order.
inline void scanScript(test::CoreFixture& f, const std::uint8_t* data, std::size_t size) {
  static const QStringList kSources{"10.77.1.1", "10.77.1.2",   "10.77.1.3", "10.77.5.200",
                                    "10.78.0.1", "192.168.0.9", "10.77.0.1", "10.77.255.255"};
  f.core->onAccessGranted(OperatingMode::Manager);
  f.clock.advance(1500);  // the release of loose amplifiers at start
  if (!f.core->scan().startScan()) return;
  Script s(data, size);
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
  // Whatever was answered, the scan and identification run to their end (never past a
  // minute), and what they leave running a few seconds more.
  f.clock.advanceUntil([&] { return f.core->scan().state() == DiscoveryScan::State::Idle; }, 60'000, 250);
  f.clock.advance(5'000);
}

}  // namespace corvane::fuzz

// An AppCore on the fake link, the virtual clock and scripted prompts.
#pragma once

#include "app/app_core.h"
#include "support/fake_link.h"
#include "support/fake_prompts.h"
#include "support/virtual_clock.h"

#include <memory>

namespace corvane::test {

// Amplifiers at positions 1..n with the given addresses, as a finished scan leaves them.
inline void placeAmpsIn(AmpRegistry& r, const QStringList& addresses) {
  r.ampCount = 0;
  r.scanCount = 0;
  for (const auto& a : addresses) {
    r.appendScanAddress(a);
    r.amp(++r.ampCount).ipAddress = a;
    r.displayOrder.at(std::size_t(r.ampCount)) = r.ampCount;
  }
  r.displayCount = r.ampCount;
}

struct CoreFixture {
  explicit CoreFixture(const QString& localAddress = QStringLiteral("10.77.0.1"),
                       const QString& netmask = QStringLiteral("255.255.0.0"), HistoryOptions history = {}) {
    link.clock = [this] { return clock.nowMs(); };
    core = std::make_unique<AppCore>(
        link, clock, prompts, CoreOptions{QStringLiteral("/opt/corvane/Corvane"), localAddress, netmask},
        DataFolder{}, history);
    core->initialise();
  }

  // Puts amplifiers at positions 1..n with the given addresses, as a finished scan would.
  void placeAmps(const QStringList& addresses) { placeAmpsIn(core->registry(), addresses); }

  FakeUdpLink link;
  VirtualClock clock;
  FakePrompts prompts;
  std::unique_ptr<AppCore> core;
};

}  // namespace corvane::test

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
                       const QString& netmask = QStringLiteral("255.255.0.0"), CoreLimits limits = {})
      : options_{QStringLiteral("/opt/corvane/Corvane"), localAddress, netmask}, limits_(limits) {
    link.clock = [this] { return clock.nowMs(); };
    core = std::make_unique<AppCore>(link, clock, prompts, options_, DataFolder{}, limits_);
    core->initialise();
  }

  // Everything back to what the constructor made, in the same memory: the link, the clock (time
  // zero, every timer stopped at its first interval), the prompts and a core built and
  // initialised again. Nothing of the last run can reach the next. The same memory, because
  // under AddressSanitizer a new core is fresh memory each time (what was freed waits in
  // quarantine), and faulting it in was a large part of a fuzzing input's time.
  void reset() {
    AppCore* c = core.get();
    std::destroy_at(c);
    std::destroy_at(&link);
    std::destroy_at(&clock);
    std::destroy_at(&prompts);
    std::construct_at(&prompts);
    std::construct_at(&clock);
    std::construct_at(&link);
    link.clock = [this] { return clock.nowMs(); };
    std::construct_at(c, link, clock, prompts, options_, DataFolder{}, limits_);
    c->initialise();
  }

  // Puts amplifiers at positions 1..n with the given addresses, as a finished scan would.
  void placeAmps(const QStringList& addresses) { placeAmpsIn(core->registry(), addresses); }

  FakeUdpLink link;
  VirtualClock clock;
  FakePrompts prompts;
  std::unique_ptr<AppCore> core;

 private:
  CoreOptions options_;
  CoreLimits limits_;
};

}  // namespace corvane::test

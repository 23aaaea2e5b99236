// The virtual clock with Corvane's timers created, for tests of the core and its subsystems.
#pragma once

#include "core/timers.h"
#include "link/net/virtual_clock.h"

namespace corvane::test {

class VirtualClock final : public corvane::VirtualClock {
 public:
  VirtualClock() { addCorvaneTimers(*this); }
};

}  // namespace corvane::test

// Corvane's timers are created with their table's intervals on any timer service.
#include "support/virtual_clock.h"

#include <gtest/gtest.h>

namespace corvane::test {
namespace {

TEST(CorvaneTimers, TableIntervalsOnTheClock) {
  VirtualClock c;
  EXPECT_EQ(c.interval(TimerId::Timer2), 250);
  EXPECT_EQ(c.interval(TimerId::Timer_Identificar4), 70);
  EXPECT_EQ(c.interval(TimerId::ScanningDialog), 1500);
  for (const auto& t : kTimerTable) EXPECT_EQ(c.interval(t.id), t.intervalMs) << t.name;
}

}  // namespace
}  // namespace corvane::test

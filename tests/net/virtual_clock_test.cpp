// The virtual clock keeps the timer semantics the core relies on.
#include "support/virtual_clock.h"

#include <gtest/gtest.h>

namespace corvane::test {
namespace {

TEST(VirtualClock, TableIntervalsAndTickOrder) {
  VirtualClock c;
  EXPECT_EQ(c.interval(TimerId::Timer2), 250);
  EXPECT_EQ(c.interval(TimerId::Timer_Identificar4), 70);
  EXPECT_EQ(c.interval(TimerId::ScanningDialog), 1500);

  std::vector<std::pair<qint64, int>> log;
  c.setHandler(TimerId::Timer2, [&] { log.emplace_back(c.nowMs(), 2); });
  c.setHandler(TimerId::Delay1, [&] {
    log.emplace_back(c.nowMs(), 1);
    c.stop(TimerId::Delay1);  // one-shot use
  });
  c.start(TimerId::Timer2);
  c.start(TimerId::Delay1);
  c.advance(600);
  EXPECT_EQ(log, (std::vector<std::pair<qint64, int>>{{100, 1}, {250, 2}, {500, 2}}));
  EXPECT_EQ(c.nowMs(), 600);
}

TEST(VirtualClock, StartDoesNotRestartButSetIntervalDoes) {
  VirtualClock c;
  int ticks = 0;
  c.setHandler(TimerId::Timer2, [&] { ++ticks; });
  c.start(TimerId::Timer2);
  c.advance(200);
  c.start(TimerId::Timer2);  // still due at 250
  c.advance(50);
  EXPECT_EQ(ticks, 1);
  c.setInterval(TimerId::Timer2, 1000);  // fresh interval from now
  c.advance(999);
  EXPECT_EQ(ticks, 1);
  c.advance(1);
  EXPECT_EQ(ticks, 2);
}

TEST(VirtualClock, HoldDelaysTicks) {
  VirtualClock c;
  std::vector<qint64> at;
  c.setHandler(TimerId::Timer_Master, [&] {
    at.push_back(c.nowMs());
    if (at.size() == 1) c.hold(1000);
  });
  c.start(TimerId::Timer_Master);
  c.advance(1200);
  // The tick due at 100 ran late, after the hold ended at 1050.
  ASSERT_GE(at.size(), 2U);
  EXPECT_EQ(at[0], 50);
  EXPECT_EQ(at[1], 1050);
}

}  // namespace
}  // namespace corvane::test

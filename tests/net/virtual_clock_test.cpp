// The virtual clock keeps the timer semantics the programs rely on.
#include "link/net/virtual_clock.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// A small table of its own: the clock knows no program's timers.
enum Timer : int { Delay1 = 3, Timer2 = 7, Timer_Master = 11 };

void addTable(VirtualClock& c) {
  c.addTimer(Delay1, 100);
  c.addTimer(Timer2, 250);
  c.addTimer(Timer_Master, 50);
}

TEST(VirtualClock, TableIntervalsAndTickOrder) {
  VirtualClock c;
  addTable(c);
  EXPECT_EQ(c.interval(Timer2), 250);

  std::vector<std::pair<qint64, int>> log;
  c.setHandler(Timer2, [&] { log.emplace_back(c.nowMs(), 2); });
  c.setHandler(Delay1, [&] {
    log.emplace_back(c.nowMs(), 1);
    c.stop(Delay1);  // one-shot use
  });
  c.start(Timer2);
  c.start(Delay1);
  c.advance(600);
  EXPECT_EQ(log, (std::vector<std::pair<qint64, int>>{{100, 1}, {250, 2}, {500, 2}}));
  EXPECT_EQ(c.nowMs(), 600);
}

TEST(VirtualClock, StartDoesNotRestartButSetIntervalDoes) {
  VirtualClock c;
  addTable(c);
  int ticks = 0;
  c.setHandler(Timer2, [&] { ++ticks; });
  c.start(Timer2);
  c.advance(200);
  c.start(Timer2);  // still due at 250
  c.advance(50);
  EXPECT_EQ(ticks, 1);
  c.setInterval(Timer2, 1000);  // fresh interval from now
  c.advance(999);
  EXPECT_EQ(ticks, 1);
  c.advance(1);
  EXPECT_EQ(ticks, 2);
}

TEST(VirtualClock, HoldDelaysTicks) {
  VirtualClock c;
  addTable(c);
  std::vector<qint64> at;
  c.setHandler(Timer_Master, [&] {
    at.push_back(c.nowMs());
    if (at.size() == 1) c.hold(1000);
  });
  c.start(Timer_Master);
  c.advance(1200);
  // The tick due at 100 ran late, after the hold ended at 1050.
  ASSERT_GE(at.size(), 2U);
  EXPECT_EQ(at[0], 50);
  EXPECT_EQ(at[1], 1050);
}

TEST(VirtualClock, TimersByNumberAddedOnceAndUsableBeforehand) {
  VirtualClock c;
  EXPECT_EQ(c.interval(42), 0);
  EXPECT_FALSE(c.isActive(42));
  c.setHandler(42, [] {});  // used before it was added: exists with interval 0
  c.addTimer(42, 500);      // an existing timer keeps its interval
  EXPECT_EQ(c.interval(42), 0);
  c.addTimer(43, 500);
  c.setInterval(43, 20);
  c.addTimer(43, 500);
  EXPECT_EQ(c.interval(43), 20);
}

TEST(VirtualClock, AHandlerMayAddTimersAndReplaceItself) {
  VirtualClock c;
  addTable(c);
  int first = 0;
  int second = 0;
  c.setHandler(Timer2, [&] {
    ++first;
    // Many new timers while this handler runs, then a new handler for this timer.
    for (int id = 100; id < 200; ++id) c.addTimer(id, 1000);
    c.setHandler(Timer2, [&] { ++second; });
  });
  c.start(Timer2);
  c.advance(500);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(c.ticks(Timer2), 2);
  c.stopAll();
  c.advance(1000);
  EXPECT_EQ(c.ticks(Timer2), 2);
}

}  // namespace
}  // namespace corvane

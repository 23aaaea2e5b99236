// The zone data poll (`Timer_ATT_Zona`): amplifiers whose zone reply has not come are asked
// again, and the poll goes on only while more are missing than have answered.
#include "link/frames/frames.h"
#include "support/core_fixture.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(ZonePolling, GoesOnOnlyWhileTheCountIsAboveZero) {
  struct Case {
    std::vector<bool> received;
    bool goesOn;
  };
  const Case cases[] = {
      {{false}, true},               // count 1
      {{true, false}, false},        // count exactly 0
      {{false, true, false}, true},  // count 1
      {{true, true, false}, false},  // count -1
      {{true}, false},
  };
  for (const Case& c : cases) {
    test::CoreFixture f;
    QStringList addresses;
    for (std::size_t i = 0; i < c.received.size(); ++i) addresses << QStringLiteral("10.77.0.%1").arg(i + 11);
    f.placeAmps(addresses);
    for (std::size_t i = 0; i < c.received.size(); ++i)
      f.core->registry().amp(int(i) + 1).zoneReceived = c.received[i];
    f.core->timers().start(TimerId::Timer_ATT_Zona);
    f.link.clearRecords();
    f.clock.advance(50);
    const QByteArray requestZone = frames::buildCommand(frames::Command::RequestZone);
    for (std::size_t i = 0; i < c.received.size(); ++i)
      EXPECT_EQ(f.link.countSent(addresses.at(qsizetype(i)), requestZone), c.received[i] ? 0 : 1) << i;
    EXPECT_EQ(f.core->timers().isActive(TimerId::Timer_ATT_Zona), c.goesOn) << c.received.size();
  }
}

}  // namespace
}  // namespace corvane

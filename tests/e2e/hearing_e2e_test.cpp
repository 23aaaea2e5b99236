// The reply endpoint stays heard over real sockets in the isolated network: while a handler of
// a reply has a modal box open (its own event loop), the fleet's replies keep being read, and
// once it closes nothing is left waiting.
#include "app/app_core.h"
#include "e2e/fleet_core.h"
#include "e2e/sim_fleet.h"
#include "link/net/qt_timer_service.h"
#include "link/net/qt_udp_link.h"
#include "support/fake_prompts.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace corvane::e2e {
namespace {

constexpr int kHeardAmps = 20;

TEST(HearingE2E, RepliesAreReadWhileAReplyHandlerHoldsAModalBox) {
  QString why;
  ASSERT_TRUE(SimFleet::inIsolatedNetwork(&why)) << why.toStdString();
  SimFleet fleet({"--count", QString::number(kHeardAmps), "--zones", "1", "--power", "on"});
  ASSERT_TRUE(fleet.start()) << fleet.error().toStdString();
  QTemporaryDir dir;
  QDir(dir.path()).mkpath(QStringLiteral("Reports"));
  QtUdpLink udp;
  QtTimerService timers;
  test::FakePrompts prompts;
  std::unique_ptr<AppCore> core = makeFleetCore(udp, timers, prompts, dir.path());
  AmpRegistry& r = core->registry();
  placeFleet(r, fleet, kHeardAmps);
  ASSERT_TRUE(claimFleet(*core, fleet, kHeardAmps));

  // A message box opened by the handler of the first reply after the fleet is up, as a
  // failure message does; its loop runs for a second and a half of supervision ticks.
  int delivered = 0;
  int deliveredInBox = 0;
  bool openBox = false;
  udp.setReceiver([&](Endpoint e, const Datagram& d) {
    core->reception().onDatagram(e, d);
    ++delivered;
    if (prompts.open > 0) ++deliveredInBox;
    if (openBox && e == Endpoint::Reply) {
      openBox = false;
      prompts.showMessage(QStringLiteral("a message at the desk"));
    }
  });
  prompts.onOpen = [] { QTest::qWait(1500); };
  timers.start(TimerId::Timer2);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (int p = 1; p <= kHeardAmps; ++p) {
          if (!r.amp(p).monitor.connected || r.amp(p).silentTicks > 2) return false;
        }
        return true;
      },
      10000));
  openBox = true;
  ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts.messages.isEmpty() && prompts.open == 0; }, 10000));

  // Every amplifier answers about four times a second: inside the box most of them were read.
  EXPECT_GT(deliveredInBox, kHeardAmps * 4) << "replies read inside the box";
  for (int p = 1; p <= kHeardAmps; ++p) {
    EXPECT_LE(r.amp(p).silentTicks, 2) << "amplifier " << p;
    EXPECT_TRUE(r.amp(p).monitor.connected) << "amplifier " << p;
  }
  EXPECT_GT(delivered, deliveredInBox);
}

}  // namespace
}  // namespace corvane::e2e

// The "Updating" notice: its cover, closing against hiding, and its own check against the
// meter timer.
#include "app/window_rules.h"
#include "support/core_fixture.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

struct NoticeFixture : test::CoreFixture {
  explicit NoticeFixture(OperatingMode m = OperatingMode::Manager) {
    core->mode = m;
    rules.disableAtShowStep();
  }
  [[nodiscard]] const UpdatingLook& look() const { return core->looks().updating(); }
  [[nodiscard]] bool toolEnabled(CommandId t) const { return core->looks().commands().toolEnabled(t); }

  WindowRules rules{*core};
  UpdatingNotice& notice = rules.updating();
};

TEST(UpdatingNotice, ShowingCoversPagesAndGroupBarAndClosingTakesTheCoverAway) {
  NoticeFixture f;
  f.notice.show();
  EXPECT_EQ(f.look(), (UpdatingLook{true, true, true}));
  EXPECT_FALSE(f.toolEnabled(CommandId::CompleteView));
  EXPECT_FALSE(f.clock.isActive(TimerId::Timer2));

  f.notice.close();
  EXPECT_EQ(f.look(), UpdatingLook{});
  // Closing gives back what the show step took; hiding restarts supervision.
  for (CommandId t : {CommandId::CompleteView, CommandId::ReducedView, CommandId::ReportView,
                      CommandId::ControlLock, CommandId::SavePreset, CommandId::Save, CommandId::AmpsConfig})
    EXPECT_TRUE(f.toolEnabled(t)) << int(t);
  EXPECT_TRUE(f.clock.isActive(TimerId::Timer2));
}

TEST(UpdatingNotice, ClosingInUserModeLeavesAmpsConfigOff) {
  NoticeFixture f(OperatingMode::User);
  f.notice.show();
  f.notice.close();
  EXPECT_TRUE(f.toolEnabled(CommandId::Save));
  EXPECT_FALSE(f.toolEnabled(CommandId::AmpsConfig));
}

TEST(UpdatingNotice, HidingItselfGivesBackNoCommandsAndAHiddenNoticeRestartsNothing) {
  NoticeFixture f;
  f.notice.hide();  // not shown: supervision is not started by it
  EXPECT_FALSE(f.clock.isActive(TimerId::Timer2));
  f.notice.show();
  f.notice.hide();
  EXPECT_EQ(f.look(), UpdatingLook{});
  EXPECT_TRUE(f.clock.isActive(TimerId::Timer2));
  EXPECT_FALSE(f.toolEnabled(CommandId::CompleteView));  // only closing enables the view buttons
}

TEST(UpdatingNotice, SelfCheckWaitsForTheMeterTimerAndEachStatusChangeRestartsIt) {
  NoticeFixture f;
  f.notice.show();
  f.clock.setHandler(TimerId::Timer_Vumetros, {});  // held running until the test stops it
  f.clock.start(TimerId::Timer_Vumetros);
  f.core->control().hooks().restartUpdatingHoldOff();  // a status change, as the power control reports it
  f.clock.advance(3000);
  EXPECT_TRUE(f.look().visible);  // the meters are still being set up
  EXPECT_TRUE(f.clock.isActive(TimerId::UpdatingCheck));

  f.clock.stop(TimerId::Timer_Vumetros);
  f.clock.advance(2000);
  f.core->monitor().hooks.restartUpdatingHoldOff();  // a lost amplifier, as supervision reports it
  f.clock.advance(2999);
  EXPECT_TRUE(f.look().visible);  // the restart began a fresh 3 s
  f.clock.advance(1);
  EXPECT_FALSE(f.look().visible);
  EXPECT_FALSE(f.clock.isActive(TimerId::UpdatingCheck));  // it stops itself
  EXPECT_FALSE(f.toolEnabled(CommandId::CompleteView));
}

TEST(UpdatingNotice, TheMeterModeAndTheAttenuationTickCloseIt) {
  NoticeFixture f;
  f.notice.show();
  f.core->monitor().reapplyMeterMode();
  EXPECT_FALSE(f.look().visible);
  EXPECT_TRUE(f.toolEnabled(CommandId::CompleteView));

  NoticeFixture g;
  g.notice.show();
  g.core->control().faders().reconcileAttenuation();
  EXPECT_FALSE(g.look().visible);
}

}  // namespace
}  // namespace corvane

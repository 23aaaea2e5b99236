// The change watch of the subscriptions: what differs from what was last pushed, once per
// poll, per amplifier, zone and the master.
#include "remote/change_watch.h"

#include "support/fake_remote_port.h"

#include <gtest/gtest.h>

namespace corvane::test {
namespace {

std::vector<int> positions(const std::vector<remote::ChangeWatch::AmpChange>& changes) {
  std::vector<int> out;
  for (const auto& c : changes) out.push_back(c.position);
  return out;
}

TEST(ChangeWatch, YieldsEachChangedAmplifierOncePerPoll) {
  FakeRemotePort port;
  remote::ChangeWatch watch;
  watch.rebase(port);
  EXPECT_TRUE(watch.changedAmps(port).empty()) << "the base is what holds now";

  // Meters move faster than the polls: one change per poll, with the latest value.
  for (int i = 1; i <= 5; ++i) port.amp(2).state.channels[0].meter = i;
  port.amp(3).state.channels[1].loadImpedance = 7.5F;
  const auto changes = watch.changedAmps(port);
  EXPECT_EQ(positions(changes), (std::vector<int>{2, 3}));
  EXPECT_EQ(changes.at(0).state.channels[0].meter, 5);
  EXPECT_FALSE(changes.at(0).connectionChanged);
  EXPECT_TRUE(watch.changedAmps(port).empty()) << "what was yielded counts as pushed";
  EXPECT_EQ(watch.pushed(3).channels[1].loadImpedance, 7.5F);

  port.amp(1).state.connected = 0;
  const auto lost = watch.changedAmps(port);
  ASSERT_EQ(positions(lost), std::vector<int>{1});
  EXPECT_TRUE(lost.at(0).connectionChanged);

  // A new amplifier is a change from nothing; a rebase forgets what was pending.
  port.amps.emplace_back();
  port.amps.back().state.connected = 1;
  EXPECT_EQ(positions(watch.changedAmps(port)), std::vector<int>{4});
  port.amp(4).state.power = 1;
  watch.rebase(port);
  EXPECT_TRUE(watch.changedAmps(port).empty());
}

TEST(ChangeWatch, ZonesAndTheMaster) {
  FakeRemotePort port;
  remote::ChangeWatch watch;
  watch.rebase(port);
  EXPECT_TRUE(watch.changedZones(port).empty());
  EXPECT_FALSE(watch.changedMaster(port));

  port.zones.at(1).onCount = 2;
  remote::ZoneState two;
  two.number = 2;
  two.members = {3};
  port.zones[2] = two;
  const auto zones = watch.changedZones(port);
  ASSERT_EQ(zones.size(), 2U);
  EXPECT_EQ(zones.at(0).onCount, 2);
  EXPECT_EQ(zones.at(1).members, std::vector<int>{3});
  EXPECT_TRUE(watch.changedZones(port).empty());

  // A zone that lost its members is told once, as its number alone.
  port.zones.erase(2);
  const auto gone = watch.changedZones(port);
  ASSERT_EQ(gone.size(), 1U);
  EXPECT_EQ(gone.at(0).number, 2);
  EXPECT_TRUE(gone.at(0).members.empty());

  port.master.mute = 1;
  EXPECT_EQ(watch.changedMaster(port).value_or(remote::MasterState{}).mute, 1);
  EXPECT_FALSE(watch.changedMaster(port));
}

}  // namespace
}  // namespace corvane::test

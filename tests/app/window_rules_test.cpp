// The window's rules without a window: where each block stands in its zone page, the first
// placed zone, and the identity each block shows.
#include "app/window_rules.h"
#include "support/core_fixture.h"
#include "support/recording_window_port.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

struct PlacementFixture : test::CoreFixture {
  // Amplifiers in the given zones, their blocks built and placed as a rebuild does.
  void rebuildWith(const std::vector<int>& zones) {
    QStringList addresses;
    for (std::size_t i = 0; i < zones.size(); ++i) addresses << QStringLiteral("10.77.0.%1").arg(i + 11);
    placeAmps(addresses);
    for (std::size_t i = 0; i < zones.size(); ++i) core->registry().amp(int(i) + 1).control.zone = zones[i];
    for (int p = 1; p <= int(zones.size()); ++p) rules.buildBlockLook(p);
    rules.placeBlocks();
  }
  WindowRules rules{*core};
};

TEST(BlockPlacement, EveryAmplifierInZoneZeroPlacesNothingAndShowsNoZone) {
  PlacementFixture f;
  f.rebuildWith({0, 0, 0});
  for (int p = 1; p <= 3; ++p) EXPECT_EQ(f.rules.place(p).zone, 0) << p;
  EXPECT_EQ(f.rules.firstPlacedZone(), 0);
  f.rules.selectView(View::Complete);
  EXPECT_EQ(f.rules.shownZone(), 0);  // the complete view before any click: no page at all
}

TEST(BlockPlacement, TheFirstPlacedZoneStandsInUntilAZoneIsChosen) {
  PlacementFixture f;
  f.rebuildWith({0, 5, 2, 5});
  EXPECT_EQ(f.rules.firstPlacedZone(), 5);  // the zone of the first block placed, not the lowest
  f.rules.selectView(View::Complete);
  EXPECT_EQ(f.rules.shownZone(), 5);
  EXPECT_EQ(f.rules.currentZone, 5);
  f.rules.treeClicked(2, 0);
  EXPECT_EQ(f.rules.shownZone(), 2);
}

TEST(BlockPlacement, NthPlaceInTheZoneDecidesTheCompleteAndReducedPositions) {
  PlacementFixture f;
  std::vector<int> zones(12, 4);
  zones.insert(zones.begin() + 2, 7);  // another zone's block does not count in zone 4
  f.rebuildWith(zones);
  EXPECT_EQ(f.rules.place(3).zone, 7);
  EXPECT_EQ(f.rules.place(3).n, 1);
  EXPECT_EQ(f.rules.place(13).n, 12);
  EXPECT_EQ(f.rules.placedInZone(4), 12);
  // Complete pages: 70 pixels a block; the 12th lies beyond the page's right edge (scrolled to).
  EXPECT_EQ(WindowRules::completeOrigin(1), QPoint(47, 2));
  EXPECT_EQ(WindowRules::completeOrigin(12), QPoint(817, 2));
  // Reduced pages, 5 blocks: 3 above and 2 below, blocks 1 and 2 in the first column.
  const struct {
    int n;
    QPoint at;
  } reduced[] = {{1, {48, 14}}, {2, {48, 244}}, {3, {118, 14}}, {4, {118, 244}}, {5, {188, 14}}};
  for (const auto& r : reduced) EXPECT_EQ(WindowRules::reducedOrigin(r.n), r.at) << r.n;
}

TEST(BlockIdentity, ModelNameCutAndBridgedLayout) {
  PlacementFixture f;
  AmpRegistry& r = f.core->registry();
  f.placeAmps({QStringLiteral("10.77.0.11"), QStringLiteral("10.77.0.12")});
  r.amp(1).id = QStringLiteral("Stage Left");  // 10 characters
  r.amp(1).monitor.model = 3;
  r.amp(1).serialNumber = QStringLiteral("00001234");
  r.amp(1).id1 = QStringLiteral("Low");
  r.amp(1).id2 = QStringLiteral("High");
  r.amp(2).control.bridged = true;
  r.amp(2).id1 = QStringLiteral("Sub");
  for (int p = 1; p <= 2; ++p) f.rules.buildBlockLook(p);

  const AmpBlockLook& a = f.core->looks().amp(1);
  EXPECT_EQ(a.name.text, "Stage Le");
  EXPECT_EQ(a.model.text, "KRM 5.1");
  EXPECT_EQ(a.model.hint, "sn: 51T00001234ip: 10.77.0.11");
  EXPECT_EQ(a.a.name.text, "CH A");
  EXPECT_EQ(a.a.name.hint, "Low");
  EXPECT_TRUE(a.b.name.visible);
  EXPECT_EQ(a.b.name.hint, "High");

  const AmpBlockLook& b = f.core->looks().amp(2);
  EXPECT_TRUE(b.bridged);
  EXPECT_EQ(b.a.name.text, "BRIDGE");
  EXPECT_EQ(b.a.name.hint, "Sub");
  EXPECT_FALSE(b.b.name.visible);
}

TEST(BlockIdentity, SelectionColoursOnlyTheChosenModelPanel) {
  PlacementFixture f;
  f.rebuildWith({1, 1, 2});
  f.rules.select(3);
  EXPECT_EQ(f.rules.currentZone, 2);
  EXPECT_EQ(f.core->looks().amp(3).model.background, 0x0000C8U);
  EXPECT_EQ(f.core->looks().amp(3).model.colour, 0xFFFFFFU);
  EXPECT_EQ(f.core->looks().amp(1).model.background, 0xC4C4FFU);
  f.rules.select(1);
  EXPECT_EQ(f.core->looks().amp(3).model.background, 0xC4C4FFU);
  EXPECT_EQ(f.core->looks().amp(3).model.colour, 0x000000U);
}

TEST(WindowSteps, ARebuildRunsOnTheRulesAndAsksTheWindowOnlyToClearLayOutAndShow) {
  PlacementFixture f;
  test::RecordingWindowPort window;
  f.rules.setPort(&window);
  f.placeAmps({QStringLiteral("10.77.0.11"), QStringLiteral("10.77.0.12")});
  f.core->registry().amp(1).control.zone = 3;
  f.core->registry().amp(2).control.zone = 3;
  f.core->registry().amp(2).id = QStringLiteral("Subwoofer");

  // The steps a configuration's apply or a scene load runs, through the core's scene host.
  SceneHost& host = f.core->persistence().sceneHost();
  host.showUpdating(true);
  host.clearTree();
  host.clearWindow();
  for (int p = 1; p <= 2; ++p) {
    host.detachHandlers(p);
    host.buildBlock(p);
  }
  host.rebuildZonesAndTree();
  EXPECT_TRUE(f.core->looks().updating().coverPage);  // built behind the cover
  host.applyTreeSelection();

  // The registry reset shows the complete view again before the tree is emptied.
  EXPECT_EQ(window.calls.join(' '), "showCurrentPage clearTree clearWindow layOutBlocks showCurrentPage");
  EXPECT_EQ(f.core->looks().amp(2).name.text, "Subwoofe");
  EXPECT_EQ(f.rules.place(2).n, 2);
  EXPECT_EQ(f.rules.shownZone(), 3);
  EXPECT_FALSE(f.core->looks().updating().visible);

  // Gestures wait for Timer_Eventos to give the blocks their handlers back.
  EXPECT_FALSE(f.rules.handlersAttached(1));
  f.clock.start(TimerId::Timer_Eventos);
  f.clock.advance(2500);
  EXPECT_TRUE(f.rules.handlersAttached(1));
  EXPECT_TRUE(f.rules.handlersAttached(2));
}

TEST(WindowSteps, ScanClearsTheWindowAndAReconnectionSelectsTheAmplifier) {
  PlacementFixture f;
  test::RecordingWindowPort window;
  f.rules.setPort(&window);
  f.rebuildWith({2, 4});
  f.core->scanHooks().hideBlocks();
  f.core->scanHooks().selectAmplifier(2);
  EXPECT_EQ(window.calls.join(' '), "clearWindow");
  EXPECT_EQ(f.rules.selected(), 2);
  EXPECT_EQ(f.rules.currentZone, 4);
}

}  // namespace
}  // namespace corvane

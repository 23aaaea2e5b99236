// The registry's initial values, lookup, drop and rebuild rules.
#include "core/registry.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Puts each address both in the scan list and in the next amplifier slot, so that in the registry
// the scan count, amplifier count and display count all start equal. The drop test relies on those
// three counts.
void place(AmpRegistry& r, const QStringList& addresses) {
  for (const auto& a : addresses) {
    r.appendScanAddress(a);
    // The pre-increment makes slots 1-based: with ampCount at 0, the first address goes to amp(1)
    // and ampCount becomes 1.
    r.amp(++r.ampCount).ipAddress = a;
  }
  r.displayCount = r.ampCount;
}

TEST(Registry, InitialValues) {
  AmpRegistry r;
  r.initialiseRegistry("10.77.0.1");
  EXPECT_EQ(r.localAddress, "10.77.0.1");
  EXPECT_EQ(r.ampCount, 0);
  // Zones run from 0 up to and including kMaxZones, and each is named after its own number, so
  // zone 0 is "Group 0".
  for (int z = 0; z <= kMaxZones; ++z) EXPECT_EQ(r.zone(z).zoneName, QStringLiteral("Group %1").arg(z));
  // ASSERT rather than EXPECT stops at the first slot that fails, instead of reporting the same
  // fault for every one of the kMaxAmps slots.
  for (int p = 1; p <= kMaxAmps; ++p) {
    const AmpRecord& a = r.amp(p);
    ASSERT_EQ(a.control.a.thresholdMax, 20.0F);
    ASSERT_EQ(a.control.b.thresholdMax, 20.0F);
    ASSERT_EQ(a.control.a.thresholdMin, 1.0F);
    ASSERT_EQ(a.control.b.thresholdMin, 1.0F);
    ASSERT_TRUE(a.control.onLine);
    // Identity fields start blank-padded to their full width, ten characters for the id and
    // sixteen for the serial, rather than empty.
    ASSERT_EQ(a.id, QString(10, ' '));
    ASSERT_EQ(a.serialField, QString(16, ' '));
    ASSERT_EQ(a.monitor.signalThreshold, 255);
    ASSERT_EQ(a.displayIndex, -1);
  }
  EXPECT_EQ(r.meterMenuCode, 5557);
  EXPECT_EQ(r.signalLedMode, 1);
  EXPECT_EQ(r.treeMap[116], -1);
  EXPECT_EQ(r.zoneCount, 18);
}

TEST(Registry, FindPosition) {
  AmpRegistry r;
  // With nothing placed, the result is 0, so 0 means "not found" and real positions start at 1.
  EXPECT_EQ(r.findPosition("10.0.0.1"), 0);  // nothing placed
  place(r, {"10.0.0.1", "10.0.0.2", "10.0.0.2"});
  // The address sits at positions 2 and 3, and the search returns the first match.
  EXPECT_EQ(r.findPosition("10.0.0.2"), 2);    // the lower of two wins
  EXPECT_EQ(r.findPosition("10.0.0.002"), 0);  // compared as text
  EXPECT_EQ(r.findPosition(""), 0);
}

TEST(Registry, DropPositionMovesLaterIdentitiesDown) {
  AmpRegistry r;
  place(r, {"a", "b", "c"});
  r.amp(3).id = "Third";
  r.amp(2).idAttempts = 200;
  r.amp(2).masterAttempts = 3;
  // After dropping 2 of 3, slot 3's address and id move into slot 2, and slot 2 ends with zero
  // attempt counters instead of the 200 and 3 set before the drop.
  r.dropPosition(2);
  EXPECT_EQ(r.ampCount, 2);
  EXPECT_EQ(r.scanCount, 2);
  EXPECT_EQ(r.displayCount, 2);
  EXPECT_EQ(r.amp(2).ipAddress, "c");
  EXPECT_EQ(r.amp(2).id, "Third");
  EXPECT_EQ(r.amp(2).idAttempts, 0);
  EXPECT_EQ(r.amp(2).masterAttempts, 0);

  // Dropping the last position only counts down.
  r.dropPosition(2);
  EXPECT_EQ(r.ampCount, 1);
  EXPECT_EQ(r.amp(1).ipAddress, "a");
  // Out of range is refused.
  r.dropPosition(0);
  // Both 0 and a position past the filled range leave the count at 1.
  r.dropPosition(101);
  EXPECT_EQ(r.ampCount, 1);
}

TEST(Registry, ScanListHoldsOneHundred) {
  AmpRegistry r;
  // 150 appends keep only the first 100. Index 99 holds "99" and index 100 stays empty, so further
  // appends are ignored rather than overwriting; this list is 0-based, unlike the amplifier slots.
  for (int i = 0; i < 150; ++i) r.appendScanAddress(QString::number(i));
  EXPECT_EQ(r.scanCount, 100);
  EXPECT_EQ(r.scanAddresses[99], "99");
  EXPECT_TRUE(r.scanAddresses[100].isEmpty());
}

TEST(Registry, ResetForRebuildKeepsOperatorStateOnly) {
  AmpRegistry r;
  place(r, {"a", "b"});
  // The reference is read again after the reset, so resetForRebuild must change the records in
  // place.
  AmpRecord& a = r.amp(1);
  a.id = "Name";
  a.idDone = true;
  a.control.zone = 4;
  a.control.a.thresholdMax = 12;
  a.control.b.thresholdMin = 3;
  a.control.faderLock = true;
  a.control.a.pressedMute = true;
  a.control.b.inducedMute = true;
  a.control.a.solo = true;
  a.monitor.reportedAttA = 40;
  r.zone(4).zoneAttenuation = 20;
  r.zone(4).zoneMute = true;
  r.zone(4).zoneName = "Front";
  r.zone(4).zoneActive = true;
  r.snapshot(1).id = "Snap";

  // The reset keeps the placed addresses, thresholds, locks, mutes, solo, reported attenuation,
  // zone attenuation, mute and name, and snapshots. It clears the scan count, identity, zone
  // assignment and zoneActive.
  r.resetForRebuild();

  EXPECT_EQ(r.ampCount, 2);
  EXPECT_EQ(r.scanCount, 0);
  EXPECT_EQ(a.ipAddress, "a");
  EXPECT_EQ(a.id, QString(10, ' '));
  EXPECT_FALSE(a.idDone);
  EXPECT_EQ(a.control.zone, 0);
  EXPECT_EQ(a.control.a.thresholdMax, 12.0F);
  EXPECT_EQ(a.control.b.thresholdMin, 3.0F);
  EXPECT_TRUE(a.control.faderLock);
  EXPECT_TRUE(a.control.a.pressedMute);
  EXPECT_TRUE(a.control.b.inducedMute);
  EXPECT_TRUE(a.control.a.solo);
  EXPECT_EQ(a.monitor.reportedAttA, 40);
  EXPECT_EQ(r.zone(4).zoneAttenuation, 20);
  EXPECT_TRUE(r.zone(4).zoneMute);
  EXPECT_FALSE(r.zone(4).zoneActive);
  EXPECT_EQ(r.zone(4).zoneName, "Front");
  EXPECT_EQ(r.snapshot(1).id, "Snap");
}

}  // namespace
}  // namespace corvane

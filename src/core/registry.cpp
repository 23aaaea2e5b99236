// The one table of everything known about the amplifiers and zones.
#include "core/registry.h"

#include <algorithm>
#include <array>
#include <utility>

namespace corvane {

// Every record and snapshot, index 0 included, is overwritten with copies of a default-constructed
// one. The zones go back to their default names and levels, and the scan state is cleared.
// ampCount starts at 0, so no position counts until a scan fills them again.
void AmpRegistry::initialiseRegistry(const QString& firstLocalAddress) {
  // Copies of one blank record and entry rather than a new temporary for each position.
  static const AmpRecord blankRecord;
  static const SnapshotEntry blankEntry;
  amps_.fill(blankRecord);
  snapshot_.fill(blankEntry);
  resetZones(false);
  ampCount = 0;
  resetScanState();
  localAddress = firstLocalAddress;
  signalLedMode = 1;
}

// linkFailures = {} lets each once-only failure message be shown again. meterMenuCode and treeMap
// return to the values the header gives them.
void AmpRegistry::resetScanState() {
  scanCount = 0;
  scanAddresses.fill(QString());
  displayOrder.fill(0);
  displayCount = 0;
  cursor = 0;
  addressedPosition = 0;
  lastRequestKind = 0;
  linkFailures = {};
  droppedInOtherSubnet = false;
  viewSelector = 0;
  meterMenuCode = 5557;
  treeMap.fill(-1);
}

namespace {

// "Group 0".."Group 18", made once: the registry resets its zones at every start and scan.
const QString& defaultZoneName(int z) {
  // The lambda runs only on the first call. z must be 0..kMaxZones, or at() throws
  // std::out_of_range.
  static const std::array<QString, kMaxZones + 1> names = [] {
    std::array<QString, kMaxZones + 1> n;
    for (int i = 0; i <= kMaxZones; ++i) n.at(std::size_t(i)) = QStringLiteral("Group %1").arg(i);
    return n;
  }();
  return names.at(std::size_t(z));
}

}  // namespace

// Each zone is rebuilt from a default Zone with its number set to its index. Membership, active,
// pending, sequence and alarm fields therefore always start over. Only the operator's name, fader
// code, fader position, attenuation, mute and solo can survive.
void AmpRegistry::resetZones(bool keepOperatorState) {
  for (int z = 0; z <= kMaxZones; ++z) {
    Zone fresh;
    fresh.number = z;
    Zone& old = zones_.at(std::size_t(z));
    if (!keepOperatorState) {
      fresh.zoneName = defaultZoneName(z);
    } else {
      // The names and levels are the operator's: a rebuild keeps them (a scene without names
      // falls back to the defaults above).
      fresh.zoneName = old.zoneName;
      fresh.zoneAttCode = old.zoneAttCode;
      fresh.faderPosition = old.faderPosition;
      fresh.zoneAttenuation = old.zoneAttenuation;
      fresh.zoneMute = old.zoneMute;
      fresh.zoneSolo = old.zoneSolo;
    }
    // The old fields are read above, before this assignment replaces them.
    old = std::move(fresh);
  }
  activeZoneCount = 0;
  ampsOnCount = 0;
  activeZones.fill(0);
  zoneCount = kMaxZones;
}

// The snapshot and ampCount are left alone here. Identity fields go back to blanks, flags to
// false, attempts to 0, lastReplyMs to -1 and display indices to -1.
void AmpRegistry::resetForRebuild() {
  // Positions keep their address and the hand-set state (thresholds, lock, mutes, solos,
  // measured attenuations, settling); identity and link fields start again.
  for (auto& a : amps_) {
    AmpRecord fresh;
    fresh.ipAddress = std::move(a.ipAddress);
    fresh.control = a.control;
    fresh.control.resetForRebuild();
    fresh.monitor = a.monitor;
    fresh.monitor.resetForRebuild();
    a = std::move(fresh);
  }
  resetZones(true);
  resetScanState();
}

// Example: positions 2 and 5 in zone 3 and position 4 in zone 1 give zone 1 the members {4} and
// zone 3 the members {2, 5}. activeZones then becomes {1, 3}, with activeZoneCount 2. The stored
// values are positions, not indices.
void AmpRegistry::rebuildMembership() {
  for (Zone& z : zones_) {
    z.zoneMemberCount = 0;
    z.members.fill(0);
  }
  const int n = std::clamp(ampCount, 0, kMaxAmps);
  for (int p = 1; p <= n; ++p) {
    const ControlState& c = amp(p).control;
    if (c.deleted || !validZone(c.zone)) continue;
    Zone& z = zone(c.zone);
    // Since n is at most kMaxAmps, which equals kMaxMembers, this guard keeps the at() write
    // inside the array.
    if (z.zoneMemberCount >= kMaxMembers) continue;
    z.members.at(std::size_t(z.zoneMemberCount++)) = p;
  }
  activeZones.fill(0);
  activeZoneCount = 0;
  // Zone 0 can hold members but is never active; only zones 1..18 enter activeZones.
  zone(0).zoneActive = false;
  for (int z = 1; z <= kMaxZones; ++z) {
    Zone& each = zone(z);
    each.zoneActive = each.zoneMemberCount > 0;
    if (each.zoneActive) activeZones.at(std::size_t(activeZoneCount++)) = z;
  }
}

// A linear search with an exact, case-sensitive QString comparison. It returns 0 when ampCount is
// 0 or negative.
int AmpRegistry::findPosition(const QString& address) const {
  const int n = std::min(ampCount, kMaxAmps);
  for (int p = 1; p <= n; ++p) {
    if (amps_.at(std::size_t(p)).ipAddress == address) return p;
  }
  return 0;
}

// Only the address and identity move down. Example: with scanCount 4, dropping 2 copies 3 to 2 and
// 4 to 3. Position 4 keeps its old data, and the counts become 3.
void AmpRegistry::dropPosition(int p) {
  if (!validPosition(p)) return;
  const int last = std::min(scanCount, kMaxAmps);
  for (int q = p + 1; q <= last; ++q) {
    AmpRecord& to = amp(q - 1);
    AmpRecord& from = amp(q);
    to.ipAddress = from.ipAddress;
    copyIdentity(from, to);
  }
  scanCount = std::max(0, scanCount - 1);
  ampCount = std::max(0, ampCount - 1);
  displayCount = std::max(0, displayCount - 1);
  // Position p now holds the next amplifier's address, so its retry counters start from zero.
  amp(p).masterAttempts = 0;
  amp(p).idAttempts = 0;
}

void AmpRegistry::takeSnapshot() {
  const int n = std::min(ampCount, kMaxAmps);
  for (int p = 1; p <= n; ++p) takeSnapshotOf(p);
}

void AmpRegistry::takeSnapshotOf(int p) {
  if (!validPosition(p)) return;
  const AmpRecord& a = amp(p);
  SnapshotEntry& s = snapshot(p);
  copyIdentity(a, s);
  s.zone = a.control.zone;
  // zoneAttCode carries bit 7 while the zone is muted; a zone number outside 0..18 stores 0.
  s.zoneAttenuation = validZone(a.control.zone) ? zone(a.control.zone).zoneAttCode : 0;
  s.faderLock = a.control.faderLock;
  s.thresholdMaxA = int(a.control.a.thresholdMax);
  s.thresholdMaxB = int(a.control.b.thresholdMax);
  s.thresholdMinA = int(a.control.a.thresholdMin);
  s.thresholdMinB = int(a.control.b.thresholdMin);
  s.bridged = a.control.bridged;
}

// The first address goes to index 0, and scanCount ends as the number of addresses written.
bool AmpRegistry::appendScanAddress(const QString& address) {
  if (scanCount >= kMaxAmps) return false;
  scanAddresses.at(std::size_t(scanCount++)) = address;
  return true;
}

}  // namespace corvane

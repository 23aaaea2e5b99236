// The one table of everything known about the amplifiers (positions 1..100) and zones (0..18).
#pragma once

#include "core/amp_control_state.h"
#include "core/amp_monitor_state.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace corvane {

inline constexpr int kMaxAmps = 100;
inline constexpr int kMaxZones = 18;
inline constexpr int kMaxMembers = 100;
inline constexpr int kReassemblySize = 101;
inline constexpr int kShortPayloadSize = 19;

// `N` spaces, one buffer for every copy: the registry resets a hundred records at a time, and
// a blank of their own for each field would be six hundred allocations.
template <int N>
const QString& blankField() {
  static const QString blank(N, QLatin1Char(' '));
  return blank;
}

// Identity, link and state of one position.
struct AmpRecord {
  QString ipAddress;
  QString id = blankField<10>();
  QString id1 = blankField<10>();
  QString id2 = blankField<10>();
  QString serialField = blankField<16>();
  QString serialNumber = blankField<8>();
  QString modelText = blankField<8>();
  bool idReceived = false;
  bool id1Received = false;
  bool id2Received = false;
  bool serialReceived = false;
  bool idDone = false;
  bool id1Done = false;
  bool id2Done = false;
  bool serialDone = false;
  bool zoneReceived = false;
  bool masterAcknowledged = false;
  int masterAttempts = 0;
  int idAttempts = 0;
  bool unreachable = false;
  bool carriedOver = false;
  int silentTicks = 0;
  qint64 lastReplyMs = -1;  // the timer service's time of its last reply; -1 before any
  int reassemblyFill = 0;
  std::array<quint8, kReassemblySize> reassemblyBuffer{};
  std::array<quint8, kShortPayloadSize> shortPayload{};

  ControlState control;
  MonitorState monitor;
  // Where the position's blocks stand in the complete and reduced views.
  int displayIndex = -1;
  int reducedDisplayIndex = -1;
};

struct Zone {
  QString zoneName;
  bool zoneActive = false;  // has at least one member
  bool zoneListed = true;   // offered in the configuration dialog's zone lists
  int zoneMemberCount = 0;
  std::array<int, kMaxMembers> members{};  // member positions in position order, 0-based
  int zoneAttCode = 0;                     // zone fader code, bit 7 while zoneMute
  int faderPosition = 0;                   // zone fader, -35..0
  bool zonePending = false;                // the zone value was sent and is not yet confirmed
  bool zoneMute = false;
  bool zoneSolo = false;
  bool zoneChannelSolo = false;  // a channel solo is active inside the zone
  bool zoneSilenced = false;     // another zone is soloed
  bool zoneDataReceived = false;
  int zoneAttenuation = 0;  // as stored in the amplifiers
  int zoneOnCount = 0;      // members whose ON button shows "on"
  bool zoneSequenceActive = false;
  int zoneSequenceIndex = 0;  // 0 = not started
  bool zoneLoadAlarm = false;
  bool flagB = true;
  int number = 0;  // zone number of the configuration dialog's list item (identity)
};

// Per-position copy that carries an amplifier's data over a re-scan or a configuration change.
struct SnapshotEntry {
  QString id, id1, id2, serialField, serialNumber, modelText;
  int zone = 0;
  int zoneAttenuation = 0;
  bool faderLock = false;
  int thresholdMaxA = 20, thresholdMaxB = 20, thresholdMinA = 1, thresholdMinB = 1;
  bool bridged = false;
};

// The identity an amplifier reports (names, serial field and number, model text), copied
// between records and snapshots: one list, so a new identity field cannot be left behind.
template <typename From, typename To>
void copyIdentity(const From& from, To& to) {
  to.id = from.id;
  to.id1 = from.id1;
  to.id2 = from.id2;
  to.serialField = from.serialField;
  to.serialNumber = from.serialNumber;
  to.modelText = from.modelText;
}

// Once-only guards of the endpoint failure messages; a registry reset lets each be shown again.
struct LinkFailureFlags {
  bool openShown = false;    // "Unable to open UDP port no. ..."
  bool sendShown = false;    // "Unable to use UDP port no. ..."
  bool masterShown = false;  // "Is not possible to open UDP port"
};

class AmpRegistry {
 public:
  // Records and snapshots start as initialiseRegistry() leaves them; zones and the scan state
  // have values of their own.
  AmpRegistry() {
    resetZones(false);
    resetScanState();
  }

  // Every field to its initial value; `localAddress` from the first local address given.
  void initialiseRegistry(const QString& firstLocalAddress = {});
  // Re-initialisation before a rebuild; keeps what an operator set by hand (see .cpp).
  void resetForRebuild();
  // Member lists from the amplifiers' zones (positions in ascending order, deleted ones left
  // out, at most kMaxMembers a zone), then the active zones in ascending order.
  void rebuildMembership();
  // First position 1..ampCount whose address equals `address` exactly, else 0.
  [[nodiscard]] int findPosition(const QString& address) const;
  // Removes an unreachable position; later ones move down by one.
  void dropPosition(int p);
  // Copies positions 1..ampCount into the snapshot.
  void takeSnapshot();
  // Copies one position into the snapshot.
  void takeSnapshotOf(int p);

  [[nodiscard]] static bool validPosition(int p) { return p >= 1 && p <= kMaxAmps; }
  [[nodiscard]] static bool validZone(int z) { return z >= 0 && z <= kMaxZones; }

  AmpRecord& amp(int p) { return amps_.at(std::size_t(p)); }
  [[nodiscard]] const AmpRecord& amp(int p) const { return amps_.at(std::size_t(p)); }
  Zone& zone(int z) { return zones_.at(std::size_t(z)); }
  [[nodiscard]] const Zone& zone(int z) const { return zones_.at(std::size_t(z)); }
  SnapshotEntry& snapshot(int p) { return snapshot_.at(std::size_t(p)); }
  [[nodiscard]] const SnapshotEntry& snapshot(int p) const { return snapshot_.at(std::size_t(p)); }

  // Appends an address to the scan list; false (nothing written) when the list is full.
  bool appendScanAddress(const QString& address);

  int ampCount = 0;
  int scanCount = 0;
  std::array<QString, kMaxAmps + 1> scanAddresses;
  std::array<int, kMaxAmps + 1> displayOrder{};
  int displayCount = 0;
  int cursor = 0;
  int addressedPosition = 0;
  int lastRequestKind = 0;
  LinkFailureFlags linkFailures;
  QString localAddress;
  QString localNetmask;
  QStringList ownAddresses;  // every local IPv4 address; no amplifier may have one of them
  bool droppedInOtherSubnet = false;
  int activeZoneCount = 0;  // the zone table's entry 19
  int ampsOnCount = 0;      // amplifiers whose ON button shows "on" (the counters' entry 19)
  std::array<int, kMaxZones + 1> activeZones{};
  int zoneCount = kMaxZones;  // zones in use for new-zone numbering

  // User-interface selections kept beside the registry.
  int viewSelector = 0;
  int meterMenuCode = 5557;
  int signalLedMode = 1;
  std::array<int, 117> treeMap{};
  int selectedAmp = 0;  // the selected amplifier (highlighted model panel), 0 = none

 private:
  void resetZones(bool keepOperatorState);
  // The scan list, display order, link bookkeeping and view state both resets start again.
  void resetScanState();

  std::array<AmpRecord, kMaxAmps + 1> amps_;
  std::array<Zone, kMaxZones + 1> zones_;
  std::array<SnapshotEntry, kMaxAmps + 1> snapshot_;
};

}  // namespace corvane

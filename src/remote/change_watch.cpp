// The change watch of the remote subscriptions.
#include "remote/change_watch.h"

#include <algorithm>

namespace corvane::remote {

namespace {
// Clamping keeps every position the loops visit within amps_ (kMaxAmps + 1 slots, slot 0 unused);
// a negative count gives no positions at all.
int watchedAmps(const RemotePort& port) { return std::clamp(port.ampCount(), 0, kMaxAmps); }
}  // namespace

// A zone that no longer exists reads as a default state carrying only its number, so its
// disappearance compares unequal to what was last pushed and is reported once.
ZoneState ChangeWatch::zoneNow(const RemotePort& port, int zone) {
  if (port.zoneExists(zone)) return port.zoneState(zone);
  ZoneState gone;
  gone.number = zone;
  return gone;
}

void ChangeWatch::rebase(const RemotePort& port) {
  // Reset first so positions above the current count hold the default and not a stale state.
  amps_.fill(AmpState{});
  for (int p = 1; p <= watchedAmps(port); ++p) amps_.at(std::size_t(p)) = port.ampState(p);
  for (int z = 1; z <= kMaxZones; ++z) zones_.at(std::size_t(z)) = zoneNow(port, z);
  master_ = port.masterState();
}

std::vector<ChangeWatch::AmpChange> ChangeWatch::changedAmps(const RemotePort& port) {
  std::vector<AmpChange> out;
  for (int p = 1; p <= watchedAmps(port); ++p) {
    const AmpState current = port.ampState(p);
    AmpState& before = amps_.at(std::size_t(p));
    if (current == before) continue;
    // Compared against the old value, so this has to be taken before `before` is overwritten.
    const bool connection = current.connected != before.connected;
    // The stored state is updated here, so a returned change is not returned again unless it
    // changes once more.
    before = current;
    out.push_back({p, current, connection});
  }
  return out;
}

std::vector<ZoneState> ChangeWatch::changedZones(const RemotePort& port) {
  std::vector<ZoneState> out;
  for (int z = 1; z <= kMaxZones; ++z) {
    ZoneState current = zoneNow(port, z);
    ZoneState& before = zones_.at(std::size_t(z));
    if (current == before) continue;
    before = current;
    out.push_back(std::move(current));
  }
  return out;
}

std::optional<MasterState> ChangeWatch::changedMaster(const RemotePort& port) {
  const MasterState current = port.masterState();
  if (current == master_) return std::nullopt;
  master_ = current;
  return current;
}

}  // namespace corvane::remote

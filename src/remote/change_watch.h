// What changed since it was last pushed to remote subscribers: the last pushed state of each
// amplifier, zone and the master, and on each poll what differs from it. Polled once per tick
// of 100 ms, it limits the pushes to ten a second per amplifier, meters included.
#pragma once

#include "core/registry.h"
#include "remote/remote_port.h"

#include <array>
#include <optional>
#include <vector>

namespace corvane::remote {

class ChangeWatch {
 public:
  struct AmpChange {
    int position = 0;
    AmpState state;
    bool connectionChanged = false;  // `connected` differs from what was pushed
  };

  // What holds now becomes the base: changes count from here.
  void rebase(const RemotePort& port);
  // The amplifiers that differ from what was last pushed; what is returned counts as pushed.
  std::vector<AmpChange> changedAmps(const RemotePort& port);
  // Zones 1..18: an existing zone's state, or one that stopped existing (its number alone).
  std::vector<ZoneState> changedZones(const RemotePort& port);
  std::optional<MasterState> changedMaster(const RemotePort& port);

  [[nodiscard]] const AmpState& pushed(int position) const { return amps_.at(std::size_t(position)); }

 private:
  static ZoneState zoneNow(const RemotePort& port, int zone);

  std::array<AmpState, kMaxAmps + 1> amps_{};
  std::array<ZoneState, kMaxZones + 1> zones_{};
  MasterState master_;
};

}  // namespace corvane::remote

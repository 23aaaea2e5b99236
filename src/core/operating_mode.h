// The operating mode and the two tests every handler asks of it.
#pragma once

namespace corvane {

enum class OperatingMode : int { None = 0, Manager = 1, Locked = 2, User = 3 };

// Manager or User mode: the operator may switch, mute and move faders.
constexpr bool mayOperate(OperatingMode m) { return m == OperatingMode::Manager || m == OperatingMode::User; }
// Manager mode only: the operator may change the set-up.
constexpr bool mayAdjust(OperatingMode m) { return m == OperatingMode::Manager; }

}  // namespace corvane

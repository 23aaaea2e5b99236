// Reconnection of single amplifiers: the ON picture blinks for 7.5 s while the amplifier is
// claimed three times, then its telemetry is asked and supervision restarts.
#pragma once

#include "core/operating_mode.h"
#include "core/looks.h"
#include "core/registry.h"
#include "core/timers.h"
#include "link/link.h"
#include "link/scan_hooks.h"

#include <array>

namespace corvane {

struct ReconnectionOptions {
  int ticks = 10;           // TimerScanning ticks of one reconnection
  int claimEveryTicks = 3;  // a claim at ticks 3, 6 and 9
};

class Reconnection {
 public:
  Reconnection(AmpRegistry& reg, Link& link, TimerService& timers, LookBoard& looks, ScanHooks& hooks,
               const OperatingMode& mode, ReconnectionOptions options = {});

  // Double-click on the reconnect picture of position p; also starts every other amplifier
  // that has lost its connection.
  void startReconnection(int p);
  void onTick();    // TimerScanning
  void onDelay1();  // Delay1

  [[nodiscard]] bool reconnecting(int p) const { return reconnecting_.at(std::size_t(p)); }
  [[nodiscard]] int tickCount(int p) const { return ticks_.at(std::size_t(p)); }
  [[nodiscard]] int inProgress() const { return inProgress_; }

 private:
  void begin(int p);
  void setRed(int p, bool red);

  AmpRegistry& reg_;
  Link& link_;
  TimerService& timers_;
  LookBoard& looks_;
  ScanHooks& hooks_;
  const OperatingMode& mode_;
  ReconnectionOptions options_;
  std::array<bool, kMaxAmps + 1> reconnecting_{};
  std::array<int, kMaxAmps + 1> ticks_{};
  int inProgress_ = 0;
};

}  // namespace corvane

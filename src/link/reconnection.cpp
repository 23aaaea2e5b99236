// Reconnection of single amplifiers.
#include "link/reconnection.h"

#include <algorithm>

namespace corvane {

Reconnection::Reconnection(AmpRegistry& reg, Link& link, TimerService& timers, LookBoard& looks,
                           ScanHooks& hooks, const OperatingMode& mode, ReconnectionOptions options)
    : reg_(reg), link_(link), timers_(timers), looks_(looks), hooks_(hooks), mode_(mode), options_(options) {
  // TimerScanning drives the blinking and the claims of every position, and Delay1 drives the
  // telemetry request after each finished reconnection. Both handlers run against the same
  // per-position arrays.
  timers_.setHandler(TimerId::TimerScanning, [this] { onTick(); });
  timers_.setHandler(TimerId::Delay1, [this] { onDelay1(); });
}

void Reconnection::setRed(int p, bool red) {
  looks_.updateAmp(p, [red](AmpBlockLook& l) { l.reconnectPictureRed = red; });
}

void Reconnection::begin(int p) {
  // A second double-click restarts the blinking; it is still one reconnection.
  if (!reconnecting_.at(std::size_t(p))) {
    reconnecting_.at(std::size_t(p)) = true;
    ++inProgress_;
  }
  // Setting ticks to 0 gives the position the full blink again. The clicked position also becomes
  // the selected one, and its power flag, both attenuation codes and its pending power change are
  // cleared.
  ticks_.at(std::size_t(p)) = 0;
  reg_.selectedAmp = p;
  if (hooks_.selectAmplifier) hooks_.selectAmplifier(p);
  setRed(p, true);
  timers_.start(TimerId::TimerScanning);
  ControlState& c = reg_.amp(p).control;
  c.powerOn = false;
  c.a.attCode = 0;
  c.b.attCode = 0;
  c.powerChangePending = false;
}

void Reconnection::startReconnection(int p) {
  if (!mayOperate(mode_)) return;
  // The count is clamped to 0..kMaxAmps so it never indexes past the arrays. A position outside
  // 1..n does nothing.
  const int n = std::clamp(reg_.ampCount, 0, kMaxAmps);
  if (p < 1 || p > n) return;
  begin(p);
  // The reconnecting_ check keeps a position that is already blinking, including p itself, from
  // having its ticks reset again.
  for (int q = 1; q <= n; ++q) {
    if (!reg_.amp(q).monitor.connected && !reconnecting_.at(std::size_t(q))) begin(q);
  }
}

void Reconnection::onTick() {
  const int n = std::clamp(reg_.ampCount, 0, kMaxAmps);
  for (int p = 1; p <= n; ++p) {
    int& ticks = ticks_.at(std::size_t(p));
    if (reconnecting_.at(std::size_t(p))) {
      ++ticks;
      setRed(p, !looks_.amp(p).reconnectPictureRed);
      // With the defaults (ticks 10, claimEveryTicks 3), a position toggles red on each tick and
      // is claimed at ticks 3, 6 and 9. At tick 10 it stops and its picture is left unlit.
      if (ticks >= options_.ticks) {
        ticks = 0;
        reconnecting_.at(std::size_t(p)) = false;
        setRed(p, false);
        // Counted out in every case, so the count stays true for the next reconnection.
        inProgress_ = std::max(0, inProgress_ - 1);
        timers_.start(TimerId::Delay1);
      }
    } else {
      setRed(p, false);
    }
    // This runs after the reset, so the ending tick (ticks back to 0) sends no claim, and a
    // position that is not reconnecting never claims. Each claim closes the scan endpoint and
    // opens the reply endpoint.
    if (ticks > 0 && ticks % options_.claimEveryTicks == 0) {
      link_.sendMasterSetup(p);
      link_.closeEndpoint(Endpoint::Scan);
      link_.openReplyEndpoint();
    }
  }
  if (inProgress_ == 0) timers_.stop(TimerId::TimerScanning);
}

void Reconnection::onDelay1() {
  // Stopped first so that each start of Delay1 gives one request. Timer2 is started whether or not
  // a telemetry request was made.
  timers_.stop(TimerId::Delay1);
  const int p = reg_.selectedAmp;
  if (p >= 1 && p <= std::min(reg_.ampCount, kMaxAmps) && hooks_.requestTelemetry) hooks_.requestTelemetry(p);
  timers_.start(TimerId::Timer2);
}

}  // namespace corvane

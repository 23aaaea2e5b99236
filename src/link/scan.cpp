// Discovery scan: preparation, probes, the ten passes and the settle.
#include "link/scan.h"

#include <algorithm>
#include <utility>

namespace corvane {

using frames::Command;

namespace {

// A scan that found nothing gives back the file, preset and password menus and the loading
// and scanning tools; the rest stays off until there are amplifiers.
const MenuSet kGiveUpMenus = {MenuId::File, MenuId::Presets, MenuId::Passwords};
// Compared with disabledTools, Save, SavePreset, AmpsConfig, the three view tools and ControlLock
// stay off, as do the View, Config and Report menus.
const CommandSet kGiveUpTools = {CommandId::Load,        CommandId::LoadPreset1, CommandId::LoadPreset2,
                                 CommandId::LoadPreset3, CommandId::LoadPreset4, CommandId::LoadPreset5,
                                 CommandId::ScanAmps};

}  // namespace

// The function-local static is built once, on the first call. disableCommands adds this set, and
// enableCommands removes it less what was already off.
const MenuSet& DiscoveryScan::disabledMenus() {
  static const MenuSet menus = {MenuId::File,   MenuId::Presets,   MenuId::View,
                                MenuId::Config, MenuId::Passwords, MenuId::Report};
  return menus;
}

const CommandSet& DiscoveryScan::disabledTools() {
  static const CommandSet tools = {CommandId::Load,        CommandId::Save,         CommandId::SavePreset,
                                   CommandId::LoadPreset1, CommandId::LoadPreset2,  CommandId::LoadPreset3,
                                   CommandId::LoadPreset4, CommandId::LoadPreset5,  CommandId::ScanAmps,
                                   CommandId::AmpsConfig,  CommandId::CompleteView, CommandId::ReducedView,
                                   CommandId::ReportView,  CommandId::ControlLock};
  return tools;
}

DiscoveryScan::DiscoveryScan(AmpRegistry& reg, Link& link, Reception& reception, TimerService& timers,
                             Prompts& prompts, DiagnosticTrace& trace, LookBoard& looks, ScanHooks& hooks,
                             ScanOptions options)
    : reg_(reg),
      link_(link),
      reception_(reception),
      timers_(timers),
      prompts_(prompts),
      trace_(trace),
      looks_(looks),
      hooks_(hooks),
      options_(options) {
  timers_.setHandler(TimerId::ScanningDialog, [this] { onDialogTick(); });
  timers_.setHandler(TimerId::TimerConfig, [this] { onPassTick(); });
}

// When any block is shown, the operator is asked first. A refusal resets the tries and leaves the
// state Idle.
bool DiscoveryScan::startScan() {
  if (state_ != State::Idle) return false;
  if (looks_.anyAmpShown() && !confirmSceneLoss(prompts_)) {
    probeTries_ = 0;
    return false;
  }
  return startConfirmedScan();
}

// The order matters here. Known positions get disconnectBurst (default 9) Disconnects each, then
// the snapshot is taken before resetForRebuild, so settle can still copy each old position's
// settings from it.
bool DiscoveryScan::startConfirmedScan() {
  if (state_ != State::Idle) return false;
  probeTries_ = 0;
  state_ = State::Probing;
  showScanningDialog();
  timers_.stop(TimerId::TimerMax_Vum);
  if (hooks_.clearConfigurationFlags) hooks_.clearConfigurationFlags();
  disableCommands();

  const int known = std::clamp(reg_.ampCount, 0, kMaxAmps);
  for (int p = 1; p <= known; ++p) {
    for (int i = 0; i < options_.disconnectBurst; ++i) link_.sendCommand(p, Command::Disconnect);
    if (hooks_.hideThresholdPanel) hooks_.hideThresholdPanel(p);
  }
  reg_.takeSnapshot();

  timers_.stop(TimerId::Timer_Atenuadores);
  timers_.stop(TimerId::Timer_Umbrales_Z);
  timers_.stop(TimerId::Timer2);
  timers_.stop(TimerId::Timer_Leds_Zona);
  if (hooks_.resetZoneFaders) hooks_.resetZoneFaders();
  // resetForRebuild clears the claim and identification flags of every position as well.
  reg_.resetForRebuild();
  // In place: a copy and comparison of each of the hundred blocks was a third of this step.
  for (int p = 1; p <= kMaxAmps; ++p) {
    looks_.changeAmp(p, [](AmpBlockLook& l) { return std::exchange(l.visible, false); });
  }
  // Zone indices run from 0 to kMaxZones inclusive, so zone 0 is hidden as well.
  for (int z = 0; z <= kMaxZones; ++z) looks_.updateZone(z, [](ZoneStripLook& l) { l.visible = false; });
  if (hooks_.hideBlocks) hooks_.hideBlocks();
  trace_.clear();
  reception_.releaseLooseAmplifiers();

  link_.closeEndpoint(Endpoint::Loose);
  // Cleared so that the identification knows it still has to open the reply endpoint.
  replyMarkedOpen_ = false;
  return true;
}

void DiscoveryScan::showScanningDialog() {
  // A scan already collecting keeps its passes.
  if (state_ == State::Collecting || state_ == State::Identifying) return;
  // Both entries collect answers: "Scan Amps" after its preparation, "Add Amp" at once. The
  // working lists start empty: entries of an earlier scan would be merged into this one.
  state_ = State::Probing;
  probeTries_ = 0;
  settledCount_ = 0;
  seenInSettled_.fill(false);
  previousPosition_.fill(0);
  wasKnown_.fill(false);
  scanPass_ = 0;
  // The dialog look is replaced by a default one and only made visible. Restarting ScanningDialog
  // sends the first probes on its next tick.
  looks_.updateScanning([](ScanningDialogLook& l) {
    l = ScanningDialogLook{};
    l.visible = true;
  });
  timers_.restart(TimerId::ScanningDialog);
}

// Example: if ControlLock was already off before the scan, enableCommands leaves it off, because
// offBefore_ keeps it out of the set removed.
void DiscoveryScan::disableCommands() {
  // Remembered so that the end of the scan takes back only what the scan itself switched off.
  const CommandsLook& now = looks_.commands();
  offBefore_ = {now.disabledMenus, now.disabledTools};
  looks_.updateCommands([](CommandsLook& c) {
    c.disabledMenus.insert(disabledMenus());
    c.disabledTools.insert(disabledTools());
  });
}

void DiscoveryScan::enableCommands() {
  looks_.updateCommands([this](CommandsLook& c) {
    c.disabledMenus.remove(disabledMenus().without(offBefore_.first));
    c.disabledTools.remove(disabledTools().without(offBefore_.second));
  });
}

// Unlike enableCommands, this removes the fixed give-up sets whatever was off before the scan.
void DiscoveryScan::enableCommandsAfterGiveUp() {
  looks_.updateCommands([](CommandsLook& c) {
    c.disabledMenus.remove(kGiveUpMenus);
    c.disabledTools.remove(kGiveUpTools);
  });
}

// Each tick sends dialogDisconnectBurst Disconnects to every scan-list position, then probeBurst
// probes, and resets the cursor to 1. An answer stops this timer, so with the defaults the fifth
// tick without any answer gives up and returns to Idle.
void DiscoveryScan::onDialogTick() {
  ++probeTries_;
  const int n = std::clamp(reg_.scanCount, 0, kMaxAmps);
  for (int p = 1; p <= n; ++p) {
    for (int i = 0; i < options_.dialogDisconnectBurst; ++i) link_.sendCommand(p, Command::Disconnect);
    trace_.trace(QStringLiteral("He desconectado la IP %1(%2)").arg(reg_.amp(p).ipAddress).arg(p));
  }
  for (int i = 0; i < options_.probeBurst; ++i) link_.sendDiscoveryProbe();
  trace_.trace(QStringLiteral("He mandado un Scan"));
  reg_.cursor = 1;
  trace_.trace(QStringLiteral("He escaneado otra vez (%1)").arg(probeTries_));

  if (probeTries_ >= options_.dialogTicksBeforeGiveUp) {
    timers_.stop(TimerId::ScanningDialog);
    closeDialog();
    prompts_.showMessage(QStringLiteral("There is no AMP's at Local Network"));
    enableCommandsAfterGiveUp();
    probeTries_ = 0;
    state_ = State::Idle;
  }
}

// This is a linear search over the 0-based scan list. It returns -1 when the address is absent.
int DiscoveryScan::scanIndexOf(const QString& address) const {
  const int n = std::clamp(reg_.scanCount, 0, kMaxAmps);
  for (int c = 0; c < n; ++c) {
    if (reg_.scanAddresses.at(std::size_t(c)) == address) return c;
  }
  return -1;
}

void DiscoveryScan::onDiscoveryAnswer(const Datagram& d) {
  // Answers from the loopback address are never listed.
  if (d.source == QLatin1String("127.0.0.1")) return;
  // Once the registry is rebuilt, a late answer would grow the scan list past the positions.
  if (state_ != State::Probing && state_ != State::Collecting) return;
  trace_.trace(QStringLiteral("Recibo X de ") + d.source);
  // The first answer stops the dialog timer, which ends the probing and rules out the give-up, and
  // it moves the state to Collecting.
  timers_.stop(TimerId::ScanningDialog);
  if (state_ == State::Probing) state_ = State::Collecting;
  if (scanIndexOf(d.source) < 0 && !reg_.appendScanAddress(d.source)) {
    // The tables hold 100 amplifiers; an answer beyond them does not exist for this scan.
    trace_.trace(QStringLiteral("Scan list full (%1), ignored ").arg(kMaxAmps) + d.source);
    return;
  }
  // A repeated address does not grow the list but still restarts the timer. A pass therefore ends
  // answerSettleMs (50 ms) after the last answer.
  restartPassTimer(options_.answerSettleMs);
}

void DiscoveryScan::restartPassTimer(int ms) {
  // Stopping before the new interval makes the full interval count from now.
  timers_.stop(TimerId::TimerConfig);
  timers_.setInterval(TimerId::TimerConfig, ms);
  timers_.start(TimerId::TimerConfig);
}

void DiscoveryScan::showCount(const QString& text) {
  looks_.updateScanning([&](ScanningDialogLook& l) { l.count = text; });
}

void DiscoveryScan::setProgress(int maximum, int position) {
  looks_.updateScanning([&](ScanningDialogLook& l) {
    l.progressMaximum = maximum;
    l.progressPosition = position;
  });
}

void DiscoveryScan::setProgressPosition(int position) {
  looks_.updateScanning([&](ScanningDialogLook& l) { l.progressPosition = position; });
}

void DiscoveryScan::closeDialog() {
  looks_.updateScanning([](ScanningDialogLook& l) { l.visible = false; });
}

// Passes 1 to passes-1 merge the scan list into the settled list. The last pass settles, moves to
// Identifying and starts TimerMaster0. Every other pass sends probes, reopens the scan endpoint
// and waits at most passMs (2000 ms).
void DiscoveryScan::onPassTick() {
  timers_.stop(TimerId::TimerConfig);
  ++scanPass_;
  setProgress(6 * reg_.scanCount, scanPass_ - 13);

  if (scanPass_ < options_.passes) mergePass();

  if (scanPass_ >= options_.passes) {
    settle();
    scanPass_ = 0;
    state_ = State::Identifying;
    timers_.start(TimerId::TimerMaster0);
    return;
  }
  for (int i = 0; i < options_.probeBurst; ++i) link_.sendDiscoveryProbe();
  trace_.trace(QStringLiteral("************ Mando Scan %1***********").arg(scanPass_));
  reg_.cursor = 1;
  link_.openScanEndpoint();
  restartPassTimer(options_.passMs);
}

void DiscoveryScan::mergePass() {
  // The loop runs at most twice. If any settled address is no longer in the scan list, or the scan
  // list shrank below it, the settled list is emptied and built again.
  for (;;) {
    if (reg_.scanCount < settledCount_) settledCount_ = 0;
    bool rebuilt = false;
    for (int i = 1; i <= settledCount_; ++i) {
      const int c = scanIndexOf(settledList_.at(std::size_t(i)));
      if (c < 0) {
        settledCount_ = 0;
        seenInSettled_.fill(false);
        rebuilt = true;
        break;
      }
      seenInSettled_.at(std::size_t(c)) = true;
    }
    if (!rebuilt) break;
  }
  const int n = std::clamp(reg_.scanCount, 0, kMaxAmps);
  // Scan-list entries not yet marked are appended in scan-list order. Since settledList_ is
  // 1-based with index 0 unused, the count is capped at kMaxAmps.
  for (int c = 0; c < n && settledCount_ < kMaxAmps; ++c) {
    if (!seenInSettled_.at(std::size_t(c)))
      settledList_.at(std::size_t(++settledCount_)) = reg_.scanAddresses.at(std::size_t(c));
  }
  showCount(QStringLiteral("( %1 Amps)").arg(settledCount_));
}

void DiscoveryScan::settle() {
  // The settled order is written back into the 0-based scan list: settled entry i becomes scan
  // index i-1.
  for (int i = 1; i <= settledCount_; ++i) {
    reg_.scanAddresses.at(std::size_t(i - 1)) = settledList_.at(std::size_t(i));
  }

  const int n = std::clamp(reg_.scanCount, 0, kMaxAmps);
  const int oldCount = std::clamp(reg_.ampCount, 0, kMaxAmps);
  std::array<int, kMaxAmps> order{};
  int orderCount = 0;
  previousPosition_.fill(0);
  wasKnown_.fill(false);
  // Example: old positions 1=B and 2=A with scan list [A, C, B] give the order [B, A, C]. B stays
  // 1, A stays 2, and the new C becomes 3.
  for (int s = 1; s <= oldCount; ++s) {
    for (int c = 0; c < n; ++c) {
      // An address listed twice in the old registry is placed once.
      if (wasKnown_.at(std::size_t(c)) || reg_.amp(s).ipAddress != reg_.scanAddresses.at(std::size_t(c)))
        continue;
      order.at(std::size_t(orderCount++)) = c;
      previousPosition_.at(std::size_t(c)) = s;
      wasKnown_.at(std::size_t(c)) = true;
    }
  }
  for (int c = 0; c < n; ++c) {
    if (!wasKnown_.at(std::size_t(c))) order.at(std::size_t(orderCount++)) = c;
  }

  // Each scan index is placed exactly once, so orderCount equals the clamped scanCount.
  showCount(QStringLiteral("( %1 Amps)").arg(reg_.scanCount));
  reg_.displayCount = orderCount;

  for (int s = 1; s <= orderCount; ++s) {
    const int c = order.at(std::size_t(s - 1));
    AmpRecord& a = reg_.amp(s);
    a.ipAddress = reg_.scanAddresses.at(std::size_t(c));
    // A known address carries over its bridging, identity, zone (0 when invalid), fader lock,
    // thresholds and zone attenuation. Its snapshot moves to its new position with the corrected
    // zone.
    if (wasKnown_.at(std::size_t(c))) {
      // Known amplifiers come first in old order, so the snapshot of s is never one still to
      // be read.
      const SnapshotEntry old = reg_.snapshot(previousPosition_.at(std::size_t(c)));
      a.carriedOver = true;
      a.control.bridged = old.bridged;
      copyIdentity(old, a);
      a.control.zone = AmpRegistry::validZone(old.zone) ? old.zone : 0;
      a.control.faderLock = old.faderLock;
      a.control.a.thresholdMax = float(old.thresholdMaxA);
      a.control.b.thresholdMax = float(old.thresholdMaxB);
      a.control.a.thresholdMin = float(old.thresholdMinA);
      a.control.b.thresholdMin = float(old.thresholdMinB);
      Zone& z = reg_.zone(a.control.zone);
      z.zoneAttCode = old.zoneAttenuation;
      z.zoneDataReceived = true;
      SnapshotEntry& mine = reg_.snapshot(s);
      mine = old;
      mine.zone = a.control.zone;
    } else {
      // A new address starts with the fader lock cleared, in both its record and its snapshot.
      a.control.faderLock = false;
      reg_.snapshot(s).faderLock = false;
    }
    // The display order becomes the identity, and ampCount is set last.
    reg_.displayOrder.at(std::size_t(s)) = s;
  }
  reg_.ampCount = orderCount;
}

void DiscoveryScan::finishSequence(bool noAmplifiers) {
  // The state always returns to Idle. The give-up commands come back only when no amplifier is
  // left.
  state_ = State::Idle;
  if (noAmplifiers) {
    enableCommandsAfterGiveUp();
    probeTries_ = 0;
  }
}

}  // namespace corvane

// Switching amplifiers on and off: singly, per zone in sequence, all at once; the settling
// after a switch-on, the adoption of front-panel changes, on line and off line.
#pragma once

#include "control/control_context.h"

#include <array>

namespace corvane {

class Control;

class PowerControl {
 public:
  PowerControl(ControlContext& ctx, Control& all) : ctx_(ctx), all_(all) {}

  // Double-click on the ON button: toggles power, or reconnects a lost amplifier; nothing
  // while the amplifier runs directly. Manager and User mode.
  void togglePower(int p);
  // Used by the toggle, the zone and master actions and scene recall (no mode test).
  void switchOn(int p);
  void switchOff(int p);

  // Zone "On" (Manager mode) and "Off" (Manager and User mode).
  void startZoneSequence(int zone);
  void switchZoneOff(int zone);
  // Master strip "On" and "Off".
  void masterOn();
  void masterOff();

  // Double-click on the "OnLine" panel. Manager and User mode.
  void toggleOnLine(int p);
  // A lost amplifier's ON button: claims it three times, a second apart.
  void reconnectThroughOnButton(int p);

  // Part of the 500-ms reconciliation: true when a pending change was resent, so that the
  // rest of the amplifier's reconciliation waits for the next tick.
  bool reconcilePower(int p);

  // Ticks.
  void onSequenceTick();  // Timer_On_Secuencial
  void onSettlingTick();  // Timer_No_Monit_0

  // "Remote On" / "Remote Off" under the report option and the latches.
  void logRemoteOn(int p);
  void logRemoteOff(int p);

  [[nodiscard]] bool masterSequence() const { return masterSequence_; }
  [[nodiscard]] int queuedZones() const { return queuedZones_; }
  [[nodiscard]] int finishedZones() const { return finishedZones_; }
  [[nodiscard]] int queuedZone(int entry) const { return queue_.at(std::size_t(entry)); }
  // Forgets the sequence queue and the master sequence (new amplifier list).
  void clearSequences();
  // The master "On" and "Off" as the count of switched-on amplifiers stands, the way the zone
  // strips start when they are built: lime for the state every amplifier is in, else silver.
  void showMasterButtons();

 private:
  [[nodiscard]] bool buttonShowsOn(int p) const { return ctx_.looks.amp(p).power.down; }
  void showButtonOn(int p);   // step 1 of switchOn
  void showButtonOff(int p);  // step 2 of switchOff
  void masterOnSilver();
  void zoneButtons(int zone, Rgb on, Rgb off);
  void zoneOnColour(int zone, Rgb c);
  void zoneOffColour(int zone, Rgb c);
  [[nodiscard]] bool everyMemberOn(int zone) const;
  [[nodiscard]] bool anyMemberOn(int zone) const;
  [[nodiscard]] int queueEntryOf(int zone) const;  // 1-based entry, 0 when not queued
  void removeQueueEntry(int entry);
  void writeRemote(int p, bool on, bool underOption);

  ControlContext& ctx_;
  Control& all_;
  // Zones waiting for their sequential switch-on, entries 1..queuedZones_ (distinct zones).
  std::array<int, kMaxZones + 1> queue_{};
  int queuedZones_ = 0;
  int finishedZones_ = 0;
  bool masterSequence_ = false;
};

}  // namespace corvane

// Channel faders and the attenuation command: moves and clicks, the lock link, bridge mode,
// the composition with zone and mutes, and the 500-ms reconciliation with what the amplifiers
// report.
#pragma once

#include "control/control_context.h"

namespace corvane {

class Control;

class FaderControl {
 public:
  FaderControl(ControlContext& ctx, Control& all) : ctx_(ctx), all_(all) {}

  // Mouse down on fader A (channel 1) or B (channel 2): after 100 ms the fader's moves send.
  void grabFader(int p, int channel);
  // Position change of a fader while its move action is attached (whole positions -35..0).
  void faderMoved(int p, int channel, double position);
  // Click on a fader (and the mouse-up of fader B): sends the fader's present position.
  void faderClicked(int p, int channel);

  // A number of decibels typed into a channel's dB box: the fader goes to the position that
  // attenuates at least that much and sends at once, like a click on the fader. Anything else
  // is refused and the box shows the fader's value again.
  void decibelsTyped(int p, int channel, const QString& text);

  // Composes both channel bytes with the zone value and the mutes and sends them.
  void sendAttenuation(int p);
  // Every zone fader and channel fader to 0, move actions detached (before a scan).
  void resetFaders();
  // Tick of Timer_Atenuadores.
  void reconcileAttenuation();
  // A telemetry reply with the attenuation bytes arrived from the amplifier (after decoding).
  void noteReport(int p);

  // Puts a fader (position and dB text) where the state says, without sending.
  void showFader(int p, int channel);
  // The dB text of a channel at a position (doubled for channel A of a bridged amplifier).
  [[nodiscard]] QString channelText(int p, int channel, int position) const;

 private:
  // The move-or-click action of one fader; a follower (of a lock or the bridge) never links
  // back to the fader that moved it.
  void applyFader(int p, int channel, int position, bool follower);
  void reconcileOne(int p);
  void adoptZone(int p);
  void adoptChannel(int p, int channel);
  void refreshMuteButtons(int p);

  ControlContext& ctx_;
  Control& all_;
};

}  // namespace corvane

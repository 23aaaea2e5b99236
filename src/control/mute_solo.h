// Channel mutes (pressed and induced), channel and zone solos, zone and master mutes, and
// the fader lock.
#pragma once

#include "control/control_context.h"

namespace corvane {

class Control;

// How a button was used: a click, a double-click, or the click on the reduced view's "M".
enum class Press { Click, DoubleClick, ReducedClick };

class MuteSoloControl {
 public:
  MuteSoloControl(ControlContext& ctx, Control& all) : ctx_(ctx), all_(all) {}

  // Press or release a channel's mute (channel 1 = A, 2 = B) and send.
  void muteChannel(int p, int channel);
  void unmuteChannel(int p, int channel);
  // The pressed flag and the button only, nothing sent (adoption of the amplifier's state).
  void setPressedLook(int p, int channel, bool pressed);

  // Channel "M" and "S", "L"; zone "M" and "S"; master "M". Manager mode, except the lock's
  // double-click, which also acts in User mode.
  void toggleChannelMute(int p, int channel, Press press = Press::Click);
  void toggleChannelSolo(int p, int channel, Press press = Press::Click);
  void toggleLock(int p, Press press = Press::Click);
  void toggleZoneMute(int zone) { toggleZoneMute(zone, true); }
  void toggleZoneSolo(int zone);
  void toggleMasterMute();

  // Recomputes the induced mutes of a zone's members and sends their attenuation.
  void applySolo(int zone);

  [[nodiscard]] bool masterMute() const { return masterMute_; }
  void clearMasterMute();

 private:
  void toggleZoneMute(int zone, bool bringToFront);
  void showMute(int p, int channel);
  void showSolo(int p, int channel);
  void showZoneButtons(int zone);

  ControlContext& ctx_;
  Control& all_;
  bool masterMute_ = false;
};

}  // namespace corvane

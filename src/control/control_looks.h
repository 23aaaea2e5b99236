// Looks of the control buttons and lights: power, mute, solo, lock, zone and master buttons.
#pragma once

#include "core/looks.h"
#include "monitor/botones.h"

namespace corvane::control_look {

// The power button and the shared greys are the monitor's: one look wherever it is set.
inline constexpr Rgb ButtonGrey = botones::shade::ButtonGrey;
inline constexpr Rgb ReadoutGrey = botones::shade::ReadoutGrey;
inline constexpr Rgb AutoGrey = 0xBBBBBB;   // (187, 187, 187)
inline constexpr Rgb LightBlue = 0xC4C4FF;  // (196, 196, 255)
inline constexpr Rgb DarkBlue = 0x0000C8;   // (0, 0, 200)
inline constexpr Rgb PanelColour = botones::shade::PanelColour;

inline const QString& kDefaultPowerHint = botones::PowerHint;
inline const QString kZoneOnHint = QStringLiteral("Click to Power On Group's Amps");
inline const QString kZoneOffHint = QStringLiteral("Click to Power Off Group's Amps");

inline void powerOn(ButtonLook& b) { botones::powerPressed(b); }
inline void powerOff(ButtonLook& b, bool directOn) { botones::powerReleased(b, directOn); }

// Channel "M": red with white text while muted, lowered while pressed, raised while only induced.
inline void mute(ButtonLook& b, bool pressed, bool induced) {
  if (pressed || induced) {
    b.colour = colour::Red;
    b.fontColour = colour::White;
  } else {
    b.colour = ButtonGrey;
    b.fontColour = colour::Black;
  }
  b.down = pressed;
}
inline void pressedMute(ButtonLook& b) {
  b.colour = colour::Red;
  b.fontColour = colour::White;
  b.down = true;
}
inline void greyButton(ButtonLook& b) {
  b.colour = ButtonGrey;
  b.fontColour = colour::Black;
  b.down = false;
}
// "S" and "L": yellow and lowered while set, grey and raised otherwise.
inline void yellowWhile(ButtonLook& b, bool set) {
  b.colour = set ? colour::Yellow : ButtonGrey;
  b.fontColour = colour::Black;
  b.down = set;
}
// Zone "M": red lowered while muted, red raised while silenced by another zone's solo.
inline void zoneMute(ButtonLook& b, bool muted, bool silenced) {
  if (muted || silenced) {
    b.colour = colour::Red;
    b.fontColour = colour::White;
    b.down = muted;
    b.outer = muted ? Bevel::None : Bevel::Raised;
  } else {
    b.colour = ButtonGrey;
    b.fontColour = colour::Black;
    b.down = false;
    b.outer = Bevel::Raised;
  }
}

inline void light(LightLook& l, bool on, Rgb lit) {
  l.on = on;
  l.colour = on ? lit : colour::Gray;
}

}  // namespace corvane::control_look

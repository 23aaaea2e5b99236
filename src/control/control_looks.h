// Looks of the control buttons and lights: power, mute, solo, lock, zone and master buttons.
#pragma once

#include "core/looks.h"

namespace corvane::control_look {

inline constexpr Rgb ButtonGrey = 0xA8A8A8;   // (168, 168, 168)
inline constexpr Rgb ReadoutGrey = 0xA3A3A3;  // (163, 163, 163)
inline constexpr Rgb AutoGrey = 0xBBBBBB;     // (187, 187, 187)
inline constexpr Rgb LightBlue = 0xC4C4FF;    // (196, 196, 255)
inline constexpr Rgb DarkBlue = 0x0000C8;     // (0, 0, 200)
inline constexpr Rgb PanelColour = colour::ButtonFace;

inline const QString kDefaultPowerHint = QStringLiteral("Double Click to ON/OFF");
inline const QString kZoneOnHint = QStringLiteral("Click to Power On Group's Amps");
inline const QString kZoneOffHint = QStringLiteral("Click to Power Off Group's Amps");

// Power button showing "on": blue, white text, lowered inside and no outer bevel.
inline void powerOn(ButtonLook& b) {
  b.colour = colour::Blue;
  b.fontColour = colour::White;
  b.down = true;
  b.outer = Bevel::None;
}
// Power button released: raised bevels; the panel colour unless the amplifier runs directly.
inline void powerOff(ButtonLook& b, bool directOn) {
  b.down = false;
  b.outer = Bevel::Raised;
  if (!directOn) {
    b.colour = PanelColour;
    b.fontColour = colour::Black;
  }
}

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

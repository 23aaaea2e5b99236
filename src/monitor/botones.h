// Looks of the buttons, lights and readouts: the monitoring and control Parts decide when,
// these say how. Every rule that paints one of these goes through here, so a pressed button
// looks pressed whoever pressed it.
#pragma once

#include "core/looks.h"

namespace corvane::botones {

namespace shade {
inline constexpr Rgb ReadoutGrey = 0xA3A3A3;            // load and gain readouts without a value
inline constexpr Rgb ButtonGrey = colour::ButtonGrey;   // released mute and solo buttons
inline constexpr Rgb LockGrey = 0xADADAD;               // lock button of a lost amplifier
inline constexpr Rgb OnLineTextGrey = 0x7F7F7F;         // on-line panel text of a lost amplifier
inline constexpr Rgb AutoGrey = colour::AutoGrey;       // released "Auto" threshold button
inline constexpr Rgb LightBlue = 0xC4C4FF;              // zone name of a zone not selected
inline constexpr Rgb DarkBlue = 0x0000C8;               // zone name of the selected zone
inline constexpr Rgb PanelColour = colour::ButtonFace;  // the window's background panels
}  // namespace shade

inline const QString PowerHint = QStringLiteral("Double Click to ON/OFF");
inline const QString DirectOnHint = QStringLiteral("Direct ON, button not active");
inline const QString ReconnectHint = QStringLiteral("Double click to SCAN and MONITOR");
inline const QString ZoneOnHint = QStringLiteral("Click to Power On Group's Amps");
inline const QString ZoneOffHint = QStringLiteral("Click to Power Off Group's Amps");

// Power button (and its twin): blue while the amplifier runs.
inline void powerPressed(ButtonLook& b) {
  b.colour = colour::Blue;
  b.fontColour = colour::White;
  b.down = true;
  b.outer = Bevel::None;
}
inline void powerReleased(ButtonLook& b, bool directOn) {
  b.down = false;
  b.outer = Bevel::Raised;
  if (!directOn) {
    b.colour = shade::PanelColour;
    b.fontColour = colour::Black;
  }
}

// Channel "M": red with white text while muted, lowered while pressed, raised while only
// induced by a solo; grey with black text and raised otherwise.
inline void channelMute(ButtonLook& b, bool pressed, bool induced) {
  if (pressed || induced) {
    b.colour = colour::Red;
    b.fontColour = colour::White;
  } else {
    b.colour = shade::ButtonGrey;
    b.fontColour = colour::Black;
  }
  b.down = pressed;
  b.outer = pressed ? Bevel::Lowered : Bevel::Raised;
}

// Channel "S" and the lock "L": yellow and lowered while set, grey and raised otherwise.
inline void yellowWhile(ButtonLook& b, bool set) {
  b.colour = set ? colour::Yellow : shade::ButtonGrey;
  b.fontColour = colour::Black;
  b.down = set;
  b.outer = set ? Bevel::Lowered : Bevel::Raised;
}

// Zone "M": red lowered while muted, red raised while silenced by another zone's solo.
inline void zoneMute(ButtonLook& b, bool muted, bool silenced) {
  if (muted || silenced) {
    b.colour = colour::Red;
    b.fontColour = colour::White;
  } else {
    b.colour = shade::ButtonGrey;
    b.fontColour = colour::Black;
  }
  b.down = muted;
  b.outer = muted ? Bevel::None : Bevel::Raised;
}
// Zone "S": yellow and lowered while the zone is soloed.
inline void zoneSolo(ButtonLook& b, bool soloed) {
  yellowWhile(b, soloed);
  b.outer = soloed ? Bevel::None : Bevel::Raised;
}

// Master "M": red with white text and lowered while the master mute is set.
inline void masterMute(ButtonLook& b, bool pressed) {
  b.colour = pressed ? colour::Red : shade::ButtonGrey;
  b.fontColour = pressed ? colour::White : colour::Black;
  b.down = pressed;
  b.outer = pressed ? Bevel::Lowered : Bevel::Raised;
}

// The threshold panel's "Auto": red, white text and lowered while learning.
inline void autoThreshold(ButtonLook& b, bool learning) {
  b.down = learning;
  b.colour = learning ? colour::Red : shade::AutoGrey;
  b.fontColour = learning ? colour::White : colour::Black;
}

// Zone and master power buttons: lime for the state every amplifier is in, else silver;
// the master "On" is yellow while a sequential switch-on runs.
inline void powerStateLit(ButtonLook& b) { b.colour = colour::Lime; }
inline void powerStateUnlit(ButtonLook& b) { b.colour = colour::Silver; }
inline void sequenceRunning(ButtonLook& b) { b.colour = colour::Yellow; }

}  // namespace corvane::botones

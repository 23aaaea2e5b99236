// Looks of the control buttons and readouts: the control Parts decide when, these say how.
#pragma once

#include "core/looks.h"

namespace corvane::botones {

namespace shade {
inline constexpr Rgb ReadoutGrey = 0xA3A3A3;            // load and gain readouts without a value
inline constexpr Rgb ButtonGrey = 0xA8A8A8;             // released mute and solo buttons
inline constexpr Rgb LockGrey = 0xADADAD;               // lock button of a lost amplifier
inline constexpr Rgb OnLineTextGrey = 0x7F7F7F;         // on-line panel text of a lost amplifier
inline constexpr Rgb PanelColour = colour::ButtonFace;  // the window's background panels
}  // namespace shade

inline const QString PowerHint = QStringLiteral("Double Click to ON/OFF");
inline const QString DirectOnHint = QStringLiteral("Direct ON, button not active");
inline const QString ReconnectHint = QStringLiteral("Double click to SCAN and MONITOR");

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

// Channel mute buttons; a released mute stays red while an induced mute holds the channel.
inline void mutePressed(ButtonLook& b) {
  b.colour = colour::Red;
  b.fontColour = colour::White;
  b.down = true;
  b.outer = Bevel::Lowered;
}
inline void muteReleased(ButtonLook& b, bool inducedMuteActive) {
  b.down = false;
  b.outer = Bevel::Raised;
  if (!inducedMuteActive) {
    b.colour = shade::ButtonGrey;
    b.fontColour = colour::Black;
  }
}

inline void soloPressed(ButtonLook& b) {
  b.colour = colour::Yellow;
  b.down = true;
  b.outer = Bevel::Lowered;
}
inline void soloReleased(ButtonLook& b) {
  b.colour = shade::ButtonGrey;
  b.down = false;
  b.outer = Bevel::Raised;
}

inline void lockPressed(ButtonLook& b) {
  b.colour = colour::Yellow;
  b.down = true;
}
inline void lockReleased(ButtonLook& b) {
  b.colour = shade::ButtonGrey;
  b.down = false;
}

// Zone strip.
inline void zoneMutePressed(ButtonLook& b) {
  b.colour = colour::Red;
  b.fontColour = colour::White;
  b.down = true;
  b.outer = Bevel::None;
}
inline void zoneMuteReleased(ButtonLook& b) {
  b.colour = shade::ButtonGrey;
  b.fontColour = colour::Black;
  b.down = false;
  b.outer = Bevel::Raised;
}
inline void zoneSoloPressed(ButtonLook& b) {
  b.colour = colour::Yellow;
  b.down = true;
  b.outer = Bevel::None;
}
inline void zoneSoloReleased(ButtonLook& b) {
  b.colour = shade::ButtonGrey;
  b.down = false;
  b.outer = Bevel::Raised;
}

// Zone and master power buttons: lime for the state every amplifier is in, else silver;
// the master "On" is yellow while a sequential switch-on runs.
inline void powerStateLit(ButtonLook& b) { b.colour = colour::Lime; }
inline void powerStateUnlit(ButtonLook& b) { b.colour = colour::Silver; }
inline void sequenceRunning(ButtonLook& b) { b.colour = colour::Yellow; }

inline void masterMutePressed(ButtonLook& b) {
  b.colour = colour::Red;
  b.fontColour = colour::White;
  b.down = true;
  b.outer = Bevel::Lowered;
}
inline void masterMuteReleased(ButtonLook& b) {
  b.colour = shade::ButtonGrey;
  b.fontColour = colour::Black;
  b.down = false;
  b.outer = Bevel::Raised;
}

}  // namespace corvane::botones

// Looks as the core gives them to a running window: an amplifier on line with signal, a
// bridged one, a lost one, a zone strip and the master strip. Shared by the GUI tests and
// the render tool.
#pragma once

#include "core/looks.h"

namespace corvane::ui::sample {

// Colours are 0xRRGGBB values. ButtonGrey 0xA8A8A8 is the 168 grey the pixel tests expect on
// released buttons.
inline constexpr Rgb LightBlue = 0xC4C4FF;
inline constexpr Rgb PaleYellow = 0xFFFFC4;
inline constexpr Rgb DarkBlue = 0x0000C8;
inline constexpr Rgb ButtonGrey = 0xA8A8A8;

inline ChannelLook channel(const QString& name, int fader, double meter) {
  ChannelLook c;
  c.name = {name, colour::Black, true, PaleYellow, QStringLiteral("Left array")};
  // The meter spans -80 to 0. Channel A sits at -20 and B at -4.
  c.meter = {meter, -80, 0, {}, true, -16, colour::Black};
  // -fader * 0.5 * 2 equals -fader, so fader -6 is captioned "6.0" and -12 "12.0". Zero is written
  // directly as "0.0".
  c.fader = {fader, fader == 0 ? QStringLiteral("0.0") : QString::number(-fader * 0.5 * 2, 'f', 1), true,
             colour::Black};
  c.mute = {QStringLiteral("M"), ButtonGrey, colour::Black, {}, true, true, false, Bevel::Raised};
  c.solo = {QStringLiteral("S"), ButtonGrey, colour::Black, {}, true, true, false, Bevel::Raised};
  c.load = {QStringLiteral("8"), colour::Black, true, colour::Lime, {}};
  c.gain = {QStringLiteral("32"), colour::Black, true, 0xA3A3A3, {}};
  c.dial.text = QStringLiteral("12");
  c.signal.on = true;
  c.reducedSignal.on = true;
  c.dialPosition = 12;
  return c;
}

inline AmpBlockLook amp(int position) {
  AmpBlockLook l;
  l.visible = true;
  l.model = {QStringLiteral("KRM 6.8"), colour::Black, true, LightBlue,
             QStringLiteral("sn: 68T1234    ip: 192.168.0.21")};
  // The name reuses l.model.hint, so the model must be assigned before this line.
  l.name = {QStringLiteral("Amp %1").arg(position), colour::Black, true, PaleYellow, l.model.hint};
  l.power = {QStringLiteral("ON"),
             colour::Blue,
             colour::White,
             QStringLiteral("Double Click to ON/OFF"),
             true,
             true,
             true,
             Bevel::None};
  l.onLine = {QStringLiteral("    OnLine"), colour::ButtonFace, colour::Black,
              QStringLiteral("Double Click to put ONLine/OFFLine")};
  l.lock = {QStringLiteral("L"), ButtonGrey, colour::Black, QStringLiteral("Lock Faders")};
  l.connection.on = true;
  l.a = channel(QStringLiteral("CH A"), -6, -20);
  l.b = channel(QStringLiteral("CH B"), -12, -4);
  // Channel B shows clip lit and a pressed red, lowered mute, while channel A keeps the released
  // grey, raised mute. One block thus carries both looks.
  l.b.clip.on = true;
  l.b.mute = {QStringLiteral("M"), colour::Red, colour::White, {}, true, true, true, Bevel::Lowered};
  l.meterTop = {QStringLiteral("0"), colour::Black, true, colour::Silver, {}};
  l.meterBottom = {QStringLiteral("-40"), colour::Black, true, colour::Silver, {}};
  return l;
}

// A bridged block names channel A "BRIDGE" and hides channel B's name and threshold column.
inline AmpBlockLook bridged(int position) {
  AmpBlockLook l = amp(position);
  l.bridged = true;
  l.a.name.text = QStringLiteral("BRIDGE");
  l.b.name.visible = false;
  l.thresholds.columnBVisible = false;
  return l;
}

// The threshold panel shown, thresholds 4 and 16 ohms on both channels, arrows enabled.
inline AmpBlockLook withThresholds(AmpBlockLook l) {
  l.thresholds.visible = true;
  l.thresholds.adjustButtonVisible = false;
  l.thresholds.hideButtonVisible = true;
  l.thresholds.a = {QStringLiteral("16"),
                    QStringLiteral("4"),
                    16,
                    4,
                    true,
                    {QStringLiteral("Auto"), 0xBBBBBB, colour::Black, {}}};
  // Channel B copies channel A's thresholds; a caller may then override either one.
  l.thresholds.b = l.thresholds.a;
  return l;
}

inline ZoneStripLook zone(int z) {
  ZoneStripLook s;
  s.visible = true;
  // Slots count from zero: zone 1 is slot 0.
  s.slot = z - 1;
  s.name = {QStringLiteral("Group %1").arg(z), colour::Black, true, LightBlue, {}};
  s.fader = {-4, QStringLiteral("2.0"), true, colour::Black};
  // "On" is lime and "Off" silver, and solo is pressed yellow, giving a strip with its states lit.
  s.on = {QStringLiteral("On"), colour::Lime, colour::Black,
          QStringLiteral("Click to Power On Group's Amps")};
  s.off = {QStringLiteral("Off"), colour::Silver, colour::Black,
           QStringLiteral("Click to Power Off Group's Amps")};
  s.mute = {QStringLiteral("M"), ButtonGrey, colour::Black, {}};
  s.solo = {QStringLiteral("S"), colour::Yellow, colour::Black, {}, true, true, true, Bevel::None};
  s.attenuation.on = true;
  return s;
}

inline MasterStripLook master() {
  // Only these fields are set; the rest keep the defaults of MasterStripLook. "On" is lime, "Off"
  // silver, and the attenuation and load-alarm lights are on.
  MasterStripLook m;
  m.on.colour = colour::Lime;
  m.off.colour = colour::Silver;
  m.attenuation.on = true;
  m.loadAlarm.on = true;
  return m;
}

}  // namespace corvane::ui::sample

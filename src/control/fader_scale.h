// The fader scale: 36 positions (-35..0) to attenuation codes and shown decibels, and back;
// the composition of the attenuation bytes and the reading of a reported byte.
#pragma once

#include <QChar>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace corvane::fader {

inline constexpr int kBottom = -35;
inline constexpr int kTop = 0;
inline constexpr int kMuteBit = 0x80;

// Nearest whole position within -35..0 (halves away from zero, as the slider rounds).
int nearestPosition(double position);
// Code sent for a whole position (clamped into the scale).
int code(int position);
// Decibels shown for a whole position (clamped into the scale).
double decibels(int position);
// The position that attenuates at least `db` decibels, the least of those (never a louder
// one); beyond 80 dB the bottom. Nothing for a value that is not a number or below 0.
std::optional<int> positionForDecibels(double db);
// Position of a code: 0 or less gives 0, 1..18 give minus the code, table codes their
// position; any other code (set at the front panel) the nearest row with at least its
// attenuation, never a louder one, and codes beyond the table the bottom.
int codeToFader(int code);
// The dB text: one decimal, or none from 100 up; doubled for channel A of a bridged amplifier.
QString decibelText(int position, bool doubled, QChar decimalSeparator);

// One channel byte of SetAttenuation from the channel value (bit 7 when the channel is muted)
// and the zone value (bit 7 when the zone is muted). A sum that would reach bit 7 mutes instead.
quint8 composeByte(int channel, int zone);

// What a reported byte says about the channel, given the zone value the amplifiers report.
enum class ChannelState {
  Unmuted = 1,        // not muted
  ZoneMuted = 2,      // muted through the zone
  ChannelMuted = 3,   // the channel itself is muted
  OverflowMuted = 4,  // muted because channel plus zone overflowed
};
struct Derived {
  int code = 0;  // the channel's own code
  ChannelState state = ChannelState::Unmuted;
};
Derived derive(int reported, int zone);

}  // namespace corvane::fader

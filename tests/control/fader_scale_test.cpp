// The fader scale both ways, the dB texts and the byte composition.
#include "control/fader_scale.h"

#include <gtest/gtest.h>

namespace corvane::fader {
namespace {

TEST(FaderScale, TableRowsBothWays) {
  struct Row {
    int position;
    int code;
    const char* text;
  };
  const Row rows[] = {{0, 0, "0.0"},      {-1, 1, "0.5"},     {-7, 7, "3.5"},     {-18, 18, "9.0"},
                      {-19, 20, "10.0"},  {-20, 22, "11.0"},  {-21, 24, "12.0"},  {-22, 28, "14.0"},
                      {-23, 32, "16.0"},  {-24, 36, "18.0"},  {-25, 40, "20.0"},  {-26, 52, "26.0"},
                      {-27, 64, "32.0"},  {-28, 76, "38.0"},  {-29, 88, "44.0"},  {-30, 98, "50.0"},
                      {-31, 104, "56.0"}, {-32, 110, "62.0"}, {-33, 116, "68.0"}, {-34, 122, "74.0"},
                      {-35, 126, "80.0"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.position);
    EXPECT_EQ(code(r.position), r.code);
    EXPECT_EQ(decibelText(r.position, false, QLatin1Char('.')), QString::fromLatin1(r.text));
    EXPECT_EQ(codeToFader(r.code), r.position);
  }
  // Every position survives the round trip.
  for (int p = kBottom; p <= kTop; ++p) EXPECT_EQ(codeToFader(code(p)), p) << p;
}

TEST(FaderScale, CodesOutsideTheTableTakeTheNearestRowThatIsNotLouder) {
  const std::pair<int, int> cases[] = {{-5, 0},    {0, 0},     {19, -19}, {21, -20}, {23, -21},
                                       {25, -22},  {41, -26},  {97, -30}, {99, -31}, {100, -31},
                                       {123, -35}, {127, -35}, {200, -35}};
  for (auto [c, position] : cases) EXPECT_EQ(codeToFader(c), position) << c;
  // On the amplifier's own scale (half decibels up to 96, then code minus 48) no code within
  // the table's reach comes back louder.
  auto decibelsOfCode = [](int c) { return c <= 96 ? c / 2.0 : c - 48.0; };
  for (int c = 0; c <= 126; ++c) EXPECT_GE(decibelsOfCode(code(codeToFader(c))), decibelsOfCode(c)) << c;
}

TEST(FaderScale, TextsDoubledAndWithTheLocaleSeparator) {
  EXPECT_EQ(decibelText(-10, true, QLatin1Char('.')), "10.0");  // bridged channel A
  EXPECT_EQ(decibelText(-35, true, QLatin1Char('.')), "160");   // no decimals from 100 up
  EXPECT_EQ(decibelText(-7, false, QLatin1Char(',')), "3,5");
  EXPECT_EQ(decibelText(-33, true, QLatin1Char(',')), "136");
  // A separator of another script, and positions beyond the scale (clamped).
  EXPECT_EQ(decibelText(-7, false, QChar(0x066B)), QString::fromUtf8("3\u066B5"));
  EXPECT_EQ(decibelText(-40, false, QLatin1Char(',')), "80,0");
  EXPECT_EQ(decibelText(3, true, QLatin1Char('.')), "0.0");
}

TEST(FaderScale, PositionsRoundAndClamp) {
  EXPECT_EQ(nearestPosition(-6.4), -6);
  EXPECT_EQ(nearestPosition(-6.6), -7);
  EXPECT_EQ(nearestPosition(-80), -35);
  EXPECT_EQ(nearestPosition(4), 0);
  EXPECT_EQ(nearestPosition(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(FaderScale, ComposeAddsTheZoneAndOverflowsToMute) {
  EXPECT_EQ(composeByte(10, 6), 16);
  EXPECT_EQ(composeByte(116, 20), 244);  // 136 would reach bit 7: muted instead
  EXPECT_EQ(composeByte(107, 20), 127);  // the largest sum that still fits
  EXPECT_EQ(composeByte(108, 20), 108 | 0x80);
  EXPECT_EQ(composeByte(10 | 0x80, 6), 10 | 0x80);  // a muted channel keeps its own code
  EXPECT_EQ(composeByte(10, 6 | 0x80), 10 | 0x80);  // a muted zone mutes with the own code
}

TEST(FaderScale, DeriveTellsTheFourStates) {
  EXPECT_EQ(derive(26, 6).code, 20);
  EXPECT_EQ(derive(26, 6).state, ChannelState::Unmuted);
  EXPECT_EQ(derive(10 | 0x80, 6 | 0x80).state, ChannelState::ZoneMuted);
  EXPECT_EQ(derive(10 | 0x80, 6 | 0x80).code, 10);
  EXPECT_EQ(derive(244, 20).state, ChannelState::OverflowMuted);
  EXPECT_EQ(derive(244, 20).code, 116);
  EXPECT_EQ(derive(10 | 0x80, 6).state, ChannelState::ChannelMuted);
  EXPECT_EQ(derive(107 | 0x80, 20).state, ChannelState::ChannelMuted);  // 127 still fits
  EXPECT_EQ(derive(108 | 0x80, 20).state, ChannelState::OverflowMuted);
}

}  // namespace
}  // namespace corvane::fader

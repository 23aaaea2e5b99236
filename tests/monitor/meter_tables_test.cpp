// Fixed tables, rounding and the three smoothing filters.
#include "monitor/meter_tables.h"
#include "monitor/filters.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvane {
namespace {

TEST(MeterTables, RoundHalfDownSendsTiesToTheLowerValue) {
  struct Case {
    double x;
    int decimals;
    double expected;
  };
  const Case cases[] = {
      {2.5, 0, 2},    {2.51, 0, 3},   {3.5, 0, 3}, {-2.5, 0, -3}, {-2.4, 0, -2},
      {1.25, 1, 1.2}, {1.26, 1, 1.3}, {7.0, 0, 7}, {0.0, 0, 0},   {3386.0, 0, 3386},
  };
  // EXPECT_DOUBLE_EQ allows a few units in the last place, so a result like 1.2 need not match the
  // literal bit for bit; streaming x names the case that failed.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(roundHalfDown(c.x, c.decimals), c.expected) << c.x;
}

// The fixed points pin the ends and the steps: bytes 0 and 1 both give -24, 15 and 16 both give 0
// because 15.61 lies between them, 104 is the last byte at 16 (20 x log10(6.66) = 16.47) and 105
// gives 17 (16.56), and 255 tops out at 24.
TEST(MeterTables, RawToDbuFollowsTheLogarithmOfByteOver15_61) {
  EXPECT_EQ(rawToDbu(0), -24);
  EXPECT_EQ(rawToDbu(1), -24);
  EXPECT_EQ(rawToDbu(12), -2);
  EXPECT_EQ(rawToDbu(13), -2);
  EXPECT_EQ(rawToDbu(15), 0);
  EXPECT_EQ(rawToDbu(16), 0);
  EXPECT_EQ(rawToDbu(104), 16);
  EXPECT_EQ(rawToDbu(105), 17);
  EXPECT_EQ(rawToDbu(233), 23);
  EXPECT_EQ(rawToDbu(255), 24);
  // Every byte from 2 up agrees with the formula it was made from.
  for (int b = 2; b <= 255; ++b) {
    // The loop starts at 2 because byte 0 has no finite logarithm and is pinned above; std::lround
    // rounds halves away from zero, unlike roundHalfDown.
    EXPECT_EQ(rawToDbu(b), int(std::lround(20 * std::log10(b / 15.61)))) << b;
  }
}

// Indices outside 0 to 1000, negative or past the end, read as 0 instead of failing, so a caller
// cannot tell them from a real zero entry.
TEST(MeterTables, HeadroomEntries) {
  EXPECT_EQ(headroomEntry(0), 0);
  EXPECT_EQ(headroomEntry(9), 0);
  EXPECT_EQ(headroomEntry(10), 0);
  EXPECT_EQ(headroomEntry(20), 12);
  EXPECT_EQ(headroomEntry(1000), 80);
  EXPECT_EQ(headroomEntry(-5), 0);
  EXPECT_EQ(headroomEntry(1001), 0);
}

// Code 40 gives 20 dB, a factor of exactly 10, and 96 gives 48 dB; from 97 the step changes so the
// dB value is the code minus 48, and 127 is checked at 104 dB; the tolerance widens because the
// factor grows to about 1.6e5.
TEST(MeterTables, AttenuationFactorOfEachCodeRange) {
  EXPECT_DOUBLE_EQ(attenuationFactor(0), 1.0);
  EXPECT_NEAR(attenuationFactor(40), 10.0, 1e-9);  // 20 dB
  EXPECT_NEAR(attenuationFactor(96), std::pow(10.0, 48.0 / 20), 1e-6);
  EXPECT_NEAR(attenuationFactor(97), std::pow(10.0, 49.0 / 20), 1e-6);  // code minus 48
  EXPECT_NEAR(attenuationFactor(127), std::pow(10.0, 104.0 / 20), 1e-3);
  EXPECT_DOUBLE_EQ(attenuationFactor(0x80 | 40), attenuationFactor(40));  // the mute bit
}

// 0.0228 and 0.0227 straddle the edge between positions 0 and 1, and a ratio far above 1, such as
// 16, still gives the top position 16; position 0 is labelled minus infinity rather than a number.
TEST(MeterTables, DialPositionsAndLabels) {
  EXPECT_EQ(dialPosition(0.95), 16);
  EXPECT_EQ(dialPosition(0.9434), 15);  // not above the threshold of 16
  EXPECT_EQ(dialPosition(0.5), 8);
  EXPECT_EQ(dialPosition(0.54), 9);
  EXPECT_EQ(dialPosition(0.0228), 1);
  EXPECT_EQ(dialPosition(0.0227), 0);
  EXPECT_EQ(dialPosition(16), 16);
  EXPECT_EQ(dialLabel(0), QStringLiteral("-\u221E"));
  EXPECT_EQ(dialLabel(1), "-20");
  EXPECT_EQ(dialLabel(11), "-4");
  EXPECT_EQ(dialLabel(16), "0");
}

// Each row pairs a raw byte with a volts label held as a C string, hence EXPECT_STREQ; two zero
// codes give index 0.
TEST(MeterTables, FullScaleIndexUsesTheSmallerCodeAndClamps) {
  EXPECT_EQ(fullScaleIndex(32, 6, 10), 3);
  EXPECT_EQ(fullScaleRow(32, 3).raw, 183);
  EXPECT_STREQ(fullScaleRow(32, 3).volts, "9.1");
  EXPECT_EQ(fullScaleIndex(38, 40, 40), 12);
  EXPECT_EQ(fullScaleRow(38, 12).raw, 255);
  EXPECT_EQ(fullScaleIndex(32, 40, 60), 6);
  EXPECT_EQ(fullScaleIndex(32, 0, 0), 0);
}

// Model 7's name keeps its padding spaces, and index -1 still returns a row (clip margin 10), so
// out-of-range models do not fail; mainsFactor is compared exactly, so the table must hold that
// same double literal.
TEST(MeterTables, ModelRows) {
  EXPECT_STREQ(modelInfo(4).name, "KRM 6.8");
  EXPECT_STREQ(modelInfo(7).name, " V2700 ");
  EXPECT_STREQ(modelInfo(3).serialCode, "51T");
  EXPECT_EQ(modelInfo(0).powerFactor, 0);
  EXPECT_EQ(modelInfo(9).mainsFactor, 1.2111);
  EXPECT_EQ(modelInfo(-1).clipMargin, 10);
}

// Four samples leave filtered untouched at 0; the fifth closes a window, sets filtered to 8 and
// resets windowMin to 100 for the next window.
TEST(ImpedanceFilter, FiveSamplesMakeAWindowAndARiseIsDamped) {
  ImpedanceFilter f;
  float filtered = 0;
  for (int i = 0; i < 4; ++i) impedanceSample(f, filtered, 8);
  EXPECT_EQ(filtered, 0);  // no window yet
  impedanceSample(f, filtered, 8);
  EXPECT_FLOAT_EQ(filtered, 8);
  EXPECT_EQ(f.windowMin, 100);
  for (float z : {12.0F, 10.0F, 11.0F, 14.0F, 10.5F}) impedanceSample(f, filtered, z);
  // 10 is the smallest sample of that second window, and a rise moves only a fifth of the way from
  // the previous value.
  EXPECT_FLOAT_EQ(f.ring[1], 8.4F);  // 0.2 x 10 + 0.8 x 8
  // 8.2 is the mean of the two ring entries filled so far, 8 and 8.4.
  EXPECT_FLOAT_EQ(filtered, 8.2F);
}

// Five windows of 8 fill the ring, so the sixth window wraps around and overwrites ring[0]; a fall
// goes past the new value, 3.6 for a drop to 4, and filtered becomes the mean of all five entries.
TEST(ImpedanceFilter, AFallIsOvershotAndTheRingMovesAfterFiveWindows) {
  ImpedanceFilter f;
  float filtered = 0;
  auto window = [&](float z) {
    for (int i = 0; i < 5; ++i) impedanceSample(f, filtered, z);
  };
  for (int i = 0; i < 5; ++i) window(8);
  EXPECT_FLOAT_EQ(filtered, 8);
  window(4);  // 1.1 x 4 - 0.1 x 8 = 3.6 replaces the oldest 8
  EXPECT_FLOAT_EQ(f.ring[0], 3.6F);
  EXPECT_NEAR(filtered, (4 * 8 + 3.6) * 0.2, 1e-5);
}

// Five samples leave filtered at 0 and the sixth sets it; after 100 samples of 4 the mean has let
// go of the earlier 2s to within 1e-4.
TEST(GainFilter, FillsThenMovesAndDiscardsAfterARestart) {
  MeanFilter<kGainWindow> f;
  float filtered = 0;
  for (int i = 0; i < 5; ++i) gainSample(f, filtered, 2);
  EXPECT_EQ(filtered, 0);  // more than five samples are needed
  gainSample(f, filtered, 2);
  EXPECT_FLOAT_EQ(filtered, 2);
  for (int i = 0; i < 100; ++i) gainSample(f, filtered, 4);
  EXPECT_NEAR(filtered, 4, 1e-4);

  // After restartGain the following 50 samples are all dropped, with count held at 0 and filtered
  // at 0, and only then do six more samples refill the mean.
  restartGain(f, filtered);
  for (int i = 0; i < 50; ++i) gainSample(f, filtered, 1);
  EXPECT_EQ(filtered, 0);
  EXPECT_EQ(f.count, 0);
  for (int i = 0; i < 6; ++i) gainSample(f, filtered, 1);
  EXPECT_FLOAT_EQ(filtered, 1);
}

// For each ratio, six samples are stored without output, then 300 more settle the mean; 0.02 lies
// below the 0.0227 edge, so it settles on position 0, and 0.95 on the top position 16.
TEST(KnobFilter, SteadyRatiosSettleOnTheirDialPositions) {
  struct Case {
    float ratio;
    int position;
  };
  for (const Case c : {Case{0.95F, 16}, Case{0.02F, 0}}) {
    MeanFilter<kKnobWindow> f;
    float filtered = 0;
    for (int i = 0; i < 6; ++i) knobSample(f, filtered, c.ratio);
    EXPECT_EQ(filtered, 0);  // the first six are only stored
    for (int i = 0; i < 300; ++i) knobSample(f, filtered, c.ratio);
    EXPECT_EQ(dialPosition(filtered), c.position) << c.ratio;
  }
}

}  // namespace
}  // namespace corvane

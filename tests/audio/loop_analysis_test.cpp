// The loop finder and the zero-crossing snap on made signals whose best
// loop is known.

#include <gtest/gtest.h>

#include <cmath>

#include "audio/loop_analysis.h"
#include "support/sounding_disk.h"

namespace tonarc::testing {
namespace {

TEST(LoopFinder, ASineWhosePeriodDividesTheRangeLoopsWholePeriodsWithoutASeam) {
  const uint32_t period = 100;
  const auto sine = periodicSine(20000, period, 16000, 0.3);
  // Asked near a point that is no whole number of periods from the end.
  const std::optional<FoundLoop> found = findLoop(sine, 0, 20000, 15037);
  ASSERT_TRUE(found);
  EXPECT_EQ((20000 - found->loop) % period, 0u) << found->loop;
  EXPECT_EQ(found->loop, 15000u);  // of the seamless ones, the nearest to where it was asked
  EXPECT_EQ(found->error.total(), 0.0);
  // Between whole periods the seam steps.
  EXPECT_GT(seamError(sine, 0, 20000, 15050)->total(), 1000.0);
}

TEST(LoopFinder, NoiseOnTheSineLeavesTheLoopOnAWholePeriod) {
  const uint32_t period = 75;
  auto signal = sineSamples(30000, period, 12000);
  const auto noise = noiseSamples(30000, 3, 300);  // 2.5% of the sine
  for (size_t i = 0; i < signal.size(); ++i) signal[i] = twelveBit(signal[i] + noise[i]);
  const std::optional<FoundLoop> found = findLoop(signal, 0, 30000, 20000);
  ASSERT_TRUE(found);
  const uint32_t offset = (30000 - found->loop) % period;
  EXPECT_TRUE(offset == 0 || offset == 1 || offset == period - 1) << found->loop;
}

TEST(LoopFinder, ADecayingToneLoopsItsLastPeriod) {
  // Each period 0.6% quieter than the one before: the loop of one period
  // joins the closest amplitudes.
  const uint32_t period = 50;
  std::vector<int16_t> decaying(12000);
  for (size_t i = 0; i < decaying.size(); ++i) {
    const double amplitude = 30000 * std::exp(-static_cast<double>(i) / 8000.0);
    decaying[i] = twelveBit(static_cast<int>(std::lround(amplitude * std::sin(2 * kPi * i / period))));
  }
  const std::optional<FoundLoop> found = findLoop(decaying, 0, 12000, 6000);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->loop, 12000u - period);
}

TEST(LoopFinder, TheWindowAndTheShortestLoopBoundTheSearch) {
  const auto sine = periodicSine(20000, 100);
  LoopSearch search;
  search.window = 1000;
  search.shortest = 150;
  const std::optional<FoundLoop> found = findLoop(sine, 0, 20000, 0, search);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->loop, 19000u);  // the seamless point nearest 0 within the window
  search.window = 120;             // every point of the window makes a loop too short
  EXPECT_FALSE(findLoop(sine, 0, 20000, 0, search));
  EXPECT_FALSE(findLoop(sine, 0, 20, 0));  // too few samples to compare a seam
}

TEST(ZeroCrossing, TheLoopPointGoesToTheNearestCrossingOfTheEndsSlope) {
  const uint32_t period = 100;
  // A sine that rises through zero at 0, 100, 200, ... and falls at 50, 150, ...
  const auto sine = sineSamples(10000, period);
  // Rising into an end at a whole period; falling into an end half a period later.
  ASSERT_EQ(slopeAtEnd(sine, 0, 9000), Slope::Rising);
  ASSERT_EQ(slopeAtEnd(sine, 0, 9060), Slope::Falling);
  EXPECT_EQ(snapLoopToZeroCrossing(sine, 0, 9000, 4030), 4000u);
  EXPECT_EQ(snapLoopToZeroCrossing(sine, 0, 9000, 4070), 4100u);
  EXPECT_EQ(snapLoopToZeroCrossing(sine, 0, 9060, 4030), 4050u);
  // Whatever the crossing found, the samples either side of it have the slope asked.
  const uint32_t snapped = *zeroCrossingNear(sine, 0, 9000, 3333, Slope::Falling);
  EXPECT_GT(sine[snapped - 1], 0);
  EXPECT_LE(sine[snapped], 0);
  // Nothing crosses zero: nothing to snap to.
  const std::vector<int16_t> positive(1000, 500);
  EXPECT_FALSE(snapLoopToZeroCrossing(positive, 0, 1000, 500));
}

TEST(Seam, TheSamplesEitherSideOfTheJoint) {
  std::vector<int16_t> s(100);
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(i);
  const Seam seam = seamOf(s, 10, 90, 40, 5);
  EXPECT_EQ(seam.beforeEnd, (std::vector<int16_t>{85, 86, 87, 88, 89}));
  EXPECT_EQ(seam.afterLoop, (std::vector<int16_t>{40, 41, 42, 43, 44}));
  // A loop near the end gives what there is up to it.
  EXPECT_EQ(seamOf(s, 10, 90, 88, 5).afterLoop, (std::vector<int16_t>{88, 89}));
  EXPECT_TRUE(seamOf(s, 50, 50, 50, 5).beforeEnd.empty());
}

}  // namespace
}  // namespace tonarc::testing

#include "wave/sample_conversion.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace tonarc {
namespace {

std::array<uint8_t, kPcmBlockBytes> pcmOf(const std::vector<int>& samples) {
  std::array<uint8_t, kPcmBlockBytes> pcm{};
  for (size_t i = 0; i < samples.size(); ++i) setPcmSample(pcm, i, static_cast<int16_t>(samples[i]));
  return pcm;
}

TEST(SampleConversion, PacksAPairIntoThreeBytesAndBack) {
  auto pcm = pcmOf({0x1234, static_cast<int16_t>(0xABCD)});
  std::array<uint8_t, kBlockBytes> packed{};
  packBlock(pcm, packed);
  EXPECT_EQ(packed[0], 0x12);
  EXPECT_EQ(packed[1], 0x3C);
  EXPECT_EQ(packed[2], 0xAB);

  std::array<uint8_t, kPcmBlockBytes> back{};
  back.fill(0x55);
  unpackBlock(packed, back);
  EXPECT_EQ(static_cast<uint16_t>(pcmSample(back, 0)), 0x1230);
  EXPECT_EQ(static_cast<uint16_t>(pcmSample(back, 1)), 0xABC0);
}

// Every 16-bit value, in every position of a block: a round trip clears the
// low four bits and changes nothing else, and the packed bytes are exactly
// the layout (A high, A mid | B low, B high).
TEST(SampleConversion, RoundTripOfEveryValueClearsOnlyTheLowFourBits) {
  std::array<uint8_t, kPcmBlockBytes> pcm{}, back{};
  std::array<uint8_t, kBlockBytes> packed{};
  for (uint32_t base = 0; base < 0x10000; base += kSamplesPerBlock) {
    for (int i = 0; i < kSamplesPerBlock; ++i) {
      setPcmSample(pcm, i, static_cast<int16_t>((base + static_cast<uint32_t>(i) * 7919u) & 0xFFFF));
    }
    packBlock(pcm, packed);
    for (int p = 0; p < kBlockBytes / 3; ++p) {
      auto a = static_cast<uint16_t>(pcmSample(pcm, 2 * p));
      auto b = static_cast<uint16_t>(pcmSample(pcm, 2 * p + 1));
      ASSERT_EQ(packed[3 * p], a >> 8);
      ASSERT_EQ(packed[3 * p + 1], (a & 0xF0) | ((b & 0xFF) >> 4));
      ASSERT_EQ(packed[3 * p + 2], b >> 8);
    }
    unpackBlock(packed, back);
    for (int i = 0; i < kSamplesPerBlock; ++i) {
      ASSERT_EQ(static_cast<uint16_t>(pcmSample(back, i)),
                static_cast<uint16_t>(pcmSample(pcm, i)) & 0xFFF0)
          << "sample " << i << " of block from " << base;
    }
  }
}

TEST(SampleConversion, ExtremesComeBackTruncatedTowardsMinusInfinity) {
  auto pcm = pcmOf({0x7FFF, static_cast<int16_t>(0x800F), -1, -16, 15});
  std::array<uint8_t, kBlockBytes> packed{};
  std::array<uint8_t, kPcmBlockBytes> back{};
  packBlock(pcm, packed);
  unpackBlock(packed, back);
  EXPECT_EQ(static_cast<uint16_t>(pcmSample(back, 0)), 0x7FF0);
  EXPECT_EQ(static_cast<uint16_t>(pcmSample(back, 1)), 0x8000);
  EXPECT_EQ(static_cast<uint16_t>(pcmSample(back, 2)), 0xFFF0);
  EXPECT_EQ(pcmSample(back, 3), -16);
  EXPECT_EQ(pcmSample(back, 4), 0);
}

TEST(SampleConversion, Widens8BitInPlace) {
  std::vector<uint8_t> buffer(2 * 256, 0xEE);
  for (int v = 0; v < 256; ++v) buffer[v] = static_cast<uint8_t>(v);
  widen8Bit(buffer, 256);
  for (int v = 0; v < 256; ++v) {
    uint16_t want = v == 0 ? 0 : static_cast<uint16_t>((v - 128) * 256);
    EXPECT_EQ(static_cast<uint16_t>(pcmSample(buffer, v)), want) << v;
  }
  EXPECT_EQ(static_cast<uint16_t>(pcmSample(buffer, 0x01)), 0x8100);
  EXPECT_EQ(static_cast<uint16_t>(pcmSample(buffer, 0x80)), 0x0000);
  EXPECT_EQ(static_cast<uint16_t>(pcmSample(buffer, 0xFF)), 0x7F00);
}

TEST(SampleConversion, LocatesSampleAddresses) {
  struct Case {
    int bank, firstUnit;
    uint32_t s;
    int sector, index;
  };
  const Case cases[] = {
      {1, 3, 12288, 936, 0},            // unit 4 of bank B
      {0, 0, 3073, 144 + 9, 1},         // block 1, the B word of pair 0
      {0, 2, 0, 216, 0},
      {0, 2, 5000, 216 + 9, 1928},
      {0, 0, 12287, 144 + 27, 3071},    // the last sample of unit 0
      {1, 17, 12287, 1431, 3071},       // the last sample of the disk
  };
  for (const Case& c : cases) {
    SampleLocation at = locateSample(c.bank, c.firstUnit, c.s);
    EXPECT_EQ(at.sector, c.sector) << c.s;
    EXPECT_EQ(at.index, c.index) << c.s;
  }
}

}  // namespace
}  // namespace tonarc

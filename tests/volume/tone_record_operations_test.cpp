#include "volume/tone_fields.h"
#include "volume/tone_record.h"
#include "volume/volume.h"

#include "support/memory_blocks.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

namespace tonarc {
namespace {

TEST(ToneBlock, SampleAddressesAreBigEndianTwentyFourBits) {
  std::array<uint8_t, kToneBlockBytes> block;
  block.fill(0xAB);
  writeSampleAddress(block.data(), tone::kStart, tone::kBankSamples);
  EXPECT_EQ(block[16], 0x03);
  EXPECT_EQ(block[17], 0x60);
  EXPECT_EQ(block[18], 0x00);
  EXPECT_EQ(block[15], 0xAB);
  EXPECT_EQ(block[19], 0xAB);
  EXPECT_EQ(readSampleAddress(block.data(), tone::kStart), 221184u);

  writeSampleAddress(block.data(), tone::kLoop, 0x12345678);  // bits above 23 dropped
  EXPECT_EQ(block[22], 0x34);
  EXPECT_EQ(block[23], 0x56);
  EXPECT_EQ(block[24], 0x78);
  EXPECT_EQ(readSampleAddress(block.data(), tone::kLoop), 0x345678u);
  EXPECT_EQ(block[25], 0xAB);

  writeSampleAddress(block.data(), tone::kEnd, 0xFFFFFF);
  EXPECT_EQ(readSampleAddress(block.data(), tone::kEnd), 0xFFFFFFu);
}

TEST(ToneBlock, NoteNames) {
  struct Case {
    int note;
    std::string_view name;
  };
  const Case cases[] = {
      {72, "C-5"}, {61, "C#4"}, {71, "H-4"}, {255, "D#0"}, {120, "C-9"}, {132, "C-0"}, {12, "C-0"},
      {23, "H-0"}, {70, "A#4"}, {66, "F#4"}, {0, "C--"},   {1, "C#-"},   {11, "H--"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatNoteName(static_cast<uint8_t>(c.note)), c.name) << c.note;
  }
  for (int n = 0; n < 256; ++n) EXPECT_EQ(formatNoteName(static_cast<uint8_t>(n)).size(), 3u);
}

TEST(ToneBlock, FreeSlotTemplate) {
  std::array<uint8_t, kToneBlockBytes> block;
  block.fill(0xEE);
  fillFreeSlotTemplate(block.data(), 17);

  std::map<int, uint8_t> expected = {
      {8, 0},     {9, 17},    {10, 1},    {12, 72},   {13, 2},    {25, 2},    {28, 88},
      {29, 1},    {38, 127},  {45, 2},    {48, 2},    {49, 1},    {50, 1},    {51, 1},
      {52, 2},    {53, 127},  {54, 127},  {55, 127},  {56, 127},  {58, 127},  {60, 127},
      {62, 127},  {64, 127},  {66, 127},  {68, 127},  {85, 4},    {89, 2},    {105, 1},
      {106, 2},   {107, 1},   {108, 2},   {109, 127}, {110, 127}, {111, 127}, {112, 127},
      {114, 127}, {116, 127}, {118, 127}, {120, 127}, {122, 127}, {124, 127}, {125, 1},
  };
  for (int i = 0; i < 8; ++i) expected[i] = ' ';
  for (int i = 0; i < kToneBlockBytes; ++i) {
    uint8_t want = expected.contains(i) ? expected[i] : 0;
    EXPECT_EQ(block[i], want) << "byte " << i;
  }

  // As the fields read it.
  EXPECT_EQ(block[tone::kRateCode], 0);
  EXPECT_EQ(formatNoteName(block[tone::kOrigTone]), "C-5");
  EXPECT_EQ(block[tone::kBank], tone::kFreeBank);
  EXPECT_EQ(block[tone::kLoopMode], 2);
  EXPECT_EQ(block[tone::kLfoRate], 88);
  EXPECT_EQ(block[tone::kOutLevel], 0);
  EXPECT_EQ(block[tone::kPitchFollow], 1);
  EXPECT_EQ(readSampleAddress(block.data(), tone::kEnd), 0u);
}

TEST(ToneBlock, ResetToFreeSlotTouchesOnlyItsSlotAndSyncsTheDirectory) {
  NoPrompts prompts;
  testing::MemoryVolume memory({}, prompts);
  Volume& drive = *memory;
  drive.toneAreaBuffer.fill(0x55);
  drive.directoryBuffer.fill(0x66);
  drive.resetToFreeSlot(31);

  std::array<uint8_t, kToneBlockBytes> expected;
  fillFreeSlotTemplate(expected.data(), 31);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), drive.toneBlock(31)));
  EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + 16, drive.directoryEntry(31)));
  EXPECT_EQ(drive.toneBlock(30)[127], 0x55);
  EXPECT_EQ(drive.directoryEntry(30)[15], 0x66);
  EXPECT_EQ(drive.toneBlock(31)[tone::kMainTone], 31);
}

TEST(ToneBlock, SyncCopiesTheFirstSixteenBytes) {
  NoPrompts prompts;
  testing::MemoryVolume memory({}, prompts);
  Volume& drive = *memory;
  uint8_t* block = drive.toneBlock(4);
  for (int i = 0; i < kToneBlockBytes; ++i) block[i] = static_cast<uint8_t>(i + 1);
  drive.syncDirectoryEntry(4);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(drive.directoryEntry(4)[i], i + 1);
  EXPECT_EQ(drive.directoryEntry(5)[0], 0);
  EXPECT_EQ(drive.directoryEntry(3)[15], 0);
}

}  // namespace
}  // namespace tonarc

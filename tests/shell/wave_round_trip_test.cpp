// A tone put to the PC with P and taken back with Ins keeps its samples (to
// the 12 bits the disk holds anyway), its loop and its parameters.

#include <gtest/gtest.h>

#include <cstring>

#include "support/app_harness.h"
#include "support/disk_builder.h"
#include "support/wave_bytes.h"
#include "volume/tone_fields.h"
#include "volume/volume.h"

namespace tonarc::testing {
namespace {

constexpr uint8_t kDown = 0x50, kUp = 0x48, kRight = 0x4D, kIns = 0x52;

const uint8_t* diskBlock(const AppHarness& h, int slot) {
  return h.floppy.disk.data() + sectors::kToneParameterArea * 512 + slot * 128;
}

TEST(WaveRoundTrip, ExportedAndImportedAgainTheToneIsTheSame) {
  struct Case {
    const char* what;
    int bank, firstUnit, unitCount, rateCode;
    uint32_t start, end, loop;
    bool all;  // "All" rather than "Tone"
    int intoBank;
  };
  const Case cases[] = {
      {"own range of a 15 kHz tone in bank B, into bank A", 1, 1, 2, 1, 1000, 20000, 15000, false,
       0},
      {"the whole area of a tone from address 0, into bank B", 0, 0, 3, 0, 0, 30001, 123, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Slot 0 fills three units of the bank imported into; slot 3 the units
    // before the tone's own area.
    DiskBuilder disk;
    disk.noisySamples(21).tone(0, "OTHER", c.intoBank, 0, 3);
    if (c.firstUnit > 0) disk.tone(3, "BEFORE", c.bank, 0, c.firstUnit);
    disk.tone(1, "ROUND", c.bank, c.firstUnit, c.unitCount, -1, c.rateCode)
        .addresses(1, c.start, c.end, c.loop)
        .blockByte(1, tone::kOutputAssign, 5)
        .blockByte(1, tone::kOrigTone, 61)
        .blockByte(1, tone::kLoopMode, 0);
    for (int i = 26; i < 128; ++i) disk.blockByte(1, i, static_cast<uint8_t>((i * 13) & 0x7F));
    AppHarness h;
    h.floppy.disk = disk.bytes();
    h.console.type("d\r");
    h.console.extended(kDown);
    h.console.type("p");
    if (!c.all) h.console.extended(kRight);
    h.console.type("\r");
    ASSERT_FALSE(h.runScript());
    ASSERT_TRUE(std::filesystem::exists(h.home.path() / "WAVES" / "ROUND.wav"));

    // Into free slot 2: the bank, the one WAVE file, Create!.
    h.console.extended(kDown);
    h.console.extended(kIns);
    if (c.intoBank == 1) h.console.extended(kRight);
    h.console.type("\r\r");
    h.console.extended(kRight);
    h.console.type("\r");
    h.console.extended(kUp);
    ASSERT_FALSE(h.runScript());

    const uint8_t* was = disk.toneBlock(1);
    const uint8_t* now = diskBlock(h, 2);
    ASSERT_EQ(now[tone::kBank], c.intoBank);
    const uint32_t length = c.end - c.start;
    EXPECT_EQ(std::memcmp(now, "ROUND   ", 8), 0);
    EXPECT_EQ(readSampleAddress(now, tone::kStart), 0u);
    EXPECT_EQ(readSampleAddress(now, tone::kEnd), length);
    EXPECT_EQ(readSampleAddress(now, tone::kLoop), c.loop - c.start);
    EXPECT_EQ(now[tone::kRateCode], c.rateCode);
    EXPECT_EQ(now[tone::kMainTone], 2);
    EXPECT_EQ(now[tone::kSubtone], 0);
    EXPECT_EQ(now[tone::kOutputAssign], 5);
    EXPECT_EQ(now[tone::kOrigTone], 61);
    EXPECT_EQ(std::memcmp(now + 25, was + 25, 128 - 25), 0);

    const int firstUnit = now[tone::kFirstUnit];
    EXPECT_EQ(firstUnit, 3);
    for (uint32_t a = 0; a < length; ++a) {
      ASSERT_EQ(diskSample(h.floppy.disk, c.intoBank, firstUnit, a),
                diskSample(disk.bytes(), c.bank, c.firstUnit, c.start + a))
          << "address " << a;
    }
    EXPECT_EQ(diskSample(h.floppy.disk, c.intoBank, firstUnit, length),
              diskSample(disk.bytes(), c.bank, c.firstUnit, c.loop));
    // The tone shows in the list.
    EXPECT_EQ(h.text(4, 41, 8), "ROUND   ");
  }
}

}  // namespace
}  // namespace tonarc::testing

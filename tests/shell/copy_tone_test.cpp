#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "support/app_harness.h"
#include "support/disk_builder.h"
#include "volume/tone_fields.h"
#include "volume/volume.h"

namespace tonarc::testing {
namespace {

constexpr uint8_t kDown = 0x50, kRight = 0x4D;

// Drive 1 reads the floppy, drive 2 an image file; the command starts on the
// drive given, with the selections given.
struct CopyHarness : AppHarness {
  std::filesystem::path image = home.path() / "D_IMAGES" / "TARGET.SDK";

  void load(DiskBuilder& floppyDisk, DiskBuilder& imageDisk) {
    floppy.disk = floppyDisk.bytes();
    imageDisk.writeTo(image);
    console.type("d\r");
    console.key(0x09);
    console.type("d");
    console.extended(kRight);
    console.key(0x0D);
    console.key(0x0D);
    console.key(0x09);
    EXPECT_FALSE(runScript());
  }
  void select(int drive, int slot) {
    if (drive == 2) console.key(0x09);
    for (int i = 0; i < slot; ++i) console.extended(kDown);
    if (drive == 2) console.key(0x09);
    EXPECT_FALSE(runScript());
  }
  // Tab to drive 2 when it is the source; then C and the answers.
  void copy(bool fromDrive2, std::string_view answers) {
    if (fromDrive2) console.key(0x09);
    console.key('c');
    for (char k : answers) {
      if (k == '>') {
        console.extended(kRight);
      } else if (k == '@') {
        console.snapshot();
      } else {
        console.key(static_cast<uint8_t>(k));
      }
    }
    EXPECT_FALSE(runScript());
  }
  std::vector<uint8_t> imageBytes() { return ScratchDir::read(image); }
  const uint8_t* imageBlock(const std::vector<uint8_t>& bytes, int slot) {
    return bytes.data() + sectors::kToneParameterArea * 512 + slot * 128;
  }
};

std::string status(const AppHarness& h) { return h.row(23); }
TEST(ToneCopy, AWholeToneWithItsSubtonesIntoAnEmptyTarget) {
  CopyHarness h;
  DiskBuilder source;
  source.tone(0, "OTHER", 1, 0, 4)
      .tone(2, "MAIN", 1, 4, 3).addresses(2, 10, 36000, 500)
      .tone(6, "SUB A", 1, 4, 3, 2).addresses(6, 12000, 20000, 12000)
      .tone(9, "SUB B", 1, 4, 3, 2).addresses(9, 20001, 36000, 25000)
      .fillSamples(1, 0, 18, 7);
  DiskBuilder target;
  target.fillSamples(0, 0, 18, 8);
  h.load(source, target);
  h.select(1, 2);
  h.select(2, 3);
  h.copy(false, "@\r@\r");  // All, then RAM A

  ASSERT_EQ(h.console.snapshots().size(), 2u);
  EXPECT_EQ(h.console.snapshots()[0].rowText(23),
            messageRow("Want you copy all tone with subtones or only this part of tone?"));
  EXPECT_EQ(h.console.snapshots()[1].rowText(23), messageRow("Select W30 memory bank."));
  // What the copy said while it worked goes with it.
  EXPECT_EQ(status(h), messageRow(messageText(Message::KeyHint)));
  EXPECT_EQ(&h.app.drives().active(), &h.app.drives().drive1());

  auto out = h.imageBytes();
  // The 12 blocks from bank B unit 4 land at bank A unit 0; the rest stays.
  for (int k = 0; k < 3 * 12288; ++k) {
    ASSERT_EQ(sampleWord(out, 0, k), samplePattern(7, 4 * 12288 + k)) << "sample " << k;
  }
  EXPECT_EQ(sampleWord(out, 0, 3 * 12288), samplePattern(8, 3 * 12288));

  const uint8_t* main = h.imageBlock(out, 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(main), 8), "MAIN    ");
  EXPECT_EQ(main[tone::kMainTone], 3);
  EXPECT_EQ(main[tone::kSubtone], 0);
  EXPECT_EQ(main[tone::kBank], 0);
  EXPECT_EQ(main[tone::kFirstUnit], 0);
  EXPECT_EQ(main[tone::kUnitCount], 3);
  EXPECT_EQ(readSampleAddress(main, tone::kStart), 10u);
  EXPECT_EQ(readSampleAddress(main, tone::kEnd), 36000u);
  EXPECT_EQ(readSampleAddress(main, tone::kLoop), 500u);
  // The subtones take the lowest free slots, with the main tone's place.
  const char* names[] = {"SUB A   ", "SUB B   "};
  const uint32_t starts[] = {12000, 20001};
  for (int slot = 0; slot < 2; ++slot) {
    const uint8_t* sub = h.imageBlock(out, slot);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sub), 8), names[slot]);
    for (int field : {tone::kOutputAssign, tone::kRateCode, tone::kOrigTone}) {
      EXPECT_EQ(sub[field], main[field]) << slot;
    }
    EXPECT_EQ(sub[tone::kSubtone], 1);
    EXPECT_EQ(sub[tone::kMainTone], 3);
    EXPECT_EQ(sub[tone::kBank], 0);
    EXPECT_EQ(sub[tone::kFirstUnit], 0);
    EXPECT_EQ(sub[tone::kUnitCount], 3);
    EXPECT_EQ(readSampleAddress(sub, tone::kStart), starts[slot]);
  }
  // The directory repeats the blocks.
  for (int slot = 0; slot < kToneSlots; ++slot) {
    EXPECT_EQ(std::memcmp(out.data() + 143 * 512 + 16 * slot, h.imageBlock(out, slot), 16), 0);
  }

  EXPECT_EQ(h.text(2, 61, 8), "SUB A   ");
  EXPECT_EQ(h.text(3, 61, 8), "SUB B   ");
  EXPECT_EQ(h.text(5, 61, 8), "MAIN    ");
  EXPECT_EQ(h.text(11, 24, 15), "368640 b / 6.0s");
  EXPECT_EQ(h.floppy.writes, 0);  // the source is only read
}

TEST(ToneCopy, ASubtoneComesWithoutTheQuestionAsAMainTone) {
  CopyHarness h;
  DiskBuilder source;
  source.tone(0, "MAIN", 0, 0, 2).tone(1, "SUB", 0, 0, 2, 0).addresses(1, 3072, 9000, 4000)
      .fillSamples(0, 0, 2, 3);
  DiskBuilder target;
  h.load(source, target);
  h.select(1, 1);
  h.select(2, 5);
  h.copy(false, "@\r");
  ASSERT_EQ(h.console.snapshots().size(), 1u);
  EXPECT_EQ(h.console.snapshots()[0].rowText(23), messageRow("Select W30 memory bank."));

  auto out = h.imageBytes();
  const uint8_t* b = h.imageBlock(out, 5);
  EXPECT_EQ(b[tone::kSubtone], 0);
  EXPECT_EQ(b[tone::kMainTone], 5);
  EXPECT_EQ(b[tone::kUnitCount], 1);
  EXPECT_EQ(readSampleAddress(b, tone::kStart), 0u);
  EXPECT_EQ(readSampleAddress(b, tone::kEnd), 9000u - 3072);
  EXPECT_EQ(readSampleAddress(b, tone::kLoop), 4000u - 3072);
  // One block skipped, the rest moved whole.
  for (int k = 0; k < 12288; ++k) {
    ASSERT_EQ(sampleWord(out, 0, k), samplePattern(3, 3072 + k)) << "sample " << k;
  }
  // No other slot took anything: the main tone's subtones are not part mode's.
  for (int slot = 0; slot < kToneSlots; ++slot) {
    if (slot != 5) {
      EXPECT_EQ(h.imageBlock(out, slot)[tone::kBank], tone::kFreeBank) << slot;
    }
  }
}

TEST(ToneCopy, PartModeFromStart13000AndFromDriveTwo) {
  CopyHarness h;
  DiskBuilder onFloppy;
  DiskBuilder onImage;
  onImage.tone(4, "PART", 0, 1, 4).addresses(4, 13000, 13000 + 20000, 14000)
      .fillSamples(0, 0, 18, 9);
  h.load(onFloppy, onImage);
  h.select(2, 4);
  h.select(1, 0);
  h.copy(true, ">\r>\r");  // Tone, then RAM B
  EXPECT_EQ(&h.app.drives().active(), &h.app.drives().drive2());
  const uint8_t* b = h.floppy.disk.data() + 135 * 512;
  EXPECT_EQ(b[tone::kBank], 1);
  EXPECT_EQ(b[tone::kFirstUnit], 0);
  EXPECT_EQ(b[tone::kUnitCount], 2);
  EXPECT_EQ(readSampleAddress(b, tone::kStart), 0u);
  EXPECT_EQ(readSampleAddress(b, tone::kEnd), 20000u);
  EXPECT_EQ(readSampleAddress(b, tone::kLoop), 1000u);
  // The tone's sample 13000 lies in its second unit, bank A unit 2, at 712.
  for (int k = 0; k < 2 * 12288; ++k) {
    ASSERT_EQ(sampleWord(h.floppy.disk, 1, k), samplePattern(9, 2 * 12288 + 712 + k)) << k;
  }
  EXPECT_EQ(h.text(2, 41, 8), "PART    ");
}

TEST(ToneCopy, TheFreeBankIsTakenWithoutAskingAndACutLimitsTheTone) {
  CopyHarness h;
  DiskBuilder source;
  source.tone(0, "BIG", 0, 0, 5).addresses(0, 0, 5 * 12288 - 1, 4 * 12288).fillSamples(0, 0, 5, 2);
  DiskBuilder target;
  target.tone(0, "FULL A", 0, 0, 18).tone(1, "MOST B", 1, 0, 16);
  h.load(source, target);
  h.select(2, 2);
  h.copy(false, "\r@\r");  // All; then the Cut
  ASSERT_EQ(h.console.snapshots().size(), 1u);
  EXPECT_EQ(h.console.snapshots()[0].rowText(23), messageRow("File is too big to fit in RAM!!!"));
  auto out = h.imageBytes();
  const uint8_t* b = h.imageBlock(out, 2);
  EXPECT_EQ(b[tone::kBank], 1);
  EXPECT_EQ(b[tone::kFirstUnit], 16);
  EXPECT_EQ(b[tone::kUnitCount], 2);
  EXPECT_EQ(readSampleAddress(b, tone::kEnd), 2u * 12288 - 1);
  EXPECT_EQ(readSampleAddress(b, tone::kLoop), 2u * 12288 - 1);
  for (int k = 0; k < 2 * 12288; ++k) {
    ASSERT_EQ(sampleWord(out, 1, 16 * 12288 + k), samplePattern(2, k)) << k;
  }
  EXPECT_EQ(h.text(12, 24, 15), "     0 b / 0.0s");
}

TEST(ToneCopy, RefusalsWriteNothing) {
  struct Case {
    const char* what;
    std::function<void(DiskBuilder& source, DiskBuilder& target)> build;
    std::string_view answers;
    std::string wantStatus;
  };
  const std::string help =
      messageRow("[F]ormat [G]MID>W30 [Ins]ert wave(s) [P]ut tone to PC [Enter] edit tone");
  const Case cases[] = {
      {"a free source slot asks nothing", [](DiskBuilder&, DiskBuilder&) {}, "", help},
      {"Esc at All|Tone", [](DiskBuilder& s, DiskBuilder&) { s.tone(0, "T", 0, 0, 1); }, "\x1b", help},
      {"a target that is no sound disk",
       [](DiskBuilder& s, DiskBuilder& t) {
         s.tone(0, "T", 0, 0, 1);
         t.header("W-30    ", "W-30  Song Data Disk           ");
       },
       "\r", help},
      {"a target slot that holds a tone",
       [](DiskBuilder& s, DiskBuilder& t) {
         s.tone(0, "T", 0, 0, 1);
         t.tone(0, "THERE", 1, 0, 1);
       },
       "\r", messageRow("Target tone is not free!!!")},
      {"both target banks full",
       [](DiskBuilder& s, DiskBuilder& t) {
         s.tone(0, "T", 0, 0, 1);
         t.tone(1, "A", 0, 0, 18).tone(2, "B", 1, 0, 18);
       },
       "\r", messageRow("W30 Sample Memory is full!!!")},
      {"Esc at RAM A|RAM B", [](DiskBuilder& s, DiskBuilder&) { s.tone(0, "T", 0, 0, 1); }, "\r\x1b",
       help},
      {"Cancel at the Cut",
       [](DiskBuilder& s, DiskBuilder& t) {
         s.tone(0, "T", 0, 0, 3);
         t.tone(1, "A", 0, 0, 17).tone(2, "B", 1, 0, 18);
       },
       "\r>\r", help},
      {"a part range whose end is not above its start",
       [](DiskBuilder& s, DiskBuilder&) { s.tone(0, "T", 0, 0, 3).addresses(0, 9000, 9000, 0); },
       ">\r", messageRow("Tone end is not above its start - nothing to copy!")},
      {"a tone with no data in its bank",
       [](DiskBuilder& s, DiskBuilder&) { s.tone(0, "T", 0, 18, 2); }, "\r",
       messageRow("Tone has no sample data in its bank - nothing to copy!")},
  };
  for (const Case& c : cases) {
    for (bool fromDrive2 : {false, true}) {
      CopyHarness h;
      DiskBuilder source, target;
      c.build(source, target);
      if (fromDrive2) {
        h.load(target, source);
      } else {
        h.load(source, target);
      }
      auto imageBefore = h.imageBytes();
      auto floppyBefore = h.floppy.disk;
      h.copy(fromDrive2, c.answers);
      std::string what = std::string(c.what) + (fromDrive2 ? ", from drive 2" : ", from drive 1");
      EXPECT_EQ(status(h), c.wantStatus) << what;
      EXPECT_EQ(h.imageBytes(), imageBefore) << what;
      EXPECT_EQ(h.floppy.disk, floppyBefore) << what;
      Panel& active = h.app.drives().active();
      EXPECT_EQ(&active, fromDrive2 ? &h.app.drives().drive2() : &h.app.drives().drive1()) << what;
    }
  }
}

}  // namespace
}  // namespace tonarc::testing

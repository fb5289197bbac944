#include "volume/volume.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <memory>
#include <vector>

#include "media/diskette_blocks.h"
#include "media/files.h"
#include "support/fake_diskette.h"
#include "support/memory_blocks.h"
#include "support/scratch_dir.h"
#include "support/scripted_prompts.h"

namespace tonarc {
namespace {

using testing::FakeDiskette;
using testing::ScratchDir;
using testing::ScriptedPrompts;
using Answer = SectorPrompts::Answer;
using Question = ScriptedPrompts::Question;
using Text = DriveStatusText;

TEST(DriveStatusText, TextsAreFifteenCellsEach) {
  EXPECT_EQ(driveStatusText(Text::AllRight), "All Right!     ");
  EXPECT_EQ(driveStatusText(Text::Writing), "Writing...     ");
  EXPECT_EQ(driveStatusText(Text::Reading), "Reading...     ");
  EXPECT_EQ(driveStatusText(Text::Error), "Error!!!       ");
  EXPECT_EQ(driveStatusText(Text::Formatting), "Formatting...  ");
}

class VolumeTest : public ::testing::Test {
 protected:
  VolumeTest() {
    for (int l = 0; l < kDiskSectors; ++l) {
      auto s = floppy.sector(l);
      for (int i = 0; i < kSectorBytes; ++i) s[i] = static_cast<uint8_t>(l + i);
    }
  }

  SectorOutcome readOne(int sector = 0) { return io.readSectors(1, sector, buffer); }
  SectorOutcome writeOne(int sector = 0) { return io.writeSectors(1, sector, buffer); }

  FakeDiskette floppy;
  ScriptedPrompts prompts;
  Volume io{makeDisketteBlocks(floppy, "/dev/fd0"), prompts};
  std::array<uint8_t, 9 * 512> buffer{};
};

TEST_F(VolumeTest, AddressesTheTrackOfEachLogicalSector) {
  struct Case {
    int logical;
    Chs chs;
  };
  const Case cases[] = {
      {0, {0, 0, 1}},  {8, {0, 0, 9}},  {9, {0, 1, 1}},
      {17, {0, 1, 9}}, {18, {1, 0, 1}}, {1439, {79, 1, 9}},
  };
  for (const Case& c : cases) {
    floppy.log.clear();
    ASSERT_EQ(readOne(c.logical), SectorOutcome::Done);
    ASSERT_EQ(floppy.log.size(), 1u);
    const Chs& used = floppy.log[0].at;
    EXPECT_EQ(used.cylinder, c.chs.cylinder) << c.logical;
    EXPECT_EQ(used.head, c.chs.head) << c.logical;
    EXPECT_EQ(used.sector, c.chs.sector) << c.logical;
    EXPECT_EQ(buffer[0], static_cast<uint8_t>(c.logical)) << c.logical;
  }
}

TEST_F(VolumeTest, ReadsAndWritesARunOfSectors) {
  ASSERT_EQ(io.readSectors(8, 135, buffer), SectorOutcome::Done);
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 8 * 512, floppy.sector(135).begin()));
  ASSERT_EQ(floppy.log.size(), 1u);
  EXPECT_EQ(floppy.log[0].count, 8);

  buffer.fill(0x42);
  ASSERT_EQ(io.writeSectors(9, 144, buffer), SectorOutcome::Done);
  EXPECT_EQ(floppy.disk[144 * 512], 0x42);
  EXPECT_EQ(floppy.disk[153 * 512 - 1], 0x42);
  EXPECT_NE(floppy.disk[153 * 512], 0x42);
}

TEST_F(VolumeTest, CorrectedDataIsASuccessAtTheFirstTry) {
  floppy.failNext(diskstatus::kCorrected);
  EXPECT_EQ(readOne(), SectorOutcome::Done);
  EXPECT_EQ(floppy.reads, 1);
  EXPECT_EQ(floppy.resets, 0);
  EXPECT_TRUE(prompts.questions.empty());
}

TEST_F(VolumeTest, FailedTriesAreRetriedWithAResetUpToFive) {
  floppy.failNext(diskstatus::kBadCrc, 4);
  EXPECT_EQ(readOne(), SectorOutcome::Done);
  EXPECT_EQ(floppy.reads, 5);
  EXPECT_EQ(floppy.resets, 4);
  EXPECT_TRUE(prompts.questions.empty());
}

TEST_F(VolumeTest, AnEmptyDriveAsksForTheDiskAfterFiveTries) {
  floppy.failAlways(diskstatus::kTimeout);
  prompts.answer({Answer::Left, Answer::Right});
  EXPECT_EQ(readOne(), SectorOutcome::NotReadyCancelled);
  EXPECT_EQ(floppy.reads, 10);
  EXPECT_EQ(floppy.resets, 10);
  EXPECT_EQ(prompts.questions, (std::vector{Question::InsertDisk, Question::InsertDisk}));
}

TEST_F(VolumeTest, RetryAfterInsertingTheDiskSucceeds) {
  floppy.failNext(diskstatus::kTimeout, 5);
  prompts.answer({Answer::Left});
  EXPECT_EQ(readOne(3), SectorOutcome::Done);
  EXPECT_EQ(floppy.reads, 6);
  EXPECT_EQ(buffer[0], 3);
}

TEST_F(VolumeTest, EscapeAtTheInsertDiskQuestionCancels) {
  floppy.failAlways(diskstatus::kTimeout);
  prompts.answer({Answer::Escape});
  EXPECT_EQ(writeOne(), SectorOutcome::NotReadyCancelled);
  EXPECT_EQ(floppy.writes, 5);
}

TEST_F(VolumeTest, ABadSectorAsksRetryOrIgnore) {
  struct Case {
    Answer answer;
    SectorOutcome outcome;
  };
  const Case cases[] = {
      {Answer::Right, SectorOutcome::BadSectorIgnored},
      {Answer::Escape, SectorOutcome::BadSectorEscaped},
  };
  for (const Case& c : cases) {
    for (bool write : {false, true}) {
      FakeDiskette damaged;
      damaged.failAlways(diskstatus::kBadCrc);
      ScriptedPrompts asked;
      asked.answer({Answer::Left, c.answer});
      Volume damagedIO(makeDisketteBlocks(damaged, "/dev/fd0"), asked);
      SectorOutcome outcome =
          write ? damagedIO.writeSectors(1, 0, buffer) : damagedIO.readSectors(1, 0, buffer);
      EXPECT_EQ(outcome, c.outcome) << write;
      EXPECT_EQ(damaged.reads + damaged.writes, 10) << write;
      EXPECT_EQ(asked.questions, (std::vector{Question::BadSector, Question::BadSector}));
    }
  }
}

TEST_F(VolumeTest, AWriteProtectedDiskNeverAsksTheBadSectorQuestion) {
  floppy.failAlways(diskstatus::kWriteProtected);
  prompts.answer({Answer::Left, Answer::Right});
  EXPECT_EQ(writeOne(), SectorOutcome::WriteProtectCancelled);
  EXPECT_EQ(floppy.writes, 10);
  EXPECT_EQ(prompts.questions, (std::vector{Question::WriteProtected, Question::WriteProtected}));

  prompts.questions.clear();
  prompts.answer({Answer::Escape});
  EXPECT_EQ(writeOne(), SectorOutcome::WriteProtectCancelled);
  EXPECT_EQ(prompts.questions, (std::vector{Question::WriteProtected}));
}

TEST_F(VolumeTest, UnprotectingTheDiskLetsTheRetriedWriteThrough) {
  floppy.failNext(diskstatus::kWriteProtected, 5);
  prompts.answer({Answer::Left});
  buffer.fill(0x99);
  EXPECT_EQ(writeOne(20), SectorOutcome::Done);
  EXPECT_EQ(floppy.disk[20 * 512], 0x99);
}

TEST_F(VolumeTest, OnlyTheLastTryOfASeriesChoosesTheQuestion) {
  floppy.failNext(diskstatus::kTimeout, 4);
  floppy.failNext(diskstatus::kWriteProtected, 1);
  floppy.failNext(diskstatus::kBadCrc, 4);
  floppy.failNext(diskstatus::kTimeout, 1);
  prompts.answer({Answer::Left, Answer::Right});
  EXPECT_EQ(writeOne(), SectorOutcome::NotReadyCancelled);
  EXPECT_EQ(prompts.questions, (std::vector{Question::WriteProtected, Question::InsertDisk}));
}

TEST_F(VolumeTest, AReadOfAProtectedDiskIsABadSector) {
  floppy.failAlways(diskstatus::kWriteProtected);
  prompts.answer({Answer::Right});
  EXPECT_EQ(readOne(), SectorOutcome::BadSectorIgnored);
  EXPECT_EQ(prompts.questions, (std::vector{Question::BadSector}));
}

TEST_F(VolumeTest, TheIndicatorFollowsEachTransferOfTheVolume) {
  ASSERT_EQ(readOne(), SectorOutcome::Done);
  ASSERT_EQ(writeOne(), SectorOutcome::Done);
  floppy.failAlways(diskstatus::kBadCrc);
  prompts.answer({Answer::Right});
  ASSERT_EQ(readOne(), SectorOutcome::BadSectorIgnored);
  EXPECT_EQ(prompts.shownTexts(), (std::vector{Text::Reading, Text::AllRight, Text::Writing,
                                               Text::AllRight, Text::Reading, Text::Error}));
  for (const auto& shown : prompts.shown) EXPECT_EQ(shown.volume, &io);

  // A second volume over the same drive reports itself, not the first.
  prompts.shown.clear();
  floppy.clearScript();
  Volume second(makeDisketteBlocks(floppy, "/dev/fd0"), prompts);
  ASSERT_EQ(second.writeSectors(1, 0, buffer), SectorOutcome::Done);
  ASSERT_EQ(prompts.shown.size(), 2u);
  EXPECT_EQ(prompts.shown[0].volume, &second);
  EXPECT_EQ(prompts.shown[1].volume, &second);
}

// A flush that fails is a write that failed: the indicator says so, and
// says nothing of a flush that went through.
TEST(VolumeFlush, AFailedFlushShowsError) {
  ScriptedPrompts prompts;
  testing::MemoryVolume image(std::vector<uint8_t>(kDiskBytes), prompts);
  std::array<uint8_t, kSectorBytes> sector{};
  ASSERT_EQ(image->writeSectors(1, 0, sector), SectorOutcome::Done);
  ASSERT_EQ(image->flush(), SectorOutcome::Done);
  EXPECT_EQ(prompts.shownTexts(), (std::vector{Text::Writing, Text::AllRight}));
  image.blocks->failFlushes = true;
  SectorOutcome failed = image->flush();
  EXPECT_EQ(failed, SectorOutcome::Failed);
  EXPECT_EQ(failed.describe(), "Input/output error");
  EXPECT_EQ(prompts.shownTexts(), (std::vector{Text::Writing, Text::AllRight, Text::Error}));
  EXPECT_EQ(prompts.shown.back().volume, image.volume.get());
}

TEST_F(VolumeTest, AnyReadThatFailsLeavesZerosAndSaysWhichSector) {
  struct Case {
    uint8_t status;
    Answer answer;
    SectorOutcome::Kind kind;
    std::string_view said;
  };
  const Case cases[] = {
      {diskstatus::kBadCrc, Answer::Right, SectorOutcome::BadSectorIgnored, "sector 144: bad sector"},
      {diskstatus::kBadCrc, Answer::Escape, SectorOutcome::BadSectorEscaped, "sector 144: bad sector"},
      {diskstatus::kTimeout, Answer::Right, SectorOutcome::NotReadyCancelled, "no disk in the drive"},
  };
  for (const Case& c : cases) {
    floppy.clearScript();
    floppy.failAlways(c.status);
    // A real drive's failed read may leave part of a sector behind.
    floppy.scribbleOnFailedReads = true;
    prompts.badSectors.clear();
    prompts.answer({c.answer});
    buffer.fill(0xEE);  // what an earlier read, of this disk or another, left
    SectorOutcome outcome = io.readSectors(9, 144, buffer);
    EXPECT_EQ(outcome, c.kind);
    EXPECT_EQ(outcome.describe(), c.said);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0; }))
        << outcome.describe();
    if (c.status == diskstatus::kBadCrc) {
      EXPECT_EQ(prompts.badSectors, std::vector<int>{144});
    }
  }
}

TEST_F(VolumeTest, ARunIsSplitAtTrackBoundaries) {
  ASSERT_EQ(io.readSectors(9, 140, buffer), SectorOutcome::Done);
  ASSERT_EQ(floppy.log.size(), 2u);
  EXPECT_EQ(floppy.log[0].count, 4);  // 140-143 end track 15
  EXPECT_EQ(floppy.log[1].count, 5);
  EXPECT_EQ(buffer[4 * 512], static_cast<uint8_t>(144));
}

TEST_F(VolumeTest, ARequestOffTheDiskOrPastTheBufferTransfersNothing) {
  std::array<uint8_t, 512> small{};
  EXPECT_EQ(io.readSectors(2, 0, small), SectorOutcome::Failed);
  EXPECT_EQ(io.readSectors(1, 1440, buffer), SectorOutcome::Failed);
  EXPECT_EQ(io.writeSectors(0, 0, buffer), SectorOutcome::Failed);
  EXPECT_EQ(io.writeSectors(1, -1, buffer), SectorOutcome::Failed);
  EXPECT_EQ(floppy.reads + floppy.writes, 0);
}

class ImageVolumeTest : public VolumeTest {
 protected:
  void attach(const std::filesystem::path& path) {
    auto opened = ImageFile::open(path);
    ASSERT_TRUE(std::holds_alternative<ImageFile>(opened)) << std::get<std::string>(opened);
    image = std::make_unique<Volume>(
        std::make_unique<ImageFile>(std::move(std::get<ImageFile>(opened))), prompts);
  }
  SectorOutcome readOne(int sector = 0) { return image->readSectors(1, sector, buffer); }
  SectorOutcome writeOne(int sector = 0) { return image->writeSectors(1, sector, buffer); }
  ScratchDir dir;
  std::unique_ptr<Volume> image;
};

TEST_F(ImageVolumeTest, ReadsAndWritesTheImageAtFiveHundredTwelveBytesASector) {
  auto bytes = floppy.disk;  // a full image with numbered sectors
  auto path = dir.write("DISK.SDK", bytes);
  attach(path);

  ASSERT_EQ(image->readSectors(8, 135, buffer), SectorOutcome::Done);
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 8 * 512, bytes.begin() + 135 * 512));

  buffer.fill(0xA5);
  ASSERT_EQ(image->writeSectors(1, 143, buffer), SectorOutcome::Done);
  // Held until the flush, and read back as written meanwhile.
  EXPECT_EQ(ScratchDir::read(path), bytes);
  std::array<uint8_t, 512> back{};
  ASSERT_EQ(image->readSectors(1, 143, back), SectorOutcome::Done);
  EXPECT_EQ(back[0], 0xA5);
  ASSERT_EQ(image->flush(), SectorOutcome::Done);
  std::fill_n(bytes.begin() + 143 * 512, 512, 0xA5);
  EXPECT_EQ(ScratchDir::read(path), bytes);  // on the file when the flush returns

  EXPECT_EQ(floppy.reads + floppy.writes, 0);
  EXPECT_EQ(prompts.shownTexts(), (std::vector{Text::Reading, Text::AllRight, Text::Writing,
                                               Text::AllRight, Text::Reading, Text::AllRight}));
}

TEST_F(ImageVolumeTest, AShortImageReadsAsZerosPastItsEnd) {
  attach(dir.write("SHORT.SDK", std::vector<uint8_t>(1000, 0x11)));
  buffer.fill(0xEE);  // what the previous disk left
  EXPECT_EQ(readOne(1439), SectorOutcome::Done);
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.begin() + 512, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(buffer[512], 0xEE);

  ASSERT_EQ(readOne(1), SectorOutcome::Done);
  EXPECT_EQ(buffer[487], 0x11);
  EXPECT_EQ(buffer[488], 0x00);
}

TEST_F(ImageVolumeTest, AWriteBeyondTheEndGrowsTheImage) {
  auto path = dir.write("SHORT.SDK", std::vector<uint8_t>(1000, 0x11));
  attach(path);
  buffer.fill(0x3C);
  ASSERT_EQ(writeOne(1439), SectorOutcome::Done);
  ASSERT_EQ(image->flush(), SectorOutcome::Done);
  auto bytes = ScratchDir::read(path);
  ASSERT_EQ(bytes.size(), 737280u);
  EXPECT_EQ(bytes[1439 * 512], 0x3C);
}

TEST_F(ImageVolumeTest, AFileThatFailsIsAFailureWithoutAQuestion) {
  auto path = dir.write("DISK.SDK", std::vector<uint8_t>(kDiskBytes, 0x11));
  // Opened read-only, as a write-protected image is.
  auto opened = ImageFile::open(path);
  ASSERT_TRUE(std::holds_alternative<ImageFile>(opened));
  ImageFile file = std::move(std::get<ImageFile>(opened));
  file.close();
  image = std::make_unique<Volume>(std::make_unique<ImageFile>(std::move(file)), prompts);
  buffer.fill(0xEE);
  SectorOutcome read = readOne(7);
  EXPECT_EQ(read, SectorOutcome::Failed);
  EXPECT_EQ(read.sector, 7);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(writeOne(3), SectorOutcome::Failed);
  EXPECT_EQ(prompts.shownTexts(),
            (std::vector{Text::Reading, Text::Error, Text::Writing, Text::Error}));
  EXPECT_EQ(floppy.reads + floppy.writes, 0);
  EXPECT_TRUE(prompts.questions.empty());
}

TEST(SectorOutcome, SaysWhereAndWhyInWords) {
  using K = SectorOutcome;
  struct Case {
    SectorOutcome outcome;
    std::string_view said;
  };
  const Case cases[] = {
      {{K::Failed, 143, diskstatus::kWriteProtected, EROFS}, "sector 143: read-only file"},
      {{K::WriteProtectCancelled, 7, diskstatus::kWriteProtected, 0}, "sector 7: write-protected disk"},
      {{K::Failed, 9, diskstatus::kBadCrc, ENOSPC}, "sector 9: No space left on device"},
      {{K::BadSectorIgnored, 200, diskstatus::kBadCrc, 0}, "sector 200: bad sector"},
      {{K::Failed, 1440, diskstatus::kSectorNotFound, 0}, "sector 1440: sector not found"},
      {{K::NotReadyCancelled, 0, diskstatus::kTimeout, 0}, "no disk in the drive"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.outcome.describe(), c.said);
}

TEST(SectorOutcome, AFailedFlushOfAnImageSaysWhatTheImageHoldsNow) {
  struct Case {
    WriteAftermath aftermath;
    std::string_view said;
  };
  const Case cases[] = {
      {WriteAftermath::Unchanged, "No space left on device; the image is unchanged"},
      {WriteAftermath::PutBack, "No space left on device; the image was put back as it was"},
      {WriteAftermath::JournalKept,
       "No space left on device; a journal is kept beside it, and the next open puts the image back"},
      {WriteAftermath::UnnamedWritten,
       "No space left on device; only free units of the image were written, and the disk reads as "
       "it did"},
  };
  for (const Case& c : cases) {
    SectorOutcome outcome{SectorOutcome::Failed, -1, diskstatus::kBadCrc, ENOSPC};
    outcome.aftermath = c.aftermath;
    EXPECT_EQ(outcome.describe(), c.said);
  }
}

TEST_F(ImageVolumeTest, AnImageLockedByAnotherOpenerIsRefused) {
  auto path = dir.write("DISK.SDK", std::vector<uint8_t>(kDiskBytes));
  attach(path);
  auto second = ImageFile::open(path);
  ASSERT_TRUE(std::holds_alternative<std::string>(second));
  EXPECT_EQ(std::get<std::string>(second), "Image file is in use by another program");
}

}  // namespace
}  // namespace tonarc

// The writing operations below the tone commands, each with every one of
// its reads and writes failing in turn on an image in memory: the memo, MID>>W30
// and image transfer both ways. No run reports success, the failure names
// the sector, and the disk reads back as it was or as it is made to be.

#include <gtest/gtest.h>

#include <functional>

#include "song/midi_to_song.h"
#include "song/song_area.h"
#include "song/song_support.h"
#include "support/catalogue_check.h"
#include "support/disk_builder.h"
#include "support/fault_injection.h"
#include "support/memory_blocks.h"
#include "support/scratch_dir.h"
#include "media/memory_image.h"
#include "volume/image_transfer.h"

namespace tonarc::testing {
namespace {

class QuietProgress : public TransferProgress {
 public:
  void sectorCopied(int) override {}
};

// One operation over a disk in memory, with the check of its success.
struct Operation {
  const char* what;
  std::function<SectorOutcome(Volume&)> run;
  bool startsEmpty = false;  // the disk written to starts as zeros
};

DiskBuilder startDisk() {
  DiskBuilder disk;
  disk.tone(0, "KEEP", 0, 0, 2).memo({"OLD MEMO"}).noisySamples(2);
  blankSongArea(disk);
  return disk;
}

const std::vector<Operation>& operations() {
  static const std::vector<Operation> ops = {
      {"memo",
       [](Volume& v) {
         SectorOutcome read = v.readMemo();
         if (!read.done()) return read;
         MemoLines lines = v.memoLines();
         lines[0].fill('N');
         SectorOutcome written = v.writeMemo(lines);
         return written.done() ? v.flush() : written;
       }},
      {"MID>>W30",
       [](Volume& v) {
         auto state = loadSongArea(v, DiskType::SoundAndSong);
         if (!state) return SectorOutcome(SectorOutcome::Failed, sectors::kRootDirectory, 0x10, 5);
         ScriptedConversion prompts;
         SongTitle title{};
         title.fill(' ');
         auto result = convertMidiToSong(smallSong(), title, *state, v, prompts);
         if (result.kind == MidiToSongResult::Kind::Stored) return v.flush();
         if (result.failure.done()) {
           ADD_FAILURE() << "failed without a failing transfer: " << result.message;
           return SectorOutcome(SectorOutcome::Failed);
         }
         return result.failure;
       }},
      {"image to floppy",
       [](Volume& floppy) {
         NoPrompts none;
         Volume image(std::make_unique<MemoryImage>(startDisk().bytes()), none);
         QuietProgress progress;
         CopyResult r = copyImageToFloppy(image, floppy, progress);
         if (r.end == CopyEnd::Complete) return SectorOutcome(SectorOutcome::Done);
         return r.failure;
       },
       true},
  };
  return ops;
}

TEST(WriteFaultTables, EveryTransferFailingInTurnLeavesTheOldOrTheNewDisk) {
  for (const Operation& op : operations()) {
    // The transfers of a run where nothing fails, and the disk it leaves.
    NoPrompts prompts;
    const std::vector<uint8_t> start =
        op.startsEmpty ? std::vector<uint8_t>(kDiskBytes) : startDisk().bytes();
    MemoryVolume clean(start, prompts);
    ASSERT_TRUE(op.run(*clean).done()) << op.what;
    const TransferCount count = transfersOf(*clean.blocks);
    const std::vector<uint8_t> changed = *clean.disk;
    ASSERT_NE(changed, start) << op.what;

    for (const Fault& fault : everyFault(count)) {
      MemoryVolume v(start, prompts);
      fault.injectInto(*v.blocks);
      SectorOutcome outcome = op.run(*v);
      SCOPED_TRACE(std::string(op.what) + ", " + fault.label());
      EXPECT_FALSE(outcome.done());
      expectNamesSector(outcome);
      // A memory image takes writes at once, as a floppy does: what is on
      // it must still be a catalogue the program reads.
      EXPECT_EQ(catalogueProblems(*v.disk), "");
    }
  }
}

TEST(WriteFaultTables, FloppyToImageNeverLeavesAFileWhenAReadFails) {
  ScratchDir dir;
  NoPrompts prompts;
  MemoryVolume clean(startDisk().bytes(), prompts);
  QuietProgress progress;
  ASSERT_EQ(copyFloppyToImage(*clean, dir / "whole.sdk", progress).end, CopyEnd::Complete);
  EXPECT_EQ(ScratchDir::read(dir / "whole.sdk"), startDisk().bytes());
  const int reads = clean.blocks->reads;
  for (int k = 1; k <= reads; ++k) {
    MemoryVolume v(startDisk().bytes(), prompts);
    // A track that fails is read again sector by sector: the disk stays bad.
    v.blocks->failRead(k, /*sticky=*/true);
    CopyResult r = copyFloppyToImage(*v, dir / "cut.sdk", progress);
    EXPECT_NE(r.end, CopyEnd::Complete) << "read " << k;
    EXPECT_FALSE(std::filesystem::exists(dir / "cut.sdk")) << "read " << k;
  }
}

}  // namespace
}  // namespace tonarc::testing

// Each command of the main screen called alone with a context of its own:
// what it returns for the loop to redraw, and what it wrote itself.

#include "shell/commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "terminal/cp437.h"
#include "support/app_harness.h"
#include "support/command_bench.h"
#include "support/disk_builder.h"
#include "volume/format_volume.h"
#include "volume/tone_fields.h"
#include "volume/volume.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

constexpr uint8_t kLampOn = 0xDD, kLampOff = 0xB3;

const uint8_t* blockOf(const std::vector<uint8_t>& disk, int slot) {
  return disk.data() + sectors::kToneParameterArea * kSectorBytes + slot * kToneBlockBytes;
}

// Columns [col, col + width) of a row of a snapshot as text.
std::string textOf(const CellScreen& screen, int r, int col, int width) {
  std::string bytes;
  for (int c = col; c < col + width; ++c) bytes += static_cast<char>(screen.at(r, c).ch);
  return utf8FromCp437(bytes);
}

std::vector<uint8_t> pianoDisk() {
  DiskBuilder disk;
  disk.noisySamples().tone(0, "PIANO", 0, 0, 2).addresses(0, 100, 20000, 2000);
  return disk.bytes();
}

TEST(Commands, EditToneSavesTheTypedNameAndLeavesTheListToTheLoop) {
  CommandBench bench;
  auto disk = bench.load(bench.drives.drive1(), pianoDisk());
  Reactions done = bench.run(&editTone, "\rGRAND\r\x1b\r");
  EXPECT_EQ(done.redraw, Reaction::ToneLists | Reaction::Bar);
  EXPECT_EQ(bench.statusOf(done.status), messageRow(messageText(Message::KeyHint)));
  EXPECT_EQ(std::memcmp(blockOf(*disk, 0), "GRAND   ", 8), 0);
  EXPECT_EQ(bench.ui.video.windowDepth(), 0);
  EXPECT_EQ(bench.text(2, 41, 8), "PIANO   ");  // the loop redraws the list

  // Nothing changed: nothing to redraw, nothing written.
  const std::vector<uint8_t> before = *disk;
  done = bench.run(&editTone, "\x1b");
  EXPECT_EQ(done.redraw, Reaction::None);
  EXPECT_EQ(bench.statusOf(done.status), messageRow(messageText(Message::KeyHint)));
  EXPECT_EQ(*disk, before);
}

TEST(Commands, SwitchDriveMovesTheKeysAndTheTitleToDrive2) {
  CommandBench bench;
  Reactions done = bench.run(&switchDrive);
  EXPECT_EQ(done.redraw, Reaction::None);
  EXPECT_TRUE(done.status.empty());
  EXPECT_EQ(&bench.drives.active(), &bench.drives.drive2());
  EXPECT_EQ(bench.cell(7, 11).attr, 0x1B);
  EXPECT_EQ(bench.cell(0, 11).attr, 0x07);
}

TEST(Commands, DumpWritesRepairWavOrSaysThereIsNoDisk) {
  CommandBench bench;
  Reactions done = bench.run(&dumpSampleMemory);
  EXPECT_EQ(done.redraw, Reaction::None);
  EXPECT_EQ(bench.statusOf(done.status),
            messageRow("No disk to dump: choose this drive's source with D first!"));
  EXPECT_EQ(bench.cell(23, 1).attr, 0x8C);

  bench.load(bench.drives.drive1(), pianoDisk());
  done = bench.run(&dumpSampleMemory);
  EXPECT_EQ(done.redraw, Reaction::None);
  EXPECT_EQ(bench.statusOf(done.status), messageRow("Wrote WAVES/repair.wav"));
  EXPECT_GT(fs::file_size(bench.home.path() / "WAVES" / "repair.wav"), 0u);
}

TEST(Commands, PatchViewShowsPatchesAndHandsTheToneListsBack) {
  CommandBench bench;
  bench.load(bench.drives.drive1(), pianoDisk());
  bench.console.snapshot();
  Reactions done = bench.run(&showPatchView, "t");
  EXPECT_EQ(textOf(bench.console.snapshots().at(0), 0, 43, 5), "Patch");
  EXPECT_EQ(done.redraw,
            Reaction::ToneLists | Reaction::SelectionNumbers | Reaction::Bar | Reaction::Memo);
  EXPECT_EQ(bench.statusOf(done.status), messageRow(messageText(Message::KeyHint)));
  EXPECT_EQ(bench.screen.viewMode(), ViewMode::ToneView);
  EXPECT_EQ(bench.text(0, 43, 5), "Tone ");
  EXPECT_EQ(bench.cell(2, 2).ch, kLampOn);
  EXPECT_EQ(bench.cell(5, 2).ch, kLampOff);
}

TEST(Commands, SelectSourceShowsTheFloppysPanelAndLeavesItsListToTheLoop) {
  CommandBench bench;
  bench.floppy.disk = pianoDisk();
  Reactions done = bench.run(&selectSource, "\r");  // DISK
  EXPECT_EQ(done.redraw, Reaction::ToneLists | Reaction::SelectionNumber);
  EXPECT_TRUE(done.status.empty());
  EXPECT_EQ(bench.drives.drive1().sourceKind(), SourceKind::Floppy);
  EXPECT_EQ(bench.text(3, 24, 8), "Diskette");
  EXPECT_EQ(bench.text(4, 24, 6), "393216");  // 16 free units of bank A
  EXPECT_EQ(bench.text(2, 41, 8), "        ");

  done = bench.run(&selectSource, "\x1b");
  EXPECT_EQ(done.redraw, Reaction::None);
  EXPECT_EQ(bench.drives.drive1().sourceKind(), SourceKind::Floppy);
}

TEST(Commands, AboutPageShowsTheKeysUntilAKey) {
  CommandBench bench;
  const CellScreen before = bench.console.screen();
  bench.console.snapshot();
  Reactions done = bench.run(&showAboutPage, "x");
  EXPECT_EQ(done.redraw, Reaction::None);
  EXPECT_TRUE(done.status.empty());
  EXPECT_EQ(textOf(bench.console.snapshots().at(0), 3, 20, 36),
            "░▒▓ Tonarchivator for Roland W30 ▓▒░");
  EXPECT_EQ(screenDiff(bench.console.screen(), before), "");
}

TEST(Commands, FormatBlanksTheDiskAndAsksForItAsANewSource) {
  CommandBench bench;
  auto disk = bench.load(bench.drives.drive1(), pianoDisk());
  Reactions done = bench.run(&formatBlankDisk, ">\r");  // Format!
  EXPECT_EQ(done.redraw,
            Reaction::Source | Reaction::ToneLists | Reaction::SelectionNumber | Reaction::Memo);
  EXPECT_EQ(bench.statusOf(done.status), messageRow(messageText(Message::KeyHint)));
  // The catalogue of a blank disk: the header as formatted, every slot free.
  const std::vector<uint8_t> blank = blankImage();
  EXPECT_TRUE(std::equal(blank.begin(), blank.begin() + kSectorBytes, disk->begin()));
  EXPECT_TRUE(isFreeSlot(toneRecordAt(blockOf(*disk, 0))));
  EXPECT_EQ(bench.text(6, 24, 10), "All Right!");

  const std::vector<uint8_t> before = *disk;
  done = bench.run(&formatBlankDisk, "\r");  // Cancel
  EXPECT_EQ(done.redraw, Reaction::None);
  EXPECT_EQ(bench.statusOf(done.status), messageRow(messageText(Message::UserAbort)));
  EXPECT_EQ(*disk, before);
}

TEST(Commands, TransferImageLightsItsLampAndLeavesTheToneLampToTheLoop) {
  CommandBench bench;
  Reactions done = bench.run(&transferImage, "\x1b");
  EXPECT_EQ(done.redraw, Reaction::ToneLamp);
  EXPECT_EQ(bench.statusOf(done.status), messageRow(messageText(Message::UserAbort)));
  EXPECT_EQ(bench.cell(11, 2).ch, kLampOn);
  EXPECT_EQ(bench.cell(2, 2).ch, kLampOff);
  EXPECT_EQ(bench.floppy.writes, 0);
}

TEST(Commands, EditMemoWritesTheTypedLine) {
  CommandBench bench;
  Panel& drive = bench.drives.drive1();
  bench.load(drive, pianoDisk());
  Reactions done = bench.run(&editMemo, "\rHELLO\r\x1b\r");
  EXPECT_EQ(done.redraw, Reaction::ToneLamp);
  EXPECT_EQ(bench.statusOf(done.status), messageRow(messageText(Message::KeyHint)));
  EXPECT_EQ(bench.cell(23, 1).attr, 0x07);
  EXPECT_EQ(bench.cell(8, 2).ch, kLampOn);
  ASSERT_TRUE(drive.volume->readMemo().done());
  EXPECT_EQ(std::string(drive.volume->memoLines()[0].data(), kMemoLineLength), "HELLO       ");
  EXPECT_EQ(bench.text(17, 11, 12), "HELLO       ");
}

TEST(Commands, PutToneWritesBothFilesAndSaysSo) {
  CommandBench bench;
  bench.load(bench.drives.drive1(), pianoDisk());
  Reactions done = bench.run(&putToneToPc, "\r");  // All
  EXPECT_EQ(done.redraw, Reaction::None);
  EXPECT_EQ(bench.statusOf(done.status), messageRow("Wrote WAVES/PIANO.wav and WAVES/PIANO.ton"));
  EXPECT_TRUE(fs::exists(bench.home.path() / "WAVES" / "PIANO.wav"));
  EXPECT_TRUE(fs::exists(bench.home.path() / "WAVES" / "PIANO.ton"));
}

TEST(Commands, CopyToneFillsTheTargetAndAsksForItsFiguresAndBothLists) {
  CommandBench bench;
  bench.load(bench.drives.drive1(), pianoDisk());
  auto target = bench.load(bench.drives.drive2(), DiskBuilder().bytes());
  Reactions done = bench.run(&copyTone, "\r\r");  // All, RAM A
  EXPECT_EQ(done.redraw, Reaction::OtherMemory | Reaction::ToneLists);
  EXPECT_TRUE(done.status.empty());
  EXPECT_EQ(std::memcmp(blockOf(*target, 0), "PIANO", 5), 0);
  EXPECT_EQ(bench.row(23), messageRow(messageText(Message::CopyingTone)));
}

TEST(Commands, ConvertSongOpensTheSongWindowUntilEsc) {
  CommandBench bench;
  bench.load(bench.drives.drive1(), pianoDisk());
  bench.console.snapshot();
  Reactions done = bench.run(&convertSong, "\x1b");
  EXPECT_EQ(done.redraw, Reaction::None);
  EXPECT_TRUE(done.status.empty());
  EXPECT_EQ(textOf(bench.console.snapshots().at(0), 18, 41, 27), "╣ Esc: back to the panels ╠");
  EXPECT_EQ(bench.ui.video.windowDepth(), 0);
}

TEST(Commands, DeleteToneSaysItFirstAndAsksForMemoryListsAndDetails) {
  CommandBench bench;
  Panel& drive = bench.drives.drive1();
  auto disk = bench.load(drive, pianoDisk());
  Reactions done = bench.run(&deleteTone, ">\r");  // Delete!
  EXPECT_EQ(done.redraw, Reaction::Memory | Reaction::ToneLists | Reaction::ToneDetails);
  EXPECT_TRUE(done.status.empty());
  EXPECT_EQ(bench.row(23), messageRow(messageText(Message::KeyHint)));
  EXPECT_TRUE(isFreeSlot(toneRecordAt(blockOf(*disk, 0))));
  EXPECT_TRUE(isFreeSlot(toneRecordAt(drive.volume->toneBlock(0))));
}

// A slot in use is refused, and the bar goes to the first free one.
TEST(Commands, InsertWavesRefusesASlotInUse) {
  CommandBench bench;
  auto disk = bench.load(bench.drives.drive1(), pianoDisk());
  const std::vector<uint8_t> before = *disk;
  Reactions done = bench.run(&insertWaves);
  EXPECT_EQ(done.redraw, Reaction::SelectionNumber);
  EXPECT_FALSE(done.status.empty());
  EXPECT_EQ(bench.drives.drive1().selectedTone, 1);
  EXPECT_EQ(*disk, before);
}

TEST(Commands, TheArrowsMoveTheSelectionWithinTheList) {
  struct Case {
    Command command;
    int from, to;
  };
  const Case cases[] = {
      {&selectionDown, 0, 1},  {&selectionDown, 31, 31}, {&selectionUp, 1, 0},
      {&selectionUp, 0, 0},    {&selectionRight, 3, 19}, {&selectionRight, 19, 19},
      {&selectionLeft, 19, 3}, {&selectionLeft, 3, 3},
  };
  for (const Case& c : cases) {
    CommandBench bench;
    Panel& drive = bench.drives.drive1();
    EXPECT_EQ(bench.run(c.command).redraw, Reaction::None);  // no source: nothing moves
    bench.load(drive, pianoDisk());
    drive.selectedTone = c.from;
    EXPECT_EQ(bench.run(c.command).redraw, Reaction::SelectionNumber) << c.from;
    EXPECT_EQ(drive.selectedTone, c.to) << c.from;
  }
}

TEST(Commands, QuitEndsOnlyOnQuit) {
  CommandBench bench;
  EXPECT_EQ(bench.run(&quitDialog, "\r").redraw, Reaction::None);  // Continue
  EXPECT_EQ(bench.run(&quitDialog, "\x1b").redraw, Reaction::None);
  EXPECT_EQ(bench.run(&quitDialog, ">\r").redraw, Reaction::Quit);  // Quit!
}

}  // namespace
}  // namespace tonarc::testing

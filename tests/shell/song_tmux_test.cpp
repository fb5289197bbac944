// The G command in the real binary: tmux runs tonarc on a disk image,
// MID>>W30 turns a file of SEQUENCE into a song, W30>>MID writes it back.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <variant>

#include "song/midi_file.h"
#include "song/song_support.h"
#include "support/disk_builder.h"
#include "support/scratch_dir.h"
#include "support/tmux_pane.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

// The program runs in another process, so each key is followed by a wait for the text it should
// bring up before the next step depends on it.
TEST(TmuxSong, MidToW30ThenW30ToMidOnAnImage) {
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux is missing";
  Pane pane;
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.waitForText(0, 11, "DRIVE 1 Information")) << pane.text(0, 0, 80);
  DiskBuilder disk;
  blankSongArea(disk);
  const fs::path image = disk.writeTo(pane.startDir() / "D_IMAGES" / "SONGS.SDK");
  fs::create_symlink(fs::path(TONARC_TEST_DATA) / "midi" / "MIDIOkFormat1.mid",
                     pane.startDir() / "SEQUENCE" / "OK.MID");

  openImage(pane, 0);
  ASSERT_TRUE(pane.waitForText(1, 24, "W-30 ")) << pane.text(1, 0, 80);
  pane.press("g");
  ASSERT_TRUE(pane.waitForText(2, 41, "╣ Song Info ╠")) << pane.text(2, 0, 80);
  ASSERT_TRUE(pane.waitForText(2, 58, "╣ Free space:  90 ╠")) << pane.text(2, 0, 80);
  ASSERT_TRUE(pane.waitForText(10, 27, " MID>>W30  W30>>MID ")) << pane.text(10, 0, 80);

  pane.press("Enter");  // MID>>W30
  ASSERT_TRUE(pane.waitForText(5, 2, "╣Choose file!╠")) << pane.text(5, 0, 80);
  ASSERT_TRUE(pane.waitForText(6, 3, "OK.MID")) << pane.text(6, 0, 80);
  pane.press("Enter");
  ASSERT_TRUE(pane.waitForText(3, 41, "OK.MID                        ")) << pane.text(3, 0, 80);
  // The song takes 6 sectors, so the free space drops from 90 to 84.
  EXPECT_TRUE(pane.waitForText(3, 71, "   6")) << pane.text(3, 0, 80);
  EXPECT_TRUE(pane.waitForText(2, 58, "╣ Free space:  84 ╠")) << pane.text(2, 0, 80);

  // After storing a song the choice is back on MID>>W30, so Right is needed to reach W30>>MID.
  pane.press("Right");
  pane.press("Enter");  // W30>>MID
  pane.press("Enter");  // the highlighted song
  // The title's first eight characters, the dot and the blanks made "_".
  const fs::path written = pane.startDir() / "SEQUENCE" / "OK_MID__.mid";
  // At most 200 waits of 50 ms, about 10 seconds. The file may exist before its contents are
  // complete, so it is read only after the message has been waited for and the program has been
  // told to quit.
  for (int i = 0; i < 200 && !fs::exists(written); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(pane.waitForText(23, 0, message("Wrote SEQUENCE/OK_MID__.mid")))
      << pane.text(23, 0, 80);
  pane.press("Escape");  // one Esc: back to the panels, where D works again
  ASSERT_TRUE(pane.waitForText(2, 41, "        ")) << pane.text(2, 0, 80);
  pane.press("d");
  EXPECT_TRUE(pane.waitForText(10, 33, " DISK  FILE ")) << pane.text(10, 0, 80);
  pane.press("Escape");
  quit(pane);

  ASSERT_TRUE(fs::exists(written));
  auto parsed = parseMidiFile(ScratchDir::read(written));
  // The streamed part is evaluated only when the assertion fails, and only then does the variant
  // hold a `MidiError` to get.
  ASSERT_TRUE(std::holds_alternative<MidiFile>(parsed)) << std::get<MidiError>(parsed).message;
  const MidiFile& file = std::get<MidiFile>(parsed);
  // This must stop the test on failure, since `tracks[1]` is indexed below.
  ASSERT_EQ(file.tracks.size(), 2u);
  int notes = 0;
  for (const MidiEvent& e : file.tracks[1].events) notes += e.isNoteOn() ? 1 : 0;
  EXPECT_EQ(notes, 4);

  const auto bytes = ScratchDir::read(image);
  // The size is asserted first because the offsets below reach into sectors 7 and 18. The first
  // song stored gets the number 63, and its name starts at byte 8 of sector 18.
  ASSERT_EQ(bytes.size(), size_t{kDiskBytes});
  EXPECT_EQ(bytesText({bytes.data() + 7 * 512 + 64, 11}), "SONG63  DAT");
  EXPECT_EQ(bytesText({bytes.data() + 18 * 512 + 8, 6}), "OK.MID");
}

}  // namespace
}  // namespace tonarc::testing

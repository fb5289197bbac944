// A MIDI file stored as a song is on the medium when the job returns, and a
// flush that fails is the job's failure, not a song listed; a song out is
// the file song-to-MIDI makes, under the name G gives it.

#include "song/song_jobs.h"

#include <gtest/gtest.h>

#include "song/song_support.h"
#include "support/memory_blocks.h"
#include "support/scratch_dir.h"
#include "support/scripted_prompts.h"

namespace tonarc::testing {
namespace {

class NoQuestions final : public ConversionPrompts {
 public:
  void showFigures(const SongFigures&, uint32_t) override {}
  bool askCut() override { return false; }
};

TEST(SongJobs, AStoredSongIsOnTheMediumAndAFailedFlushIsTheJobsFailure) {
  ScratchDir dir;
  const auto midi = dir.write("INTRO.MID", smallSong());
  for (const bool failing : {false, true}) {
    DiskBuilder disk;
    blankSongArea(disk);
    ScriptedPrompts prompts;
    MemoryVolume image(disk.bytes(), prompts);
    ASSERT_TRUE(image->identify().done());
    auto state = loadSongArea(*image, image->diskType());
    ASSERT_TRUE(state);
    image.blocks->failFlushes = failing;
    NoQuestions questions;
    SongIn in = storeMidiFile(*image, *state, midi, songTitleFromFileName("INTRO.MID"), questions);
    EXPECT_EQ(image.blocks->flushes, 1) << failing;
    EXPECT_EQ(in.kind, failing ? SongIn::Kind::DiskProblem : SongIn::Kind::Stored);
    if (failing) {
      EXPECT_EQ(in.outcome.describe(), "Input/output error");
      continue;
    }
    auto after = loadSongArea(*image, image->diskType());
    ASSERT_TRUE(after);
    EXPECT_EQ(after->songCount, 1);
    std::optional<SongOut> out = songAsMidiFile(*image, 0);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->fileName, "INTRO_MI.mid");  // the title's first eight characters, as G names it
    ASSERT_GE(out->bytes.size(), 4u);
    EXPECT_EQ(std::string(out->bytes.begin(), out->bytes.begin() + 4), "MThd");
  }
}

TEST(SongJobs, AFileThatCannotBeReadTouchesNothing) {
  DiskBuilder disk;
  blankSongArea(disk);
  ScriptedPrompts prompts;
  MemoryVolume image(disk.bytes(), prompts);
  ASSERT_TRUE(image->identify().done());
  auto state = loadSongArea(*image, image->diskType());
  ASSERT_TRUE(state);
  NoQuestions questions;
  SongIn in = storeMidiFile(*image, *state, "/nonexistent/x.mid", SongTitle{}, questions);
  EXPECT_EQ(in.kind, SongIn::Kind::FileProblem);
  EXPECT_FALSE(in.message.empty());
  EXPECT_EQ(image.blocks->writes, 0);
  EXPECT_EQ(image.blocks->flushes, 0);
}

}  // namespace
}  // namespace tonarc::testing

// Every MIDI file of tests/data, written by others, and a sequencer's export
// made in the tests, either becomes a song whose figures match the file, or
// is refused with a message and leaves the disk as it was.

#include <gtest/gtest.h>

#include "song/midi_to_song.h"
#include "song/song_area.h"
#include "song/song_support.h"

namespace tonarc::testing {
namespace {

struct BarRun {
  int beat, bar, count;
  bool operator==(const BarRun&) const = default;
};

// The figures below were counted from the files themselves, event by event.
struct RealFile {
  const char* name;
  const char* refusal;  // nullptr: it converts
  int tracks;
  uint32_t events;
  uint64_t estimate;
  uint8_t tempo;
  std::vector<BarRun> bars;
  std::vector<int> notesPerTrack;
};

const RealFile kFiles[] = {
    {"MIDIOkFormat1.mid", nullptr, 3, 7, 6, 120, {{96, 384, 1}}, {1, 1, 2}},
    {"freedink-2.mid", nullptr, 1, 668, 11, 117, {{96, 384, 40}}, {355}},
    {"test-2-tracks-type-0.mid", nullptr, 1, 32, 5, 120, {{96, 384, 2}}, {8}},
    {"test-running-status-sysex.mid", nullptr, 1, 9, 4, 120, {{96, 384, 2}}, {8}},
    {kSequencerExport,
     nullptr,
     4,
     3806,
     50,
     120,
     {{96, 384, 24}, {96, 192, 1}, {96, 384, 8}},
     {360, 448, 965, 124}},
    {"test-corrupt-file-missing-byte.mid", "MIDI file ends inside track 1", 0, 0, 0, 0, {}, {}},
};

std::vector<BarRun> barRunsOnDisk(std::span<const uint8_t> sector) {
  std::vector<BarRun> runs;
  for (int at = 8; at + 3 <= 512 && sector[at] != 0; at += 3) {
    BarRun r{sector[at], sector[at + 1] | sector[at + 2] << 8, 1};
    if (!runs.empty() && runs.back().beat == r.beat && runs.back().bar == r.bar) {
      ++runs.back().count;
    } else {
      runs.push_back(r);
    }
  }
  return runs;
}

TEST(RealMidiFiles, ConvertWithTheirOwnFiguresOrAreRefused) {
  for (const RealFile& file : kFiles) {
    const auto bytes = midiTestFile(file.name);
    ASSERT_FALSE(bytes.empty()) << file.name;
    SongFloppy f;
    auto state = loadSongArea(f.io, DiskType::SoundAndSong);
    ASSERT_TRUE(state);
    const std::vector<uint8_t> before = f.floppy.disk;
    ScriptedConversion prompts;
    auto result = convertMidiToSong(bytes, songTitleFromFileName(file.name), *state, f.io, prompts);

    if (file.refusal != nullptr) {
      EXPECT_EQ(result.kind, MidiToSongResult::Kind::Refused) << file.name;
      EXPECT_EQ(result.message, file.refusal) << file.name;
      EXPECT_EQ(prompts.figuresShown, 0) << file.name;
      EXPECT_EQ(f.floppy.writes, 0) << file.name;
      EXPECT_EQ(f.floppy.disk, before) << file.name;
      continue;
    }
    ASSERT_EQ(result.kind, MidiToSongResult::Kind::Stored) << file.name << ": " << result.message;
    EXPECT_EQ(prompts.figures.tracks, file.tracks) << file.name;
    EXPECT_EQ(prompts.figures.events, file.events) << file.name;
    EXPECT_EQ(prompts.figures.estimatedLength, file.estimate) << file.name;
    EXPECT_EQ(f.sector(18)[0x28], file.tempo) << file.name;
    EXPECT_EQ(barRunsOnDisk(f.sector(20)), file.bars) << file.name;

    std::vector<int> notes(file.notesPerTrack.size(), 0);
    for (uint32_t s = 3; s < result.sectorsWritten; ++s) {
      auto sector = f.sector(18 + static_cast<int>(s));
      ASSERT_LT(sector[1], notes.size()) << file.name;
      const int count = sector[6] << 8 | sector[7];
      for (int r = 0; r < count; ++r) {
        if ((sector[8 + 6 * r] & 0xF0) == 0x90) ++notes[sector[1]];
      }
    }
    EXPECT_EQ(notes, file.notesPerTrack) << file.name;
    // The song is in the directory under the file's name.
    auto after = loadSongArea(f.io, DiskType::SoundAndSong);
    ASSERT_TRUE(after);
    ASSERT_EQ(after->songCount, 1) << file.name;
    EXPECT_EQ(bytesText(after->songs[0].title), bytesText(songTitleFromFileName(file.name)));
  }
}

}  // namespace
}  // namespace tonarc::testing

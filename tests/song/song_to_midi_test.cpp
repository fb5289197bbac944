// W-30 song to MIDI file: the bytes of the file, its tempo and measure, its
// name, which sectors make the song, and songs that go out and come back.

#include "song/song_to_midi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <variant>

#include "song/midi_file.h"
#include "song/midi_to_song.h"
#include "song/song_area.h"
#include "song/song_support.h"
#include "support/scratch_dir.h"

namespace tonarc::testing {
namespace {

using Record = std::vector<uint8_t>;

// A song's sectors put together by hand: the headers, a bar sector, and the
// step sectors of the tracks given, 84 records to a sector.
struct HandMadeSong {
  std::vector<SongSector> sectors;
  uint8_t number;

  explicit HandMadeSong(uint8_t songNumber = 0, uint8_t tempo = 120,
                        std::string_view title = "DEMO.MID")
      : number(songNumber) {
    SongSector header = songHeaderTemplate();
    header[0] = number;
    header[0x28] = tempo;
    std::copy(title.begin(), title.end(), header.begin() + 8);
    SongSector second = secondHeaderTemplate();
    second[0] = number;
    SongSector bars{};
    bars[0] = number;
    bars[1] = 0x18;
    bars[7] = 0x54;
    sectors = {header, second, bars};
  }
  // The bar map: bars of {beat, bar} ticks, into the bar sector from byte 8.
  HandMadeSong& bars(const std::vector<std::pair<uint8_t, uint16_t>>& measures) {
    size_t at = 8;
    for (auto [beat, bar] : measures) {
      sectors[2][at] = beat;
      sectors[2][at + 1] = static_cast<uint8_t>(bar);
      sectors[2][at + 2] = static_cast<uint8_t>(bar >> 8);
      at += 3;
    }
    return *this;
  }
  HandMadeSong& track(uint8_t t, const std::vector<Record>& records) {
    size_t r = 0;
    do {
      SongSector s;
      s.fill(0xFF);
      s[0] = number;
      s[1] = t;
      std::fill_n(s.begin() + 2, 4, 0);
      int n = 0;
      for (; n < 84 && r < records.size(); ++n, ++r) {
        std::copy(records[r].begin(), records[r].end(), s.begin() + 8 + 6 * n);
      }
      s[6] = static_cast<uint8_t>(n >> 8);
      s[7] = static_cast<uint8_t>(n);
      sectors.push_back(s);
      if (n < 84) break;
    } while (true);
    return *this;
  }
};

TEST(SongToMidi, ASmallSongByteForByte) {
  HandMadeSong song;
  song.track(0, {{0x91, 0, 60, 100, 96, 0},
                 {0xFE, 0, 1, 0, 0, 0},
                 {0xB1, 10, 7, 99, 0, 0},
                 {0xC1, 0, 5, 0, 0, 0},
                 {0xE1, 0, 0x12, 0x34, 0, 0},
                 {0xF0, 5, 1, 2, 3, 4},
                 {5, 6, 0xFF, 0xFF, 0xFF, 0xFF},
                 {0xA1, 0, 72, 50, 0, 0},
                 {0xD1, 0, 9, 0, 0, 0}});
  const std::vector<uint8_t> file = songToMidi(song.sectors);
  const std::vector<uint8_t> want = {
      'M',  'T',  'h',  'd',  0,    0,    0,    6,    0,    1,    0,    2,    0,    0x60,
      'M',  'T',  'r',  'k',  0,    0,    0,    0x14, 0,    0xFF, 0x51, 3,    0x07, 0xA1,
      0x20, 0,    0xFF, 0x58, 4,    4,    2,    0x18, 4,    0x83, 0,    0xFF, 0x2F, 0,
      'M',  'T',  'r',  'k',  0,    0,    0,    41,   0x00, 0x91, 60,   100,  // the note
      0x60, 0x81, 60,   0x40,      // its end, 96 ticks later
      0x81, 0x2A, 0xB1, 7,    99,  // 256 + 10 ticks later
      0x00, 0xC1, 5,    0x00, 0xE1, 0x12, 0x34, 0x05, 0xF0, 7,    1,    2,    3,    4,
      5,    6,    0xF7, 0x00, 0xA1, 60,   50,   0x00, 0xD1, 9,    0x00, 0xFF, 0x2F, 0x00};
  EXPECT_EQ(file, want);
  auto parsed = parseMidiFile(file);
  ASSERT_TRUE(std::holds_alternative<MidiFile>(parsed)) << std::get<MidiError>(parsed).message;
  EXPECT_EQ(std::get<MidiFile>(parsed).tracks.size(), 2u);
}

TEST(SongToMidi, EventsKeepTheirOrderFarIntoASong) {
  // Times past 2^23 ticks, whose low bits order them otherwise than their
  // whole values do: track 1's first event comes out first although it is
  // read after all of track 0. At one time note-offs come first, then the
  // other events as the tracks hold them, the end of a note of no length last.
  auto wait = [](uint8_t high) { return Record{0xFE, 0, 0x00, high, 0, 0}; };  // high * 2^16
  HandMadeSong song;
  song.track(0, {wait(0x80),                  // 2^23
                 {0xB0, 16, 1, 2, 0, 0},      //
                 {0x90, 200, 62, 100, 5, 0},  // struck as track 1's note ends
                 {0x90, 0, 64, 90, 0, 0}});   // of no length
  song.track(1, {wait(0x08),                  // 2^19
                 {0xB0, 200, 3, 4, 0, 0},     //
                 wait(0x78),                  // 2^23 + 200 in all
                 {0x90, 0, 62, 80, 16, 0},    //
                 {0xB0, 16, 7, 99, 0, 0}});
  const std::vector<uint8_t> file = songToMidi(song.sectors);
  ASSERT_GT(file.size(), 50u);
  const std::vector<uint8_t> body(file.begin() + 50, file.end());
  const std::vector<uint8_t> want = {
      0xA0, 0x81, 0x48, 0xB0, 3,    4,     // 2^19 + 200: track 1's first control
      0x83, 0xDF, 0xFE, 0x48, 0xB0, 1, 2,  // 2^23 + 16: track 0's
      0x81, 0x38, 0x90, 62,   80,          // 2^23 + 200: track 1's note
      0x10, 0x80, 62,   0x40,              // its end, 16 ticks later
      0x00, 0x90, 62,   100,               // track 0's notes at that time
      0x00, 0x90, 64,   90,                //
      0x00, 0xB0, 7,    99,                // track 1's control
      0x00, 0x80, 64,   0x40,              // the end of the note of no length
      0x05, 0x80, 62,   0x40,              //
      0x00, 0xFF, 0x2F, 0x00};
  EXPECT_EQ(body, want);
}

TEST(SongToMidi, DamagedRecordsStillGiveDataBytesBelow0x80) {
  // Bytes a damaged sector may hold where a record keeps its data: the file
  // must still read as MIDI, every message with its data bytes.
  HandMadeSong song;
  song.track(0, {{0x91, 0, 0xBC, 0xE4, 10, 0},
                 {0xA1, 0, 0xC8, 0x90, 0, 0},
                 {0xB1, 0, 0x87, 0xFF, 0, 0},
                 {0xC1, 0, 0x85, 0, 0, 0},
                 {0xE1, 0, 0x92, 0xB4, 0, 0}});
  auto parsed = parseMidiFile(songToMidi(song.sectors));
  ASSERT_TRUE(std::holds_alternative<MidiFile>(parsed)) << std::get<MidiError>(parsed).message;
  std::vector<uint8_t> kinds;
  for (const MidiEvent& e : std::get<MidiFile>(parsed).tracks[1].events) {
    if (e.isChannel()) kinds.push_back(e.kind());
  }
  EXPECT_EQ(kinds, (std::vector<uint8_t>{0x90, 0xA0, 0xB0, 0xC0, 0xE0, 0x80}));
}

TEST(SongToMidi, TheTempoBytes) {
  struct Case {
    uint8_t tempo;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {120, {0x07, 0xA1, 0x20}}, {0, {0x07, 0xA1, 0x20}}, {60, {0x0F, 0x42, 0x40}},
      {255, {0x03, 0x97, 0x1E}}, {4, {0xE4, 0xE1, 0xC0}}, {3, {0xFF, 0xFF, 0xFF}},
      {1, {0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    auto file = songToMidi(HandMadeSong(0, c.tempo).track(0, {}).sectors);
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 26, file.begin() + 29), c.bytes) << int{c.tempo};
  }
}

TEST(SongToMidi, TheTimeSignatureFollowsTheSongsMeasure) {
  struct Case {
    uint8_t beat;
    uint16_t bar;
    std::vector<uint8_t> data;
  } cases[] = {
      {96, 384, {4, 2, 24, 4}},
      {48, 288, {6, 3, 12, 4}},
      {192, 384, {2, 1, 48, 4}},
      {24, 168, {7, 4, 6, 4}},
      {96, 288, {3, 2, 24, 4}},
      // No measure a time signature can say: the template's 4/4.
      {50, 400, {4, 2, 24, 4}},
      {96, 100, {4, 2, 24, 4}},
      {96, 0, {4, 2, 24, 4}},
  };
  for (const Case& c : cases) {
    HandMadeSong song;
    song.sectors[0][0x35] = c.beat;
    song.sectors[0][0x36] = static_cast<uint8_t>(c.bar);
    song.sectors[0][0x37] = static_cast<uint8_t>(c.bar >> 8);
    song.track(0, {});
    auto file = songToMidi(song.sectors);
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 33, file.begin() + 37), c.data)
        << int{c.beat} << ", " << c.bar;
  }
}

TEST(SongToMidi, FileNamesFromTheTitle) {
  struct Case {
    std::string title, name;
  } cases[] = {
      {"DEMO.MID", "DEMO_MID.mid"},
      {"MY SONG", "MY_SONG_.mid"},
      {"LONGTITLE.MID", "LONGTITL.mid"},
      {"A/B/C", "A_B_C___.mid"},
      {"../etc", "___etc__.mid"},
      {"x:y*z?<>", "x_y_z___.mid"},
      {"a\\b\"c|d", "a_b_c_d_.mid"},
      {std::string("N\0L\x7F\x1F", 5) + "OK", "N_L__OK_.mid"},
      {"\x84"
       "RGER",
       "\xC3\xA4RGER___.mid"},  // code page 437
  };
  for (const Case& c : cases) {
    SongSector header = songHeaderTemplate();
    std::copy(c.title.begin(), c.title.end(), header.begin() + 8);
    EXPECT_EQ(midiFileName(header), c.name) << c.title;
  }
}

TEST(SongToMidi, OnlyTheSongsOwnTrackSectorsCount) {
  HandMadeSong song(7);
  song.track(0, {{0x90, 0, 60, 100, 10, 0}});
  // A sector of another song, and one of track 0 after its last sector.
  SongSector stray;
  stray.fill(0xFF);
  std::fill_n(stray.begin(), 8, 0);
  stray[7] = 1;
  std::copy_n(Record{0x90, 0, 70, 100, 10, 0}.begin(), 6, stray.begin() + 8);
  song.sectors.push_back(stray);  // song 0, not 7
  stray[0] = 7;
  song.sectors.push_back(stray);  // track 0 once more
  song.track(1, {{0x91, 5, 62, 90, 10, 0}});

  auto parsed = parseMidiFile(songToMidi(song.sectors));
  ASSERT_TRUE(std::holds_alternative<MidiFile>(parsed));
  std::vector<std::pair<uint8_t, uint8_t>> ons;
  for (const MidiEvent& e : std::get<MidiFile>(parsed).tracks[1].events) {
    if (e.isNoteOn()) ons.push_back({e.status, e.data1});
  }
  EXPECT_EQ(ons, (std::vector<std::pair<uint8_t, uint8_t>>{{0x90, 60}, {0x91, 62}}));
}

TEST(SongToMidi, AMessageGoesOnAcrossSectors) {
  std::vector<Record> records(83, Record{0xB0, 0, 7, 1, 0, 0});
  records.push_back({0xF0, 0, 1, 2, 3, 4});
  records.push_back({0xF0, 0, 5, 6, 7, 8});  // the next sector's first record
  records.push_back({9, 10, 0xFF, 0xFF, 0xFF, 0xFF});
  HandMadeSong song;
  song.track(0, records);
  auto parsed = parseMidiFile(songToMidi(song.sectors));
  ASSERT_TRUE(std::holds_alternative<MidiFile>(parsed));
  const MidiFile& file = std::get<MidiFile>(parsed);
  std::vector<std::vector<uint8_t>> messages;
  for (const MidiEvent& e : file.tracks[1].events) {
    if (e.status == midi::kSysEx) {
      auto d = file.data(e);
      messages.emplace_back(d.begin(), d.end());
    }
  }
  EXPECT_EQ(messages, (std::vector<std::vector<uint8_t>>{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xF7}}));
}

TEST(SongToMidi, SongSectorsAreReadByTheDirectoryEntry) {
  SongFloppy f;
  putSongEntry(f.sector(7), 0, 4, 2048);
  putSongEntry(f.sector(7), 1, 6, 1536);  // three sectors, as the instrument may write
  for (int s = 18; s < 30; ++s) f.sector(s)[0] = static_cast<uint8_t>(s);
  auto sectors = readSongSectors(f.io, 1, DiskType::SoundAndSong);
  ASSERT_TRUE(sectors);
  ASSERT_EQ(sectors->size(), 3u);
  EXPECT_EQ((*sectors)[0][0], 22);
  EXPECT_EQ((*sectors)[2][0], 24);

  f.floppy.failAlways(diskstatus::kTimeout);
  f.prompts.answer({SectorPrompts::Answer::Right});
  EXPECT_FALSE(readSongSectors(f.io, 0, DiskType::SoundAndSong));
}

TEST(SongToMidi, OnlyASongTheDirectoryCountsIsRead) {
  SongFloppy f;
  putSongEntry(f.sector(7), 0, 4, 2048);
  putSongEntry(f.sector(7), 1, 6, 2048);
  putSongEntry(f.sector(7), 2, 8, 2048, 0xE5);
  putSongEntry(f.sector(7), 3, 10, 2048);  // past the deleted entry: not counted
  for (int index : {-1, 2, 3, 13, 14, 15, 1000}) {
    f.floppy.log.clear();
    EXPECT_FALSE(readSongSectors(f.io, index, DiskType::SoundAndSong)) << index;
    for (const FakeDiskette::Access& a : f.floppy.log) {
      EXPECT_EQ(logicalSector(a.at), 7) << index;
    }
  }
  EXPECT_TRUE(readSongSectors(f.io, 1, DiskType::SoundAndSong));
}

TEST(SongToMidi, ASizeBeyondTheSongSpaceIsNotFollowed) {
  SongFloppy f;
  putSongEntry(f.sector(7), 0, 46, 64 * 1024);
  auto sectors = readSongSectors(f.io, 0, DiskType::SoundAndSong);
  ASSERT_TRUE(sectors);
  EXPECT_EQ(sectors->size(), 108u - 102u);
}

// Every note of a track: start, channel, key, velocity and length, in the
// ticks of the file.
struct Note {
  uint64_t start;
  int channel, key, velocity;
  uint64_t length;
  auto operator<=>(const Note&) const = default;
};

std::vector<Note> notesOf(const MidiTrack& track) {
  std::vector<Note> out;
  std::vector<uint64_t> lengths = noteLengths(track);
  uint64_t now = 0;
  for (size_t i = 0; i < track.events.size(); ++i) {
    const MidiEvent& e = track.events[i];
    now += e.delta;
    if (e.isNoteOn()) out.push_back({now, e.channel(), e.data1, e.data2, lengths[i]});
  }
  return out;
}

// The non-note channel messages of a track: time and bytes.
std::vector<std::vector<uint64_t>> othersOf(const MidiTrack& track) {
  std::vector<std::vector<uint64_t>> out;
  uint64_t now = 0;
  for (const MidiEvent& e : track.events) {
    now += e.delta;
    if (e.isChannel() && e.kind() != 0x80 && e.kind() != 0x90) {
      out.push_back({now, e.status, e.data1, e.kind() == 0xC0 || e.kind() == 0xD0 ? 0u : e.data2});
    }
  }
  return out;
}

MidiFile parsed(const std::vector<uint8_t>& bytes) {
  auto p = parseMidiFile(bytes);
  if (auto* failed = std::get_if<MidiError>(&p)) {
    ADD_FAILURE() << failed->message;
    return {};
  }
  return std::get<MidiFile>(p);
}

// Into a song on a fresh floppy and out again as a MIDI file.
MidiFile throughASong(const std::vector<uint8_t>& original) {
  SongFloppy f;
  auto state = loadSongArea(f.io, DiskType::SoundAndSong);
  EXPECT_TRUE(state);
  ScriptedConversion prompts;
  auto result =
      convertMidiToSong(original, songTitleFromFileName("ROUND.MID"), *state, f.io, prompts);
  EXPECT_EQ(result.kind, MidiToSongResult::Kind::Stored) << result.message;
  auto sectors = readSongSectors(f.io, 0, DiskType::SoundAndSong);
  EXPECT_TRUE(sectors);
  return parsed(songToMidi(*sectors));
}

TEST(SongToMidi, ARoundTripKeepsTheNotes) {
  TrackBytes piano, bass;
  piano.text(0, 0x03, "PIANO")
      .raw(0, {0x90, 60, 100})
      .raw(0, {64, 90})
      .raw(48, {0xB0, 64, 127})
      .raw(48, {0x90, 60, 0})
      .raw(0, {0x80, 64, 40})
      .raw(0, {0x90, 67, 80})  // struck again before its end
      .raw(10, {0x90, 67, 81})
      .raw(20, {0x90, 67, 0})
      .raw(1000, {0x90, 72, 1})  // after a long rest
      .raw(0, {0x90, 72, 0})     // of no length
      .raw(5, {0xE0, 0, 0x40})
      .raw(0, {0xC0, 9})
      .end(100);
  bass.raw(0, {0x92, 36, 127})
      .sysEx(10, {0x41, 0x10, 0x42, 0x12, 0x40, 0, 0x7F, 0, 0x41, 0xF7})
      .raw(86, {0x82, 36, 0})
      .raw(700, {0x92, 38, 64})
      .end(50);  // never ended: lasts to the end of the track
  const std::vector<uint8_t> original = midiFile(1, 96, {conductor(400000), piano, bass});
  const MidiFile back = throughASong(original);
  ASSERT_EQ(back.tracks.size(), 2u);
  EXPECT_EQ(back.division, 96);
  EXPECT_EQ(back.bytes[26] << 16 | back.bytes[27] << 8 | back.bytes[28], 400000);

  const MidiFile source = parsed(original);
  std::vector<Note> want = notesOf(source.tracks[1]);
  std::vector<Note> bassNotes = notesOf(source.tracks[2]);
  want.insert(want.end(), bassNotes.begin(), bassNotes.end());
  std::vector<Note> got = notesOf(back.tracks[1]);
  std::sort(want.begin(), want.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want);
  EXPECT_EQ(got.size(), 7u);

  auto others = othersOf(source.tracks[1]);
  EXPECT_EQ(othersOf(back.tracks[1]), others);
  int sysEx = 0;
  for (const MidiEvent& e : back.tracks[1].events) {
    if (e.status == midi::kSysEx) {
      ++sysEx;
      auto d = back.data(e);
      EXPECT_EQ(std::vector<uint8_t>(d.begin(), d.end()),
                (std::vector<uint8_t>{0x41, 0x10, 0x42, 0x12, 0x40, 0, 0x7F, 0, 0x41, 0xF7}));
    }
  }
  EXPECT_EQ(sysEx, 1);
}

// The time signatures of a track: when, and beats / 2^power.
std::vector<std::array<uint64_t, 3>> signaturesOf(const MidiFile& file, size_t track) {
  std::vector<std::array<uint64_t, 3>> out;
  uint64_t now = 0;
  for (const MidiEvent& e : file.tracks.at(track).events) {
    now += e.delta;
    if (e.isMeta(midi::kTimeSignature)) {
      auto d = file.data(e);
      out.push_back({now, d[0], d[1]});
    }
  }
  return out;
}

TEST(SongToMidi, ATimeSignatureAtEveryBarThatChangesTheMeasure) {
  using Signatures = std::vector<std::array<uint64_t, 3>>;
  const std::pair<uint8_t, uint16_t> fourFour{96, 384}, threeFour{96, 288}, sixEight{48, 288},
      unsayable{50, 400};
  struct Case {
    const char* what;
    std::vector<std::pair<uint8_t, uint16_t>> bars;
    Signatures signatures;
  } cases[] = {
      {"4/4 twice, 3/4 three times, 6/8 twice, 4/4",
       {fourFour, fourFour, threeFour, threeFour, threeFour, sixEight, sixEight, fourFour},
       {{0, 4, 2}, {768, 3, 2}, {1632, 6, 3}, {2208, 4, 2}}},
      {"3/4 from the first bar", {threeFour, threeFour, fourFour}, {{0, 3, 2}, {576, 4, 2}}},
      {"a measure no signature says keeps the one before it",
       {sixEight, unsayable, sixEight, threeFour},
       {{0, 6, 3}, {976, 3, 2}}},
      {"no bars: the header's measure", {}, {{0, 4, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HandMadeSong song;
    song.bars(c.bars).track(0, {{0x91, 0, 60, 100, 96, 0}});
    const MidiFile file = parsed(songToMidi(song.sectors));
    ASSERT_EQ(file.tracks.size(), 2u);
    EXPECT_EQ(signaturesOf(file, 0), c.signatures);
    // The conductor ends at its last signature, or where the template ends it.
    uint64_t end = 0;
    for (const MidiEvent& e : file.tracks[0].events) end += e.delta;
    EXPECT_EQ(end, std::max<uint64_t>(384, c.signatures.back()[0]));
  }

  // A song in 4/4 throughout keeps the template's conductor as it is, but
  // for its tempo (bytes 26-28).
  HandMadeSong song;
  song.bars({fourFour, fourFour, fourFour}).track(0, {});
  const std::vector<uint8_t> file = songToMidi(song.sectors);
  const auto start = midiFileTemplate();
  ASSERT_GE(file.size(), start.size());
  EXPECT_TRUE(std::equal(start.begin(), start.begin() + 26, file.begin()));
  EXPECT_TRUE(std::equal(start.begin() + 29, start.end(), file.begin() + 29));
}

// A MIDI file in 3/4 and 6/8 into a song and out again: its metre comes back
// at the bars where it changed.
TEST(SongToMidi, ARoundTripKeepsTheMetre) {
  TrackBytes metre;
  metre.tempo(0, 500000)
      .timeSignature(0, 3, 2)
      .timeSignature(2 * 288, 6, 3)  // deltas: at 576
      .timeSignature(288, 3, 2)      // and at 864
      .end();
  TrackBytes notes;
  for (int i = 0; i < 12; ++i) notes.raw(i == 0 ? 0 : 48, {0x90, 60, 100}).raw(48, {0x80, 60, 0});
  notes.end();
  const MidiFile back = throughASong(midiFile(1, 96, {metre, notes}));
  ASSERT_EQ(back.tracks.size(), 2u);
  EXPECT_EQ(signaturesOf(back, 0),
            (std::vector<std::array<uint64_t, 3>>{{0, 3, 2}, {576, 6, 3}, {864, 3, 2}}));
}

// Real files that nobody here wrote.
std::vector<uint8_t> fixture(const std::string& name) {
  return midiTestFile(name);
}

TEST(SongToMidi, RealFilesAtNinetySixTicksComeBackWithTheirNotes) {
  struct Case {
    const char* file;
    std::vector<int> tracks;  // the file's tracks that become the song
    size_t notes;
  } cases[] = {
      {"MIDIOkFormat1.mid", {1, 2, 3}, 4},
      {"test-2-tracks-type-0.mid", {1}, 8},
      {"test-running-status-sysex.mid", {0}, 8},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = fixture(c.file);
    const MidiFile source = parsed(bytes);
    ASSERT_EQ(source.division, 96) << c.file;
    std::vector<Note> want;
    for (int t : c.tracks) {
      auto n = notesOf(source.tracks[t]);
      want.insert(want.end(), n.begin(), n.end());
    }
    std::vector<Note> got = notesOf(throughASong(bytes).tracks.at(1));
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got.size(), c.notes) << c.file;
    EXPECT_EQ(got, want) << c.file;
  }
}

TEST(SongToMidi, RealFilesAtOtherDivisionsComeBackScaled) {
  struct Case {
    const char* file;
    std::vector<int> tracks;
    size_t notes;
  } cases[] = {
      {kSequencerExport, {1, 2, 3, 4}, 360 + 448 + 965 + 124},
      {"freedink-2.mid", {0}, 355},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = fixture(c.file);
    const MidiFile source = parsed(bytes);
    const TickScale scale = tickScaleFor(source.division);
    std::vector<Note> want;
    for (int t : c.tracks) {
      for (Note n : notesOf(source.tracks[t])) {
        n.start = scale.scale(n.start);
        n.length = scale.scale(n.length);
        want.push_back(n);
      }
    }
    std::vector<Note> got = notesOf(throughASong(bytes).tracks.at(1));
    // Every start is the file's time scaled: nothing drifts, however long.
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got.size(), c.notes) << c.file;
    EXPECT_EQ(got, want) << c.file;
  }
}

}  // namespace
}  // namespace tonarc::testing

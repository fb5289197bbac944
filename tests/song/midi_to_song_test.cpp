// MIDI file to W-30 song: the figures of the first pass, the bar map, every
// kind of step record, the sector headers, and the song as it lands on a
// floppy, byte by byte.

#include "song/midi_to_song.h"

#include <gtest/gtest.h>

#include <variant>

#include "song/midi_file.h"
#include "song/song_area.h"
#include "song/song_support.h"
#include "song/song_to_midi.h"

namespace tonarc::testing {
namespace {

using Record = std::vector<int>;
using Answer = SectorPrompts::Answer;

SongTitle titleOf(std::string_view text) {
  SongTitle t;
  t.fill(' ');
  std::copy_n(text.begin(), std::min(text.size(), t.size()), t.begin());
  return t;
}

// `count` notes of key 60, back to back, each `gap` ticks long; the note-offs
// are velocity-0 note-ons under running status, which the count leaves out.
TrackBytes notes(int count, uint32_t gap, uint8_t status = 0x90) {
  TrackBytes t;
  for (int i = 0; i < count; ++i) {
    if (i == 0) {
      t.raw(0, {status, 60, 100});
    } else {
      t.raw(0, {60, 100});
    }
    t.raw(gap, {60, 0});
  }
  t.end();
  return t;
}

std::variant<SongImage, MidiError> tryBuild(const std::vector<uint8_t>& file, uint8_t song = 0) {
  auto parsed = parseMidiFile(file);
  if (auto* failed = std::get_if<MidiError>(&parsed)) return *failed;
  SongBuildOptions options;
  options.songNumber = song;
  options.title = titleOf("T.MID");
  return buildSong(std::get<MidiFile>(parsed), options);
}

SongImage build(const std::vector<uint8_t>& file, uint8_t song = 0) {
  auto built = tryBuild(file, song);
  if (auto* failed = std::get_if<MidiError>(&built)) {
    ADD_FAILURE() << failed->message;
    return {};
  }
  return std::get<SongImage>(built);
}

// The step sectors of the song, after the header and bar sectors.
std::vector<SongSector> stepSectors(const SongImage& image) {
  return {image.sectors.begin() + 2 + image.barSectors, image.sectors.end()};
}

Record recordAt(const SongSector& sector, int r) {
  const uint8_t* p = sector.data() + 8 + 6 * r;
  return Record(p, p + 6);
}

int recordCount(const SongSector& sector) { return sector[6] << 8 | sector[7]; }

// Every record of a W-30 track, across its sectors.
std::vector<Record> records(const SongImage& image, int track = 0) {
  std::vector<Record> out;
  for (const SongSector& s : stepSectors(image)) {
    if (s[1] != track) continue;
    for (int r = 0; r < recordCount(s); ++r) out.push_back(recordAt(s, r));
  }
  return out;
}

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }

// The SongHeader as the layout of the song file gives it, written out here
// field by field rather than taken from the program.
SongSector expectedHeader(uint8_t song, std::string_view title, uint32_t length, uint8_t tempo,
                          uint16_t barWord) {
  SongSector h{};
  auto put = [&](int at, std::initializer_list<uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), h.begin() + at);
  };
  auto fill = [&](int at, int n, uint8_t v) { std::fill_n(h.begin() + at, n, v); };
  h[0x000] = song;
  h[0x001] = 0x80;
  h[0x007] = 0x54;
  fill(0x008, 28, ' ');
  std::copy(title.begin(), title.end(), h.begin() + 0x008);
  put(0x024, {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8), 0, 0});
  h[0x028] = tempo;
  put(0x02B, {static_cast<uint8_t>(barWord >> 8), static_cast<uint8_t>(barWord)});
  put(0x02D, {0x00, 0x07, 0x25, 0x7F, 0x07, 0x25, 0x40, 0x36});
  h[0x035] = 0x60;
  put(0x036, {0x80, 0x01});
  fill(0x038, 16, 0x83);
  fill(0x048, 128, ' ');
  for (int i = 0; i < 8; ++i) put(0x0CC + 4 * i, {0xFF, 0xFF, 0x00, 0x00});
  h[0x0F0] = 0x01;
  fill(0x108, 34, 0xFF);
  put(0x12A, {0x01, 0x00, 0x01});
  for (int i = 0; i < 8; ++i) h[0x12F + i] = static_cast<uint8_t>(i);
  fill(0x13F, 8, 0x7F);
  return h;
}

// The first differing offset, for a readable failure.
std::string firstDifference(std::span<const uint8_t> got, std::span<const uint8_t> want) {
  for (size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
    if (got[i] != want[i]) {
      return "offset " + std::to_string(i) + ": " + std::to_string(got[i]) + " instead of " +
             std::to_string(want[i]);
    }
  }
  return got.size() == want.size() ? "" : "sizes differ";
}

// Four quarter notes of velocity 100 on channel 2, each message with its
// own status byte 0x91, the note-offs 0x91 with velocity 0.
TrackBytes fourQuarters(uint32_t quarter) {
  TrackBytes t;
  for (uint8_t key : {60, 62, 64, 65}) t.raw(0, {0x91, key, 100}).raw(quarter, {0x91, key, 0});
  t.end();
  return t;
}

TEST(MidiToSong, TheFourQuarterNotesLandOnTheDiskByteForByte) {
  SongFloppy f;
  auto state = loadSongArea(f.io, DiskType::SoundAndSong);
  ASSERT_TRUE(state);
  f.floppy.log.clear();
  const std::vector<uint8_t> before = f.floppy.disk;
  ScriptedConversion prompts;
  auto result = convertMidiToSong(midiFile(1, 96, {conductor(500000), fourQuarters(96)}),
                                  titleOf("DEMO.MID"), *state, f.io, prompts);
  ASSERT_EQ(result.kind, MidiToSongResult::Kind::Stored) << result.message;

  EXPECT_EQ(prompts.figuresShown, 1);
  EXPECT_EQ(prompts.cutAsked, 0);
  EXPECT_EQ(prompts.freeSectors, 90u);
  EXPECT_EQ(prompts.figures.tracks, 1);
  EXPECT_EQ(prompts.figures.events, 8u);
  EXPECT_EQ(prompts.figures.estimatedLength, 4u);
  EXPECT_EQ(result.sizeBytes, 2048u);
  EXPECT_EQ(writtenSectors(f.floppy), (std::vector<int>{18, 19, 20, 21, 1, 4, 14, 7}));

  SongSector header = expectedHeader(0, "DEMO.MID", 4, 120, 3);
  EXPECT_EQ(firstDifference(f.sector(18), header), "");
  SongSector second{};
  second[1] = 0x80;
  second[7] = 0x54;
  EXPECT_EQ(firstDifference(f.sector(19), second), "");
  SongSector bars{};
  const uint8_t barBytes[] = {0, 0x18, 0, 0, 0, 0, 0x00, 0x54, 0x60, 0x80, 0x01};
  std::copy(std::begin(barBytes), std::end(barBytes), bars.begin());
  EXPECT_EQ(firstDifference(f.sector(20), bars), "");
  SongSector steps;
  steps.fill(0xFF);
  const uint8_t stepBytes[] = {0,    0,  0,  0,   0,  0, 0x00, 0x04,  // header
                               0x91, 0,  60, 100, 96, 0, 0x91, 96,   62, 100, 96, 0,
                               0x91, 96, 64, 100, 96, 0, 0x91, 96,   65, 100, 96, 0};
  std::copy(std::begin(stepBytes), std::end(stepBytes), steps.begin());
  EXPECT_EQ(firstDifference(f.sector(21), steps), "");
  // Nothing after the song's last sector.
  EXPECT_TRUE(
      std::equal(before.begin() + 22 * 512, before.end(), f.floppy.disk.begin() + 22 * 512));

  auto dir = f.copyOf(7);
  EXPECT_EQ(bytesText({dir.data() + 64, 11}), "SONG63  DAT");
  EXPECT_EQ(dir[64 + 26], 4);
  EXPECT_EQ(le32(dir.data() + 64 + 28), 2048u);
  EXPECT_EQ(fat12(f.sector(1), 4), 5);
  EXPECT_EQ(fat12(f.sector(1), 5), 0xFFF);
  EXPECT_EQ(fat12(f.sector(1), 6), 0);
  EXPECT_EQ(f.copyOf(4), f.copyOf(1));
  const uint8_t* list = f.floppy.disk.data() + 14 * 512;
  EXPECT_EQ(bytesText({list + 0x7E0, 28}), bytesText(titleOf("DEMO.MID")));
  EXPECT_EQ(le32(list + 0x7FC), 4u);
}

TEST(MidiToSong, OtherDivisionsGiveTheSameSongTicks) {
  const SongImage at96 = build(midiFile(1, 96, {conductor(), fourQuarters(96)}));
  for (auto [division, quarter] : {std::pair{480, 480}, {120, 120}, {192, 192}, {48, 48}}) {
    const SongImage other =
        build(midiFile(1, static_cast<uint16_t>(division), {conductor(), fourQuarters(quarter)}));
    ASSERT_EQ(other.sectors.size(), at96.sectors.size()) << division;
    for (size_t s = 0; s < at96.sectors.size(); ++s) {
      EXPECT_EQ(firstDifference(other.sectors[s], at96.sectors[s]), "")
          << "division " << division << ", sector " << s;
    }
  }
}

TEST(MidiToSong, WhatTruncationTakesFromOneDeltaIsNotLostForGood) {
  // Ten rests of 7 ticks at division 120 are 56 song ticks, not 10 x 5.
  TrackBytes t;
  for (int i = 0; i < 10; ++i) t.raw(7, {0xB0, 1, static_cast<uint8_t>(i)});
  t.end();
  SongImage image = build(midiFile(1, 120, {conductor(), t}));
  std::vector<int> deltas;
  for (const Record& r : records(image)) deltas.push_back(r[1]);
  EXPECT_EQ(deltas, (std::vector<int>{5, 6, 5, 6, 6, 5, 6, 5, 6, 6}));
}

TEST(MidiToSong, TickScaleFromTheDivision) {
  struct Case {
    uint16_t division;
    uint64_t numerator, denominator;
  } cases[] = {{96, 1, 1},
               {192, 1, 2},
               {480, 1, 5},
               {120, 100, 125},
               {48, 10, 5},
               {72, 100, 75},
               {144, 10, 15},
               {100, 100000000, 104166666},
               {1, 100000000, 1041666},
               {1000, 100000000, 1041666666},
               {65535, 100000, 68265625}};
  for (const Case& c : cases) {
    TickScale scale = tickScaleFor(c.division);
    EXPECT_EQ(scale.numerator, c.numerator) << c.division;
    EXPECT_EQ(scale.denominator, c.denominator) << c.division;
  }
  struct Ticks {
    uint16_t division;
    uint64_t file, song;
  } ticks[] = {{120, 7, 5},
               {120, 1, 0},
               {480, 4, 0},
               {480, 5, 1},
               {100, 100, 96},
               {100, 1, 0},
               {48, 1, 2},
               {1, 1, 96},
               {65535, 65535, 96},
               {1000, 0xFFFFFFFF, 412316860},
               {100, 0xFFFFFFFF, 4123168629}};
  for (const Ticks& t : ticks) {
    EXPECT_EQ(tickScaleFor(t.division).scale(t.file), t.song) << t.division << ", " << t.file;
  }
}

TEST(MidiToSong, EveryEventKindGivesItsRecord) {
  struct Case {
    const char* what;
    std::vector<uint8_t> event;
    Record record;
  } cases[] = {
      {"note", {0x93, 64, 127}, {0x93, 10, 64, 127, 200, 0}},
      {"polyphonic key pressure", {0xA2, 60, 50}, {0xA2, 10, 72, 50, 0, 0}},
      {"control change", {0xB5, 7, 99}, {0xB5, 10, 7, 99, 0, 0}},
      {"program change above 15", {0xC0, 40}, {0xC0, 10, 15, 0, 0, 0}},
      {"program change", {0xC1, 5}, {0xC1, 10, 5, 0, 0, 0}},
      {"channel pressure above 15", {0xD4, 100}, {0xD4, 10, 15, 0, 0, 0}},
      {"channel pressure", {0xD4, 9}, {0xD4, 10, 9, 0, 0, 0}},
      {"pitch bend", {0xE1, 0x12, 0x34}, {0xE1, 10, 0x12, 0x34, 0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> event = c.event;
    TrackBytes track;
    track.meta(10, 0x01, {'x'});  // a text event moves no record
    if (event.size() == 3) {
      track.raw(0, {event[0], event[1], event[2]});
    } else {
      track.raw(0, {event[0], event[1]});
    }
    track.raw(200, {0x83, 64, 64}).end(5);  // the note's note-off, release velocity 64
    SongImage image = build(midiFile(1, 96, {conductor(), track}));
    std::vector<Record> got = records(image);
    ASSERT_EQ(got.size(), 1u) << c.what;
    EXPECT_EQ(got[0], c.record) << c.what;
  }
}

TEST(MidiToSong, LongRestsBecomeLongWaits) {
  struct Case {
    uint32_t rest;
    std::vector<Record> records;
  } cases[] = {
      {255, {{0x90, 255, 60, 100, 1, 0}}},
      {256, {{0xFE, 0, 1, 0, 0, 0}, {0x90, 0, 60, 100, 1, 0}}},
      {300, {{0xFE, 0, 1, 0, 0, 0}, {0x90, 44, 60, 100, 1, 0}}},
      {0x123456, {{0xFE, 0, 0x34, 0x12, 0, 0}, {0x90, 0x56, 60, 100, 1, 0}}},
      // More than one wait holds: the time is never lost.
      {0x1000007, {{0xFE, 0, 0xFF, 0xFF, 0, 0}, {0xFE, 0, 1, 0, 0, 0}, {0x90, 7, 60, 100, 1, 0}}},
  };
  for (const Case& c : cases) {
    TrackBytes t;
    t.raw(c.rest, {0x90, 60, 100}).raw(1, {0x80, 60, 0}).end();
    SongImage image = build(midiFile(1, 96, {conductor(), t}));
    EXPECT_EQ(records(image), c.records) << c.rest;
  }
}

TEST(MidiToSong, NoteLengths) {
  struct Case {
    const char* what;
    uint16_t division;
    TrackBytes track;
    std::vector<int> lengths;
  };
  std::vector<Case> cases;
  cases.push_back({"no note-off: until the end of the track",
                   96,
                   TrackBytes().raw(0, {0x90, 60, 100}).end(500),
                   {500}});
  cases.push_back({"a note-off with release velocity",
                   96,
                   TrackBytes().raw(0, {0x90, 60, 100}).raw(50, {0x80, 60, 64}).end(),
                   {50}});
  cases.push_back({"a note-off under running status",
                   96,
                   TrackBytes().raw(0, {0x90, 60, 100}).raw(30, {60, 0}).end(),
                   {30}});
  cases.push_back({"a note-off of another channel or key does not end it",
                   96,
                   TrackBytes()
                       .raw(0, {0x90, 60, 100})
                       .raw(10, {0x81, 60, 0})
                       .raw(5, {0x80, 61, 0})
                       .raw(5, {0x80, 60, 0})
                       .end(),
                   {20}});
  cases.push_back(
      {"a note struck again ends with the first",
       96,
       TrackBytes().raw(0, {0x90, 60, 100}).raw(10, {0x90, 60, 90}).raw(15, {0x90, 60, 0}).end(),
       {25, 15}});
  cases.push_back({"longer than 65,535 ticks",
                   96,
                   TrackBytes().raw(0, {0x90, 60, 100}).raw(70000, {0x80, 60, 0}).end(),
                   {65535}});
  cases.push_back({"scaled with the division",
                   192,
                   TrackBytes().raw(0, {0x90, 60, 100}).raw(101, {0x80, 60, 0}).end(),
                   {50}});
  for (const Case& c : cases) {
    SongImage image = build(midiFile(1, c.division, {conductor(), c.track}));
    std::vector<int> lengths;
    for (const Record& r : records(image)) {
      if ((r[0] & 0xF0) == 0x90) lengths.push_back(r[4] | r[5] << 8);
    }
    EXPECT_EQ(lengths, c.lengths) << c.what;
  }
}

TEST(MidiToSong, EventsThatWriteNothingLeaveTheirTimeToTheNextRecord) {
  TrackBytes t;
  t.raw(0, {0x90, 60, 100})
      .raw(10, {0x80, 60, 0})
      .raw(5, {0x90, 62, 100})
      .raw(5, {0x90, 62, 0})
      .text(7, 0x06, "marker")
      .text(3, 0x01, "text")
      .raw(4, {0xF7, 2, 0x43, 0x12})  // an escape
      .meta(6, 0x21, {0})             // a port
      .raw(2, {0x90, 64, 100})
      .end(1);
  SongImage image = build(midiFile(1, 96, {conductor(), t}));
  std::vector<Record> got = records(image);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1][1], 15);
  EXPECT_EQ(got[2][1], 5 + 7 + 3 + 4 + 6 + 2);
}

std::vector<uint8_t> counting(int from, int n) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < n; ++i) bytes.push_back(static_cast<uint8_t>((from + i) & 0x7F));
  return bytes;
}

TEST(MidiToSong, SystemExclusiveRecords) {
  {
    // Nine data bytes and 0xF7: the closing byte is left off.
    std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xF7};
    SongImage image = build(midiFile(1, 96, {conductor(), TrackBytes().sysEx(20, data).end()}));
    EXPECT_EQ(records(image), (std::vector<Record>{{0xF0, 20, 1, 2, 3, 4}, {5, 6, 7, 8, 9, 0xFF}}));
    EXPECT_EQ(image.figures.events, 2u);
  }
  {
    // 600 bytes keep 499: one record of four and 83 of six, a whole sector.
    std::vector<uint8_t> data = counting(0, 599);
    data.push_back(0xF7);
    SongImage image = build(midiFile(1, 96, {conductor(), TrackBytes().sysEx(0, data).end()}));
    auto sectors = stepSectors(image);
    ASSERT_EQ(sectors.size(), 2u);
    EXPECT_EQ(recordCount(sectors[0]), 84);
    EXPECT_EQ(recordCount(sectors[1]), 0);
    std::vector<uint8_t> kept(sectors[0].begin() + 10, sectors[0].begin() + 14);
    for (int r = 1; r < 84; ++r) {
      Record rec = recordAt(sectors[0], r);
      kept.insert(kept.end(), rec.begin(), rec.end());
    }
    std::vector<uint8_t> want = counting(0, 499);
    want.insert(want.end(), {0xFF, 0xFF, 0xFF});
    EXPECT_EQ(kept, want);
    EXPECT_EQ(image.figures.events, 100u);
  }
}

TEST(MidiToSong, ASystemExclusiveWithAByteAbove7FIsLeftOut) {
  std::vector<uint8_t> pastTheKept(550, 0x01);
  pastTheKept.insert(pastTheKept.end(), {0x80, 0xF7});
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    bool kept;
  } cases[] = {
      {"a note-on among the data",
       {0x41, 0x10, 0x42, 0x12, 0x90, 0x00, 0x3C, 0x7F, 0x60, 0xF7},
       false},
      {"an F7 before the end", {0x41, 0xF7, 0x10, 0xF7}, false},
      {"a last byte that is no F7", {0x41, 0x10, 0xC0}, false},
      {"past the bytes a song keeps", pastTheKept, false},
      {"clean, closed by F7", {0x41, 0x10, 0xF7}, true},
      {"clean, without F7", {0x41, 0x10, 0x42}, true},
  };
  for (const Case& c : cases) {
    TrackBytes t;
    t.sysEx(96, c.data).raw(0, {0x90, 62, 100}).raw(96, {0x80, 62, 0}).end();
    SongImage image = build(midiFile(1, 96, {conductor(), t}));
    std::vector<Record> got = records(image);
    ASSERT_FALSE(got.empty()) << c.what;
    EXPECT_EQ(image.figures.skippedSysEx, c.kept ? 0 : 1) << c.what;
    if (c.kept) {
      EXPECT_EQ(got.front()[0], 0xF0) << c.what;
    } else {
      // The note takes the time of the message left out; nothing else is stored.
      EXPECT_EQ(got, (std::vector<Record>{{0x90, 96, 62, 100, 96, 0}})) << c.what;
      EXPECT_EQ(image.figures.events, 2u) << c.what;  // the note-on and the note-off
    }
    for (const Record& r : got) {
      if (r[0] != 0xF0) continue;
      for (size_t i = 2; i < r.size(); ++i) EXPECT_TRUE(r[i] < 0x80 || r[i] == 0xFF) << c.what;
    }
  }
}

TEST(MidiToSong, AMessageThatRunsIntoTheNextSectorGoesOnWithF0AndZero) {
  std::vector<uint8_t> data = counting(1, 19);
  data.push_back(0xF7);
  TrackBytes track;
  for (int i = 0; i < 83; ++i) track.raw(0, {0x90, 60, 100}).raw(1, {0x90, 60, 0});
  track.sysEx(3, data).raw(0, {0x90, 61, 100}).end(2);
  SongImage image = build(midiFile(1, 96, {conductor(), track}));
  auto sectors = stepSectors(image);
  ASSERT_EQ(sectors.size(), 2u);
  EXPECT_EQ(recordAt(sectors[0], 83), (Record{0xF0, 4, 1, 2, 3, 4}));
  EXPECT_EQ(recordCount(sectors[1]), 4);
  EXPECT_EQ(recordAt(sectors[1], 0), (Record{0xF0, 0, 5, 6, 7, 8}));
  EXPECT_EQ(recordAt(sectors[1], 1), (Record{9, 10, 11, 12, 13, 14}));
  EXPECT_EQ(recordAt(sectors[1], 2), (Record{15, 16, 17, 18, 19, 0xFF}));
  EXPECT_EQ(recordAt(sectors[1], 3), (Record{0x90, 0, 61, 100, 2, 0}));
  // The second sector begins at the time of everything written before it.
  EXPECT_EQ(le32(sectors[1].data() + 2), 83u + 3u);
}

TEST(MidiToSong, RecordSectorHeadersCarrySongTrackTimeAndCount) {
  {
    SongImage image = build(midiFile(1, 96, {conductor(), notes(200, 10)}), 61);
    auto sectors = stepSectors(image);
    ASSERT_EQ(sectors.size(), 3u);
    const int counts[] = {84, 84, 32};
    const uint32_t times[] = {0, 830, 1670};
    for (int s = 0; s < 3; ++s) {
      EXPECT_EQ(sectors[s][0], 61) << s;
      EXPECT_EQ(sectors[s][1], 0) << s;
      EXPECT_EQ(le32(sectors[s].data() + 2), times[s]) << s;
      EXPECT_EQ(recordCount(sectors[s]), counts[s]) << s;
    }
    EXPECT_EQ(recordAt(sectors[2], 32), (Record{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(image.figures.estimatedLength, 2u + 1u + 3u);
  }
  {
    // A track of exactly 84 records ends in a sector of its own, with none.
    SongImage image = build(midiFile(1, 96, {conductor(), notes(84, 10)}));
    auto sectors = stepSectors(image);
    ASSERT_EQ(sectors.size(), 2u);
    EXPECT_EQ(recordCount(sectors[0]), 84);
    EXPECT_EQ(recordCount(sectors[1]), 0);
    EXPECT_EQ(le32(sectors[1].data() + 2), 830u);
  }
  {
    // A long wait that fills a sector: its note opens the next one.
    TrackBytes t;
    for (int i = 0; i < 83; ++i) t.raw(0, {0x90, 60, 100}).raw(1, {0x90, 60, 0});
    t.raw(299, {0x90, 61, 100}).end(1);  // 300 ticks after the last note
    SongImage image = build(midiFile(1, 96, {conductor(), t}));
    auto sectors = stepSectors(image);
    ASSERT_EQ(sectors.size(), 2u);
    EXPECT_EQ(recordAt(sectors[0], 83), (Record{0xFE, 0, 1, 0, 0, 0}));
    EXPECT_EQ(recordAt(sectors[1], 0), (Record{0x90, 44, 61, 100, 1, 0}));
    EXPECT_EQ(le32(sectors[1].data() + 2), 82u + 300u);
  }
  {
    // Every track starts a sector of its own, numbered and at time 0.
    SongImage image = build(midiFile(1, 96, {conductor(), notes(3, 50), notes(2, 40, 0x95)}), 62);
    auto sectors = stepSectors(image);
    ASSERT_EQ(sectors.size(), 2u);
    EXPECT_EQ(sectors[1][0], 62);
    EXPECT_EQ(sectors[1][1], 1);
    EXPECT_EQ(le32(sectors[1].data() + 2), 0u);
    EXPECT_EQ(recordAt(sectors[1], 1), (Record{0x95, 40, 60, 100, 40, 0}));
  }
}

struct Signature {
  uint32_t time;
  uint8_t beats, power;
  bool inConductor = true;
};

struct BarRun {
  int beat, bar, count;
};

std::vector<BarRun> barRuns(const SongImage& image) {
  std::vector<BarRun> runs;
  for (int s = 0; s < image.barSectors; ++s) {
    const SongSector& sector = image.sectors[2 + s];
    for (int at = 8; at + 3 <= 512; at += 3) {
      int beat = sector[at], bar = sector[at + 1] | sector[at + 2] << 8;
      if (beat == 0) break;
      if (!runs.empty() && runs.back().beat == beat && runs.back().bar == bar) {
        ++runs.back().count;
      } else {
        runs.push_back({beat, bar, 1});
      }
    }
  }
  return runs;
}

TEST(MidiToSong, BarMaps) {
  struct Case {
    const char* what;
    uint16_t division;
    std::vector<Signature> signatures;
    uint32_t songEnd;
    std::vector<BarRun> bars;
  } cases[] = {
      {"no time signature: 4/4", 96, {}, 768, {{96, 384, 2}}},
      {"6/8, twelve quarter notes", 96, {{0, 6, 3}}, 1152, {{48, 288, 4}}},
      {"3/4 then 4/4", 96, {{0, 3, 2}, {288, 4, 2}}, 672, {{96, 288, 1}, {96, 384, 1}}},
      {"read out of order", 96, {{288, 4, 2}, {0, 3, 2, false}}, 672, {{96, 288, 1}, {96, 384, 1}}},
      {"one at the song's end starts no bar", 96, {{0, 4, 2}, {768, 3, 2}}, 768, {{96, 384, 2}}},
      {"one after the song's end starts no bar",
       96,
       {{0, 4, 2}, {2000, 3, 2}},
       768,
       {{96, 384, 2}}},
      {"two at one time: the later counts", 96, {{0, 3, 2}, {0, 2, 2}}, 384, {{96, 192, 2}}},
      {"4/4 before the first one", 96, {{384, 3, 2}}, 672, {{96, 384, 1}, {96, 288, 1}}},
      {"half a bar rounds up", 96, {{0, 4, 2}}, 576, {{96, 384, 2}}},
      {"less than half a bar rounds down", 96, {{0, 4, 2}}, 575, {{96, 384, 1}}},
      {"an empty song has a bar", 96, {{0, 4, 2}}, 0, {{96, 384, 1}}},
      {"2/2", 96, {{0, 2, 1}}, 768, {{192, 384, 2}}},
      {"7/16", 96, {{0, 7, 4}}, 336, {{24, 168, 2}}},
      {"division 480", 480, {{0, 4, 2}}, 3840, {{96, 384, 2}}},
  };
  for (const Case& c : cases) {
    TrackBytes conductorTrack, events;
    uint32_t conductorTime = 0, eventTime = 0;
    for (const Signature& s : c.signatures) {
      if (s.inConductor) {
        conductorTrack.timeSignature(s.time - conductorTime, s.beats, s.power);
        conductorTime = s.time;
      } else {
        events.timeSignature(s.time - eventTime, s.beats, s.power);
        eventTime = s.time;
      }
    }
    conductorTrack.end();
    events.end(c.songEnd - eventTime);
    SongImage image = build(midiFile(1, c.division, {conductorTrack, events}));
    std::vector<BarRun> got = barRuns(image);
    ASSERT_EQ(got.size(), c.bars.size()) << c.what;
    int total = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].beat, c.bars[i].beat) << c.what;
      EXPECT_EQ(got[i].bar, c.bars[i].bar) << c.what;
      EXPECT_EQ(got[i].count, c.bars[i].count) << c.what;
      total += got[i].count;
    }
    // The bar-count word: one third of the bar sector's bytes in use.
    EXPECT_EQ(image.sectors[0][0x2B] << 8 | image.sectors[0][0x2C], total + 2) << c.what;
  }
}

TEST(MidiToSong, MoreThan168BarsTakeFurtherBarSectors) {
  SongImage image = build(midiFile(1, 96, {conductor(), TrackBytes().end(170 * 384)}));
  ASSERT_EQ(image.barSectors, 2);
  // The empty track's sector is not in the estimate.
  EXPECT_EQ(image.figures.estimatedLength, 2u + 2u);
  EXPECT_EQ(image.sectors.size(), 5u);
  const SongSector& second = image.sectors[3];
  EXPECT_EQ(second[1], 0x18);
  EXPECT_EQ(std::vector<uint8_t>(second.begin() + 8, second.begin() + 15),
            (std::vector<uint8_t>{0x60, 0x80, 0x01, 0x60, 0x80, 0x01, 0x00}));
  EXPECT_EQ(image.sectors[0][0x2B] << 8 | image.sectors[0][0x2C], 172);
  EXPECT_EQ(image.sectors[4][1], 0);  // the step sector follows
}

TEST(MidiToSong, RefusedTimeSignatures) {
  for (auto [beats, power] : {std::pair<uint8_t, uint8_t>{4, 5}, {4, 0}, {0, 2}}) {
    TrackBytes c;
    c.timeSignature(0, beats, power).end();
    auto built = tryBuild(midiFile(1, 96, {c, notes(1, 10)}));
    ASSERT_TRUE(std::holds_alternative<MidiError>(built)) << int{beats} << "/" << int{power};
    EXPECT_NE(std::get<MidiError>(built).message.find("time signature"), std::string::npos);
  }
}

TEST(MidiToSong, TheTempoByte) {
  struct Case {
    const char* what;
    std::vector<uint32_t> tempos;
    uint8_t byte;
  } cases[] = {
      {"none: the format's 120", {}, 120},
      {"500,000", {500000}, 120},
      {"1,000,000", {1000000}, 60},
      {"480,000", {480000}, 125},
      {"too fast for the byte", {200000}, 255},
      {"0", {0}, 255},
      {"the slowest a file holds", {0xFFFFFF}, 3},
      {"the later one", {500000, 250000}, 240},
  };
  for (const Case& c : cases) {
    TrackBytes t;
    for (uint32_t micros : c.tempos) t.tempo(0, micros);
    t.end();
    SongImage image = build(midiFile(1, 96, {t, notes(1, 10)}));
    EXPECT_EQ(image.sectors[0][0x28], c.byte) << c.what;
  }
}

TEST(MidiToSong, EventCountsAndTheEstimate) {
  TrackBytes t;
  t.raw(0, {0x90, 60, 100})                // counted
      .raw(5, {60, 0})                     // a note-off under running status: not counted
      .raw(0, {0x80, 61, 0})               // own status: counted
      .raw(0, {61, 0})                     // running status, velocity 0: not counted
      .raw(0, {61, 64})                    // running status, a release velocity: counted
      .raw(0, {0x90, 62, 0})               // own status: counted
      .sysEx(0, {1, 2, 3, 4, 5, 6, 0xF7})  // seven bytes: two
      .raw(0, {0xF7, 1, 0xF7})             // an escape: none
      .text(0, 0x01, "text")               // none
      .end();
  SongImage image = build(midiFile(1, 96, {TrackBytes().raw(0, {0xB0, 7, 100}).end(), t}));
  EXPECT_EQ(image.figures.events, 1u + 6u);
  // The conductor's controller is counted and estimated, though never converted.
  EXPECT_EQ(image.figures.estimatedLength, 2u + 1u + 1u + 1u);
  EXPECT_EQ(image.figures.tracks, 1);
  EXPECT_EQ(records(image).size(), 1u + 2u);
}

TEST(MidiToSong, EmptyTracksAndTrackNames) {
  TrackBytes alpha;
  alpha.text(0, 0x03, "WRONG").text(0, 0x04, "ALPHA").raw(0, {0x90, 60, 1}).end(10);
  TrackBytes beta;
  beta.text(0, 0x03, "BETA").end(1000);
  TrackBytes gamma;
  gamma.text(0, 0x03, "GAMMA-LONGER").raw(0, {0x92, 60, 1}).end(20);
  TrackBytes last;
  last.text(0, 0x03, "LAST").end(5);
  TrackBytes namedConductor;
  namedConductor.text(0, 0x03, "COND").end();

  SongImage image = build(midiFile(1, 96, {namedConductor, alpha, beta, gamma, last}));
  EXPECT_EQ(image.figures.tracks, 3);
  const uint8_t* names = image.sectors[0].data() + 0x48;
  EXPECT_EQ(bytesText({names, 32}), "ALPHA   GAMMA-LOLAST            ");
  auto sectors = stepSectors(image);
  ASSERT_EQ(sectors.size(), 3u);
  EXPECT_EQ(sectors[0][1], 0);
  EXPECT_EQ(sectors[1][1], 1);
  EXPECT_EQ(recordAt(sectors[1], 0)[0], 0x92);
  // The empty last track is kept: one sector without records.
  EXPECT_EQ(sectors[2][1], 2);
  EXPECT_EQ(recordCount(sectors[2]), 0);
  EXPECT_EQ(image.figures.estimatedLength, 2u + 1u + 1u + 1u);
  // The dropped track's time still counts towards the song's end.
  EXPECT_EQ(barRuns(image).front().count, 3);
}

TEST(MidiToSong, ChannelPrefixesGoToTheChannelTableByFileTrack) {
  TrackBytes c;
  c.meta(0, 0x20, {9}).end();
  TrackBytes a, b;
  a.raw(0, {0x90, 60, 1}).end(1);
  b.meta(0, 0x20, {4}).raw(0, {0x90, 60, 1}).end(1);
  SongImage image = build(midiFile(1, 96, {c, a, b}));
  const uint8_t* table = image.sectors[0].data() + 0x12F;
  EXPECT_EQ(std::vector<uint8_t>(table, table + 8), (std::vector<uint8_t>{9, 1, 4, 3, 4, 5, 6, 7}));
}

TEST(MidiToSong, AFormatZeroFileIsItsOwnConductorAndTrackZero) {
  TrackBytes t;
  t.tempo(0, 1000000).timeSignature(0, 3, 2).text(0, 0x03, "SOLO").meta(0, 0x20, {3});
  t.raw(0, {0x93, 60, 100}).raw(96, {0x83, 60, 0}).end(192);
  SongImage image = build(midiFile(0, 96, {t}));
  EXPECT_EQ(image.figures.tracks, 1);
  EXPECT_EQ(image.sectors[0][0x28], 60);
  EXPECT_EQ(bytesText({image.sectors[0].data() + 0x48, 8}), "SOLO    ");
  EXPECT_EQ(image.sectors[0][0x12F], 3);
  EXPECT_EQ(barRuns(image).front().bar, 288);
  EXPECT_EQ(records(image), (std::vector<Record>{{0x93, 0, 60, 100, 96, 0}}));

  // With a second track it is read as format 1: the first track conducts.
  SongImage two = build(midiFile(0, 96, {t, notes(1, 10, 0x94)}));
  EXPECT_EQ(two.figures.tracks, 1);
  EXPECT_EQ(records(two), (std::vector<Record>{{0x94, 0, 60, 100, 10, 0}}));
}

TEST(MidiToSong, MoreThanSixteenTracksLeaveTheRestOut) {
  std::vector<TrackBytes> tracks{conductor()};
  for (int i = 0; i < 18; ++i) {
    TrackBytes t;
    t.text(0, 0x03, "T" + std::to_string(i)).raw(0, {static_cast<uint8_t>(0x90 | (i % 16)), 60, 1});
    t.end(1);
    tracks.push_back(t);
  }
  SongImage image = build(midiFile(1, 96, tracks));
  EXPECT_EQ(image.figures.tracks, 16);
  EXPECT_EQ(image.figures.leftOutTracks, 2);
  EXPECT_EQ(image.figures.events, 16u);
  EXPECT_EQ(image.figures.estimatedLength, 2u + 1u + 16u);
  auto sectors = stepSectors(image);
  ASSERT_EQ(sectors.size(), 16u);
  for (size_t s = 0; s < sectors.size(); ++s) EXPECT_EQ(sectors[s][1], s);
  EXPECT_EQ(bytesText({image.sectors[0].data() + 0x48 + 15 * 8, 8}), "T15     ");
  // Nothing spills past the name table.
  EXPECT_EQ(image.sectors[0][0xC8], 0);
}

// Converts on a floppy after what is already there.
MidiToSongResult convertOn(SongFloppy& f, const std::vector<uint8_t>& file, ScriptedConversion& p,
                           std::string_view title = "T.MID") {
  auto state = loadSongArea(f.io, f.diskType);
  EXPECT_TRUE(state);
  return convertMidiToSong(file, titleOf(title), *state, f.io, p);
}

TEST(MidiToSong, EveryConversionStartsFromTheTemplate) {
  TrackBytes c;
  c.tempo(0, 1000000).timeSignature(0, 3, 2).meta(0, 0x20, {9}).end();
  TrackBytes named;
  named.text(0, 0x03, "FIRST").meta(0, 0x20, {5}).raw(0, {0x90, 60, 100}).end(500);
  const std::vector<uint8_t> plain = midiFile(1, 96, {TrackBytes().end(), notes(4, 96)});

  SongFloppy twice;
  ScriptedConversion p;
  ASSERT_EQ(convertOn(twice, midiFile(1, 96, {c, named}), p, "A.MID").kind,
            MidiToSongResult::Kind::Stored);
  auto second = convertOn(twice, plain, p, "B.MID");
  ASSERT_EQ(second.kind, MidiToSongResult::Kind::Stored);
  SongFloppy once;
  ASSERT_EQ(convertOn(once, plain, p, "B.MID").kind, MidiToSongResult::Kind::Stored);

  // The second song is the plain file's song, but for its number.
  SongSector want = expectedHeader(62, "B.MID", 4, 120, 3);
  EXPECT_EQ(firstDifference(twice.sector(22), want), "");
  want[0] = 0;
  EXPECT_EQ(firstDifference(once.sector(18), want), "");
  for (int s = 1; s < 4; ++s) {
    auto a = twice.copyOf(22 + s), b = once.copyOf(18 + s);
    a[0] = b[0] = 0;
    EXPECT_EQ(a, b) << "sector " << s;
  }
}

TEST(MidiToSong, TheLengthCheck) {
  // 7,307 notes fill 87 step sectors: 90 with the headers and the bar sector.
  struct Case {
    int notes;
    bool asked;
  } cases[] = {{7307, false}, {7309, true}};
  for (const Case& c : cases) {
    SongFloppy f;
    ScriptedConversion p;
    auto result = convertOn(f, midiFile(1, 96, {conductor(), notes(c.notes, 1)}), p);
    EXPECT_EQ(p.figures.estimatedLength, c.asked ? 91u : 90u);
    EXPECT_EQ(p.cutAsked, c.asked ? 1 : 0) << c.notes;
    EXPECT_EQ(result.kind,
              c.asked ? MidiToSongResult::Kind::Cancelled : MidiToSongResult::Kind::Stored);
    EXPECT_EQ(f.floppy.writes, c.asked ? 0 : 90 + 4) << c.notes;
  }
}

TEST(MidiToSong, CutFillsTheFreeSpaceExactlyAndRecordsWhatWasWritten) {
  struct Case {
    const char* what;
    DiskType type;
    int songsBefore;  // of two clusters each
    int notes;
    uint32_t rest;  // before the last note: a long wait the estimate does not see
  } cases[] = {
      {"longer than an empty Sound & Song disk", DiskType::SoundAndSong, 0, 9000, 0},
      {"longer than what a Song disk has left", DiskType::SongOnly, 3, 16000, 0},
      {"an estimate that fits, a song that does not", DiskType::SoundAndSong, 0, 7306, 300},
  };
  for (const Case& c : cases) {
    SongFloppy f(c.type);
    ScriptedConversion p;
    p.cut = true;
    for (int i = 0; i < c.songsBefore; ++i) {
      ASSERT_EQ(convertOn(f, midiFile(1, 96, {conductor(), notes(1, 1)}), p).kind,
                MidiToSongResult::Kind::Stored);
    }
    auto state = loadSongArea(f.io, c.type);
    ASSERT_TRUE(state);
    const int first = state->headerSector;
    const int free = static_cast<int>(state->freeSectors());
    const int end = 18 + (c.type == DiskType::SongOnly ? 180 : 90);
    f.floppy.log.clear();
    const std::vector<uint8_t> before = f.floppy.disk;

    // Running status throughout: one event per note.
    TrackBytes t;
    t.raw(0, {0x90, 60, 100}).raw(1, {60, 0});
    for (int i = 1; i < c.notes; ++i) t.raw(0, {60, 100}).raw(1, {60, 0});
    t.raw(c.rest, {61, 100}).end(1);
    auto result =
        convertMidiToSong(midiFile(1, 96, {conductor(), t}), titleOf("LONG.MID"), *state, f.io, p);
    ASSERT_EQ(result.kind, MidiToSongResult::Kind::Stored) << c.what << ": " << result.message;
    EXPECT_TRUE(result.cut) << c.what;
    EXPECT_EQ(result.sectorsWritten, static_cast<uint32_t>(free)) << c.what;
    EXPECT_GT(result.songSectors, static_cast<uint64_t>(free)) << c.what;

    std::vector<int> written = writtenSectors(f.floppy);
    std::vector<int> want;
    for (int s = first; s < end; ++s) want.push_back(s);
    want.insert(want.end(), {1, 4, 14, 7});
    EXPECT_EQ(written, want) << c.what;
    EXPECT_TRUE(
        std::equal(before.begin() + end * 512, before.end(), f.floppy.disk.begin() + end * 512))
        << c.what;

    // The directory size and the FAT chain cover exactly the sectors written.
    const int k = c.songsBefore;
    const uint8_t* entry = f.floppy.disk.data() + 7 * 512 + 32 * (2 + k);
    EXPECT_EQ(le32(entry + 28), static_cast<uint32_t>(free) * 512) << c.what;
    const int firstCluster = (first - 10) / 2, lastCluster = (end - 10) / 2 - 1;
    for (int n = firstCluster; n < lastCluster; ++n) {
      ASSERT_EQ(fat12(f.sector(1), n), n + 1) << c.what << ", entry " << n;
    }
    EXPECT_EQ(fat12(f.sector(1), lastCluster), 0xFFF) << c.what;
    EXPECT_EQ(fat12(f.sector(1), lastCluster + 1),
              fat12({before.data() + 512, 512}, lastCluster + 1))
        << c.what;
    // The length recorded is what was written.
    const uint8_t* list = f.floppy.disk.data() + 14 * 512 + 0x7E0 - 32 * k;
    EXPECT_EQ(le32(list + 28), static_cast<uint32_t>(free)) << c.what;
    EXPECT_EQ(le32(f.floppy.disk.data() + first * 512 + 0x24), static_cast<uint32_t>(free))
        << c.what;
    auto after = loadSongArea(f.io, c.type);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->freeClusters, 0) << c.what;
  }
}

TEST(MidiToSong, NothingIsWrittenWhenTheSongCannotBeStored) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int fullSongs;  // songs already on the disk, one cluster each
    int reachesTo;  // the cluster after the last song, when not the next
    MidiToSongResult::Kind kind;
    std::string message;
  } cases[] = {
      {"a file that is refused",
       {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 2, 0, 1, 0, 96},
       0,
       0,
       MidiToSongResult::Kind::Refused,
       "format 2"},
      {"a time signature that is refused",
       midiFile(1, 96, {TrackBytes().timeSignature(0, 4, 7).end(), notes(1, 1)}), 0, 0,
       MidiToSongResult::Kind::Refused, "time signature"},
      {"fourteen songs on the disk", midiFile(1, 96, {conductor(), notes(1, 1)}), 14, 0,
       MidiToSongResult::Kind::NoRoom, "14 songs"},
      {"no more than one cluster free", midiFile(1, 96, {conductor(), notes(1, 1)}), 1, 48,
       MidiToSongResult::Kind::NoRoom, "No room"},
  };
  for (const Case& c : cases) {
    SongFloppy f;
    for (int i = 0; i < c.fullSongs; ++i) {
      int cluster = 4 + i;
      uint32_t size = 1024;
      if (c.reachesTo > 0) size = static_cast<uint32_t>(c.reachesTo - cluster) * 1024;
      putSongEntry(f.sector(7), i, cluster, size);
    }
    ScriptedConversion p;
    p.cut = true;
    f.floppy.log.clear();
    auto result = convertOn(f, c.file, p);
    EXPECT_EQ(result.kind, c.kind) << c.what;
    EXPECT_NE(result.message.find(c.message), std::string::npos)
        << c.what << ": " << result.message;
    EXPECT_EQ(f.floppy.writes, 0) << c.what;
  }
}

TEST(MidiToSong, ANewSongNeverLandsOnASongTheDirectoryLists) {
  // Entry 2 a 4,096-byte song at cluster 5 (sectors 20-27), entry 3 a
  // 1,024-byte one at cluster 4 (sectors 18-19): the directory's last song is
  // not the one that lies last.
  SongFloppy f;
  putSongEntry(f.sector(7), 0, 5, 4096);
  putSongEntry(f.sector(7), 1, 4, 1024);
  for (int s = 18; s < 28; ++s) std::fill_n(f.sector(s).begin(), 512, static_cast<uint8_t>(s));
  const std::vector<uint8_t> before = f.floppy.disk;
  ScriptedConversion p;
  auto result = convertOn(f, midiFile(1, 96, {conductor(), notes(4, 96)}), p);
  ASSERT_EQ(result.kind, MidiToSongResult::Kind::Stored) << result.message;
  EXPECT_EQ(p.freeSectors, 2u * 40u);
  EXPECT_TRUE(std::equal(before.begin() + 18 * 512, before.begin() + 28 * 512,
                         f.floppy.disk.begin() + 18 * 512));
  EXPECT_EQ(writtenSectors(f.floppy), (std::vector<int>{28, 29, 30, 31, 1, 4, 14, 7}));
  EXPECT_EQ(f.sector(7)[32 * 4 + 26], 9);
  // The chain is where the song was written, and nowhere else.
  for (int n = 4; n < 49; ++n) {
    EXPECT_EQ(fat12(f.sector(1), n), n == 9 ? 10 : n == 10 ? 0xFFF : 0) << "entry " << n;
  }
  EXPECT_EQ(f.copyOf(4), f.copyOf(1));
}

TEST(MidiToSong, ASongSpaceTakenToItsEndTakesNoSong) {
  // The last song counted ends at cluster 5; one listed after a deleted
  // entry takes clusters 47 and 48.
  SongFloppy f;
  putSongEntry(f.sector(7), 0, 4, 1024);
  putSongEntry(f.sector(7), 1, 5, 1024, 0xE5);
  putSongEntry(f.sector(7), 2, 47, 2048);
  ScriptedConversion p;
  p.cut = true;
  f.floppy.log.clear();
  auto result = convertOn(f, midiFile(1, 96, {conductor(), notes(4, 96)}), p);
  EXPECT_EQ(result.kind, MidiToSongResult::Kind::NoRoom);
  EXPECT_EQ(p.freeSectors, 0u);
  EXPECT_EQ(f.floppy.writes, 0);
}

TEST(MidiToSong, FilesWithANoteOnInsideASysExComeBackWithoutNotes) {
  // One SysEx message whose data hold 90 00 3C 7F 60 00: as first reported,
  // and as the fuzzer minimised it.
  const std::vector<uint8_t> files[] = {
      {0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x00, 0x60,
       0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x12, 0x00, 0xF0, 0x0B, 0x41, 0x10, 0x42,
       0x12, 0x90, 0x00, 0x3C, 0x7F, 0x60, 0x00, 0xF7, 0x00, 0xFF, 0x2F, 0x00},
      {0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x00, 0x60,
       0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x12, 0x00, 0xF0, 0x0B, 0x41, 0xFA, 0xBD,
       0x12, 0x90, 0x00, 0x3C, 0x7F, 0x60, 0x00, 0xF7, 0x00, 0xFF, 0x2F, 0x00},
  };
  for (const std::vector<uint8_t>& file : files) {
    SongFloppy f;
    ScriptedConversion p;
    auto result = convertOn(f, file, p);
    ASSERT_EQ(result.kind, MidiToSongResult::Kind::Stored) << result.message;
    EXPECT_EQ(result.figures.skippedSysEx, 1);
    EXPECT_NE(result.message.find("SysEx"), std::string::npos) << result.message;
    auto sectors = readSongSectors(f.io, 0, DiskType::SoundAndSong);
    ASSERT_TRUE(sectors);
    auto parsed = parseMidiFile(songToMidi(*sectors));
    ASSERT_TRUE(std::holds_alternative<MidiFile>(parsed));
    for (const MidiTrack& track : std::get<MidiFile>(parsed).tracks) {
      for (const MidiEvent& e : track.events) EXPECT_FALSE(e.isChannel()) << int{e.status};
    }
  }
}

TEST(MidiToSong, AWriteTheUserGivesUpRecordsNothing) {
  SongFloppy f;
  auto state = loadSongArea(f.io, DiskType::SoundAndSong);
  ASSERT_TRUE(state);
  const std::vector<uint8_t> before = f.floppy.disk;
  f.floppy.failNext(diskstatus::kOk);  // the header sector goes on the disk
  f.floppy.failAlways(diskstatus::kWriteProtected);
  f.prompts.answer({Answer::Right});  // Cancel at the write-protect question
  ScriptedConversion p;
  auto result = convertMidiToSong(midiFile(1, 96, {conductor(), notes(4, 96)}), titleOf("X.MID"),
                                  *state, f.io, p);
  EXPECT_EQ(result.kind, MidiToSongResult::Kind::NotRecorded);
  for (int s : {1, 4, 7, 14, 15, 16, 17}) {
    EXPECT_TRUE(std::equal(before.begin() + s * 512, before.begin() + (s + 1) * 512,
                           f.floppy.disk.begin() + s * 512))
        << "sector " << s;
  }
}

TEST(MidiToSong, TitlesFromFileNames) {
  struct Case {
    std::string name, title;
  } cases[] = {
      {"DEMO.MID", "DEMO.MID"},
      {"song.mid", "song.mid"},
      {"a-name-far-longer-than-the-title.mid", "a-name-far-longer-than-t.mid"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bytesText(songTitleFromFileName(c.name)), bytesText(titleOf(c.title))) << c.name;
  }
}

}  // namespace
}  // namespace tonarc::testing

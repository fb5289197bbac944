// The Standard MIDI File reader: what it refuses and why, and how it frames
// the events it accepts.

#include "song/midi_file.h"

#include <gtest/gtest.h>

#include <variant>

#include "song/song_support.h"

namespace tonarc::testing {
namespace {

std::vector<uint8_t> withHeaderByte(std::vector<uint8_t> file, size_t at, uint8_t value) {
  file.at(at) = value;
  return file;
}

// A track chunk of raw bytes, with the length they have.
std::vector<uint8_t> rawTrack(std::initializer_list<uint8_t> body) {
  std::vector<uint8_t> out{'M', 'T', 'r', 'k'};
  appendBigEndian(out, static_cast<uint32_t>(body.size()), 4);
  out.insert(out.end(), body);
  return out;
}

std::vector<uint8_t> header(uint16_t format, uint16_t tracks, uint16_t division) {
  std::vector<uint8_t> out{'M', 'T', 'h', 'd', 0, 0, 0, 6};
  appendBigEndian(out, format, 2);
  appendBigEndian(out, tracks, 2);
  appendBigEndian(out, division, 2);
  return out;
}

std::vector<uint8_t> join(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(MidiFileReader, RefusesWhatNoConversionCanUseAndSaysWhy) {
  const std::vector<uint8_t> good = midiFile(1, 96, {conductor(), TrackBytes().end()});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string message;
  } cases[] = {
      {"another kind of file",
       {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 0, 0},
       "Not a MIDI file!"},
      {"shorter than a header", {'M', 'T', 'h', 'd', 0, 0, 0, 6}, "Not a MIDI file!"},
      {"format 2", withHeaderByte(good, 9, 2), "MIDI file format 2 is not supported"},
      {"no tracks", withHeaderByte(good, 11, 0), "MIDI file with 0 tracks"},
      {"256 tracks", withHeaderByte(withHeaderByte(good, 10, 1), 11, 0),
       "MIDI file with 256 tracks"},
      {"division 0", withHeaderByte(withHeaderByte(good, 12, 0), 13, 0),
       "without ticks per quarter note"},
      {"time-code division", withHeaderByte(withHeaderByte(good, 12, 0xE7), 13, 40),
       "without ticks per quarter note"},
      {"a system common status", join(header(0, 1, 96), rawTrack({0, 0xF4, 0, 0xFF, 0x2F, 0})),
       "no event starts with byte F4 in track 1"},
      {"a real-time status",
       join(header(0, 1, 96), rawTrack({0, 0x90, 60, 1, 0, 0xF8, 0, 0xFF, 0x2F, 0})),
       "no event starts with byte F8 in track 1"},
      {"a data byte before any status",
       join(header(0, 1, 96), rawTrack({0, 60, 100, 0, 0xFF, 0x2F, 0})),
       "data byte without a status in track 1"},
      {"a status byte inside a message",
       join(header(0, 1, 96), rawTrack({0, 0x90, 60, 0x90, 0, 0xFF, 0x2F, 0})),
       "byte 90 inside a message in track 1"},
      {"the file ends before an announced track",
       join(header(1, 2, 96), rawTrack({0, 0xFF, 0x2F, 0})), "ends before track 2"},
      {"a track without its end", join(header(0, 1, 96), rawTrack({0, 0x90, 60, 100})),
       "ends inside track 1"},
      {"a meta event longer than the file",
       join(header(0, 1, 96), rawTrack({0, 0xFF, 0x01, 0x40, 'a'})), "ends inside track 1"},
      {"a number of five bytes",
       join(header(0, 1, 96), rawTrack({0x81, 0x81, 0x81, 0x81, 0x01, 0xFF, 0x2F, 0})),
       "number longer than 4 bytes"},
  };
  for (const Case& c : cases) {
    auto parsed = parseMidiFile(c.bytes);
    const MidiError* failed = std::get_if<MidiError>(&parsed);
    ASSERT_NE(failed, nullptr) << c.what;
    EXPECT_NE(failed->message.find(c.message), std::string::npos)
        << c.what << ": " << failed->message;
    EXPECT_LE(failed->message.size(), 79u) << c.what;
  }
}

TEST(MidiFileReader, RunningStatusOutlivesMetaAndSystemExclusiveEvents) {
  TrackBytes t;
  t.raw(0, {0x92, 60, 100})
      .text(5, 0x01, "text")
      .sysEx(6, {0x41, 0x10, 0xF7})
      .raw(7, {62, 90})                     // still 0x92
      .raw(8, {0xF7, 3, 0xF8, 0xFA, 0x90})  // an escape: its bytes are no events
      .raw(9, {62, 0})
      .end(10);
  auto parsed = parseMidiFile(midiFile(0, 96, {t}));
  ASSERT_TRUE(std::holds_alternative<MidiFile>(parsed)) << std::get<MidiError>(parsed).message;
  const auto& events = std::get<MidiFile>(parsed).tracks.at(0).events;
  ASSERT_EQ(events.size(), 7u);
  struct Want {
    uint32_t delta;
    uint8_t status;
    bool running;
    uint8_t data1, data2;
    uint32_t length;
  } want[] = {{0, 0x92, false, 60, 100, 0}, {5, 0xFF, false, 0, 0, 4}, {6, 0xF0, false, 0, 0, 3},
              {7, 0x92, true, 62, 90, 0},   {8, 0xF7, false, 0, 0, 3}, {9, 0x92, true, 62, 0, 0},
              {10, 0xFF, false, 0, 0, 0}};
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].delta, want[i].delta) << i;
    EXPECT_EQ(events[i].status, want[i].status) << i;
    EXPECT_EQ(events[i].runningStatus, want[i].running) << i;
    EXPECT_EQ(events[i].data1, want[i].data1) << i;
    EXPECT_EQ(events[i].data2, want[i].data2) << i;
    if (!events[i].isChannel()) {
      EXPECT_EQ(events[i].dataLength, want[i].length) << i;
    }
  }
  EXPECT_TRUE(events[5].isNoteOff());
  EXPECT_TRUE(events[6].isMeta(midi::kEndOfTrack));
}

TEST(MidiFileReader, TracksAreFoundByTheirMarkAndEndedByTheirEndEvent) {
  // Another chunk before the track, a track length that is wrong, a third
  // chunk the header does not announce, and a format word with a high byte.
  std::vector<uint8_t> file = header(0x0100, 2, 96);
  for (uint8_t b : std::initializer_list<uint8_t>{'X', 'F', 'I', 'H', 0, 0, 0, 2, 'M', 'T'})
    file.push_back(b);
  for (uint8_t b : std::initializer_list<uint8_t>{'M', 'T', 'r', 'k', 0, 0, 0, 0, 0, 0xC1, 5, 0,
                                                  0xFF, 0x2F, 0}) {
    file.push_back(b);
  }
  file = join(file, rawTrack({3, 0x90, 60, 1, 0, 0xFF, 0x2F, 0}));
  file = join(file, rawTrack({0, 0x91, 60, 1, 0, 0xFF, 0x2F, 0}));
  auto parsed = parseMidiFile(file);
  ASSERT_TRUE(std::holds_alternative<MidiFile>(parsed)) << std::get<MidiError>(parsed).message;
  const MidiFile& midi = std::get<MidiFile>(parsed);
  EXPECT_EQ(midi.format, 0);
  ASSERT_EQ(midi.tracks.size(), 2u);
  EXPECT_EQ(midi.tracks[0].events.size(), 2u);
  EXPECT_EQ(midi.tracks[0].events[0].status, 0xC1);
  EXPECT_EQ(midi.tracks[1].events[0].delta, 3u);
}

TEST(MidiFileReader, VariableLengthNumbersRoundTrip) {
  for (uint32_t value : {0u, 0x7Fu, 0x80u, 0x3FFFu, 0x4000u, 0x1FFFFFu, 0x200000u, 0x0FFFFFFFu}) {
    TrackBytes t;
    t.raw(value, {0x90, 60, 0}).end();
    auto parsed = parseMidiFile(midiFile(0, 96, {t}));
    ASSERT_TRUE(std::holds_alternative<MidiFile>(parsed)) << value;
    EXPECT_EQ(std::get<MidiFile>(parsed).tracks[0].events[0].delta, value);
  }
}

}  // namespace
}  // namespace tonarc::testing

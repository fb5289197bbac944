// Note lengths come from one pass over a track; they must equal, note for
// note, what reading forward from every note to its note-off gives.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <variant>

#include "song/midi_file.h"
#include "song/midi_to_song.h"
#include "song/song_support.h"
#include "support/scratch_dir.h"

namespace tonarc::testing {
namespace {

// The plain rule: from just after the note, add up the deltas of the events
// that follow until a note-off of the same key on the same channel, or the
// end of the track. A new note-on of the key does not end the search.
std::vector<uint64_t> lengthsByForwardSearch(const MidiTrack& track) {
  std::vector<uint64_t> lengths(track.events.size(), 0);
  for (size_t i = 0; i < track.events.size(); ++i) {
    const MidiEvent& on = track.events[i];
    if (!on.isNoteOn()) continue;
    uint64_t sum = 0;
    for (size_t j = i + 1; j < track.events.size(); ++j) {
      const MidiEvent& e = track.events[j];
      sum += e.delta;
      if (e.isMeta(midi::kEndOfTrack)) break;
      if (e.isNoteOff() && e.channel() == on.channel() && e.data1 == on.data1) break;
    }
    lengths[i] = sum;
  }
  return lengths;
}

struct TrackShape {
  const char* what;
  int events;
  int channels;      // notes go to channels 0 .. channels - 1
  int keys;          // and to keys 60 .. 60 + keys - 1: few keys, many overlaps
  int offChance;     // percent of events that are note-offs
  bool otherEvents;  // controllers, metas, system exclusive in between
  uint32_t maxDelta;
};

// A track of random notes and note-offs in every spelling: 0x8n, 0x9n with
// velocity 0, with and without running status.
MidiTrack synthesizedTrack(const TrackShape& shape, unsigned seed) {
  std::mt19937 random(seed);
  auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
  TrackBytes t;
  uint8_t running = 0;
  for (int n = 0; n < shape.events; ++n) {
    uint32_t delta = random() % 3 == 0 ? 0 : random() % (shape.maxDelta + 1);
    if (shape.otherEvents && chance(10)) {
      switch (random() % 3) {
        case 0:
          t.raw(delta, {0xB3, 7, 100});
          running = 0xB3;
          break;
        case 1:
          t.text(delta, 0x06, "marker");
          break;  // running status stays
        default:
          t.sysEx(delta, {0x41, 0x10, 0xF7});
          break;
      }
      continue;
    }
    const uint8_t channel = static_cast<uint8_t>(random() % shape.channels);
    const uint8_t key = static_cast<uint8_t>(60 + random() % shape.keys);
    uint8_t status, velocity;
    if (chance(shape.offChance)) {
      bool asNoteOn = chance(50);
      status = static_cast<uint8_t>((asNoteOn ? 0x90 : 0x80) | channel);
      velocity = asNoteOn ? 0 : static_cast<uint8_t>(random() % 128);
    } else {
      status = static_cast<uint8_t>(0x90 | channel);
      velocity = static_cast<uint8_t>(1 + random() % 127);
    }
    if (status == running && chance(70)) {
      t.raw(delta, {key, velocity});
    } else {
      t.raw(delta, {status, key, velocity});
      running = status;
    }
  }
  t.end(random() % 500);
  auto parsed = parseMidiFile(midiFile(0, 96, {t}));
  if (auto* failed = std::get_if<MidiError>(&parsed)) {
    ADD_FAILURE() << failed->message;
    return {};
  }
  return std::get<MidiFile>(parsed).tracks.at(0);
}

TEST(NoteLengths, OnePassGivesWhatTheForwardSearchGives) {
  const TrackShape shapes[] = {
      {"one key, overlapping notes", 300, 1, 1, 40, false, 50},
      {"few keys, many channels", 2000, 16, 3, 45, true, 200},
      {"many keys, few note-offs: notes last to the end", 1500, 4, 40, 5, false, 96},
      {"no note-offs at all", 400, 2, 8, 0, true, 30},
      {"mostly note-offs", 800, 3, 5, 80, true, 1000},
      {"long deltas", 300, 2, 4, 40, false, 0x0FFFFFFF / 300},
  };
  for (const TrackShape& shape : shapes) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
      MidiTrack track = synthesizedTrack(shape, seed);
      ASSERT_FALSE(track.events.empty()) << shape.what;
      std::vector<uint64_t> want = lengthsByForwardSearch(track);
      std::vector<uint64_t> got = noteLengths(track);
      ASSERT_EQ(got.size(), want.size());
      for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(got[i], want[i]) << shape.what << ", seed " << seed << ", event " << i;
      }
    }
  }
}

TEST(NoteLengths, RealFilesGiveWhatTheForwardSearchGives) {
  for (const char* name : {"MIDIOkFormat1.mid", "freedink-2.mid", "test-2-tracks-type-0.mid",
                           "test-running-status-sysex.mid", kSequencerExport}) {
    auto parsed = parseMidiFile(midiTestFile(name));
    ASSERT_TRUE(std::holds_alternative<MidiFile>(parsed)) << name;
    for (const MidiTrack& track : std::get<MidiFile>(parsed).tracks) {
      EXPECT_EQ(noteLengths(track), lengthsByForwardSearch(track)) << name;
    }
  }
}

}  // namespace
}  // namespace tonarc::testing

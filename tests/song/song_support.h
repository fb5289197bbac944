#pragma once
// Helpers for the song tests: Standard MIDI Files put together event by
// event, a disk whose song volume is as the blank format leaves it, and a
// floppy with the sector layer around it.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "song/midi_file.h"
#include "song/midi_to_song.h"
#include "song/song_area.h"
#include "support/disk_builder.h"
#include "support/fake_diskette.h"
#include "support/scratch_dir.h"
#include "support/scripted_prompts.h"
#include "media/diskette_blocks.h"
#include "volume/catalogue.h"
#include "volume/volume.h"

namespace tonarc::testing {

// One track's events as bytes; end() closes it with the end-of-track event.
class TrackBytes {
 public:
  TrackBytes& raw(uint32_t delta, std::initializer_list<uint8_t> bytes) {
    appendVarLength(body_, delta);
    body_.insert(body_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  TrackBytes& meta(uint32_t delta, uint8_t type, std::vector<uint8_t> data) {
    appendVarLength(body_, delta);
    body_.push_back(0xFF);
    body_.push_back(type);
    appendVarLength(body_, static_cast<uint32_t>(data.size()));
    body_.insert(body_.end(), data.begin(), data.end());
    return *this;
  }
  TrackBytes& text(uint32_t delta, uint8_t type, std::string_view s) {
    return meta(delta, type, std::vector<uint8_t>(s.begin(), s.end()));
  }
  TrackBytes& tempo(uint32_t delta, uint32_t micros) {
    return meta(delta, 0x51,
                {static_cast<uint8_t>(micros >> 16), static_cast<uint8_t>(micros >> 8),
                 static_cast<uint8_t>(micros)});
  }
  TrackBytes& timeSignature(uint32_t delta, uint8_t beats, uint8_t power) {
    return meta(delta, 0x58, {beats, power, 24, 8});
  }
  // A system-exclusive event: its length and data as given (normally
  // ending in 0xF7).
  TrackBytes& sysEx(uint32_t delta, std::vector<uint8_t> data, uint8_t status = 0xF0) {
    appendVarLength(body_, delta);
    body_.push_back(status);
    appendVarLength(body_, static_cast<uint32_t>(data.size()));
    body_.insert(body_.end(), data.begin(), data.end());
    return *this;
  }
  TrackBytes& end(uint32_t delta = 0) { return meta(delta, 0x2F, {}); }

  std::vector<uint8_t> chunk() const {
    std::vector<uint8_t> out{'M', 'T', 'r', 'k'};
    appendBigEndian(out, static_cast<uint32_t>(body_.size()), 4);
    out.insert(out.end(), body_.begin(), body_.end());
    return out;
  }

 private:
  std::vector<uint8_t> body_;
};

inline std::vector<uint8_t> midiFile(uint16_t format, uint16_t division,
                                     const std::vector<TrackBytes>& tracks, int trackCount = -1) {
  std::vector<uint8_t> out{'M', 'T', 'h', 'd', 0, 0, 0, 6};
  appendBigEndian(out, format, 2);
  appendBigEndian(
      out,
      trackCount < 0 ? static_cast<uint32_t>(tracks.size()) : static_cast<uint32_t>(trackCount), 2);
  appendBigEndian(out, division, 2);
  for (const TrackBytes& t : tracks) {
    auto c = t.chunk();
    out.insert(out.end(), c.begin(), c.end());
  }
  return out;
}

// A conductor track with a tempo and a time signature at time 0.
inline TrackBytes conductor(uint32_t micros = 500000, uint8_t beats = 4, uint8_t power = 2) {
  TrackBytes t;
  t.tempo(0, micros).timeSignature(0, beats, power).end();
  return t;
}

// The song volume as the blank format writes it: the FAT in both copies,
// the volume label and the song list's entry, an empty song list. On a disk
// whose header makes it a Song disk, the FAT leaves that disk's larger song
// space (clusters 4-93) free.
inline void blankSongArea(DiskBuilder& disk) {
  const bool songDisk = decodeHeader(disk.sector(0).first<kSectorBytes>()).diskType == DiskType::SongOnly;
  for (int copy : {1, 4}) {
    uint8_t* fat = disk.sector(copy).data();
    std::memset(fat, 0, 3 * 512);
    const uint8_t start[6] = {0xF9, 0xFF, 0xFF, 0x03, 0xF0, 0xFF};
    std::memcpy(fat, start, 6);
    fat[73] = 0xF0;
    std::memset(fat + 74, 0xFF, 998);
    fat[1072] = 0x0F;
    for (int n = 49; songDisk && n < 94; ++n) setFatEntry(disk.sector(copy), n, 0);
  }
  uint8_t* dir = disk.sector(7).data();
  std::memset(dir, 0, 512);
  std::memcpy(dir, "TONARC V3.5", 11);
  dir[11] = 0x08;
  std::memcpy(dir + 32, "SONG    DIR", 11);
  dir[32 + 11] = 0x20;
  dir[32 + 26] = 2;
  dir[32 + 28] = 0x00;
  dir[32 + 29] = 0x08;
  for (int s = 14; s < 18; ++s) std::memset(disk.sector(s).data(), 0, 512);
}

inline uint16_t fat12(std::span<const uint8_t> fat, int n) {
  size_t at = static_cast<size_t>(n) * 3 / 2;
  uint16_t word = static_cast<uint16_t>(fat[at] | (fat[at + 1] << 8));
  return n % 2 == 0 ? word & 0x0FFF : word >> 4;
}

// A song's directory entry as the instrument or this program leaves it.
inline void putSongEntry(std::span<uint8_t> directory, int songIndex, int firstCluster,
                         uint32_t size, uint8_t firstByte = 'S') {
  uint8_t* e = directory.data() + 32 * (2 + songIndex);
  std::memcpy(e, "SONG63  DAT", 11);
  e[0] = firstByte;
  e[11] = 0x20;
  e[26] = static_cast<uint8_t>(firstCluster);
  e[27] = static_cast<uint8_t>(firstCluster >> 8);
  for (int i = 0; i < 4; ++i) e[28 + i] = static_cast<uint8_t>(size >> (8 * i));
}

inline int logicalSector(Chs at) { return at.cylinder * 18 + at.head * 9 + at.sector - 1; }

// The first logical sector of every write, in order.
inline std::vector<int> writtenSectors(const FakeDiskette& floppy) {
  std::vector<int> out;
  for (const FakeDiskette::Access& a : floppy.log) {
    if (a.write) out.push_back(logicalSector(a.at));
  }
  return out;
}

inline std::string bytesText(std::span<const uint8_t> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The conversion's questions answered from the test: the figures shown are
// kept, the cut question gets the answer given.
struct ScriptedConversion : ConversionPrompts {
  bool cut = false;
  int figuresShown = 0;
  int cutAsked = 0;
  SongFigures figures;
  uint32_t freeSectors = 0;
  void showFigures(const SongFigures& f, uint32_t free) override {
    ++figuresShown;
    figures = f;
    freeSectors = free;
  }
  bool askCut() override {
    ++cutAsked;
    return cut;
  }
};

// A floppy with a volume over it.
struct SongFloppy {
  FakeDiskette floppy;
  ScriptedPrompts prompts;
  Volume io{makeDisketteBlocks(floppy, "/dev/fd0"), prompts};
  DiskType diskType;

  explicit SongFloppy(DiskType type = DiskType::SoundAndSong) : diskType(type) {
    DiskBuilder disk;
    if (type == DiskType::SongOnly) disk.header("W-30    ", "W-30  Song Data Disk           ");
    blankSongArea(disk);
    floppy.disk = disk.bytes();
  }
  std::span<uint8_t> sector(int logical) { return floppy.sector(logical); }
  std::vector<uint8_t> copyOf(int logical) {
    auto s = floppy.sector(logical);
    return {s.begin(), s.end()};
  }
};

// Four quarter notes: the song of four sectors.
inline std::vector<uint8_t> smallSong() {
  TrackBytes t;
  for (uint8_t key : {60, 62, 64, 65}) t.raw(0, {0x91, key, 100}).raw(96, {0x91, key, 0});
  t.end();
  return midiFile(1, 96, {conductor(), t});
}

// `count` notes under running status: one event each.
inline std::vector<uint8_t> longSong(int count) {
  TrackBytes t;
  t.raw(0, {0x90, 60, 100}).raw(1, {60, 0});
  for (int i = 1; i < count; ++i) t.raw(0, {60, 100}).raw(1, {60, 0});
  t.end();
  return midiFile(1, 96, {conductor(), t});
}

// A disk holding three songs, put there by the conversion itself.
inline std::vector<uint8_t> diskWithThreeSongs() {
  SongFloppy f;
  const char* names[] = {"FIRST.MID", "MY SONG.MID", "DEMO.MID"};
  const uint8_t tempos[] = {60, 120, 200};
  for (int i = 0; i < 3; ++i) {
    TrackBytes c;
    c.tempo(0, 60000000u / tempos[i]).end();
    TrackBytes t;
    t.raw(0, {static_cast<uint8_t>(0x90 + i), static_cast<uint8_t>(60 + i), 100})
        .raw(48, {0x80, static_cast<uint8_t>(60 + i), 0});
    t.end();
    auto state = loadSongArea(f.io, DiskType::SoundAndSong);
    ScriptedConversion p;
    EXPECT_EQ(
        convertMidiToSong(midiFile(1, 96, {c, t}), songTitleFromFileName(names[i]), *state, f.io, p)
            .kind,
        MidiToSongResult::Kind::Stored);
  }
  return f.floppy.disk;
}

// A sequencer's export, made here because the file it stands for is GPL:
// format 1, division 192, a conductor with text and time signatures but no
// tempo (4/4, 2/4 for bar 25, 4/4 again), and four staves of 360, 448, 965
// and 124 notes. Each staff has a channel prefix, a name, a program and two
// controllers; every note-off is a note-on of velocity 0 with its status
// byte written out; notes overlap and fall on odd ticks, never two of one
// key at once.
inline constexpr const char* kSequencerExport = "sequencer-export-192.mid";

inline TrackBytes sequencerStaff(uint8_t channel, int notes, uint32_t end) {
  struct Event {
    uint32_t time;
    bool on;
    uint8_t key, velocity;
  };
  std::vector<Event> events;
  uint32_t seed = 0x9E3779B9u * (channel + 1u);
  auto next = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  // Starts are at least 13 ticks apart and notes shorter than 384, so at
  // most 30 keys sound at once: one of the 48 is always free.
  std::array<uint32_t, 128> freeFrom{};  // a tick after the key's last note-off
  const uint32_t span = end - 400;
  for (int i = 0; i < notes; ++i) {
    const uint32_t start = static_cast<uint32_t>(uint64_t{span} * i / notes) + next(13);
    const uint32_t length = 24 + next(360);
    uint8_t key = static_cast<uint8_t>(36 + next(48));
    while (freeFrom[key] > start) key = static_cast<uint8_t>(36 + (key - 35) % 48);
    freeFrom[key] = start + length + 1;
    const uint8_t velocity = static_cast<uint8_t>(40 + next(80));
    events.push_back({start, true, key, velocity});
    events.push_back({start + length, false, key, 0});
  }
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return a.time != b.time ? a.time < b.time : !a.on && b.on;
  });
  TrackBytes t;
  t.meta(0, 0x21, {0}).text(0, 0x03, "Staff-" + std::to_string(channel + 1));
  const uint8_t c = channel;
  t.raw(0, {static_cast<uint8_t>(0xC0 | c), static_cast<uint8_t>(channel * 8)})
      .raw(0, {static_cast<uint8_t>(0xB0 | c), 7, 100})
      .raw(0, {static_cast<uint8_t>(0xB0 | c), 10, 64});
  uint32_t now = 0;
  for (const Event& e : events) {
    t.raw(e.time - now, {static_cast<uint8_t>(0x90 | c), e.key, e.velocity});
    now = e.time;
  }
  return t.end(end - now);
}

inline std::vector<uint8_t> sequencerExportFile() {
  TrackBytes conductor;
  conductor.text(0, 0x01, "Made for the tests")
      .text(0, 0x02, "No rights reserved")
      .timeSignature(0, 4, 2)
      .timeSignature(24 * 768, 2, 2)
      .timeSignature(384, 4, 2)
      .end();
  return midiFile(1, 192,
                  {conductor, sequencerStaff(0, 360, 24816), sequencerStaff(1, 448, 24958),
                   sequencerStaff(2, 965, 24958), sequencerStaff(3, 124, 19536)});
}

// A MIDI file by name: the export above, or a file of tests/data/midi.
inline std::vector<uint8_t> midiTestFile(const std::string& name) {
  if (name == kSequencerExport) return sequencerExportFile();
  return ScratchDir::read(std::filesystem::path(TONARC_TEST_DATA) / "midi" / name);
}

}  // namespace tonarc::testing

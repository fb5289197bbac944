#pragma once
// The records of the song volume and of a song file as they lie on the disk:
// packed structs of named fields, their sizes checked here, every number's
// byte order given by its field type. A record is seen in place over its
// bytes with endian::recordAt, or built as a value and turned into bytes
// with std::bit_cast.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "media/endian.h"
#include "volume/disk_layout.h"

namespace tonarc {

namespace songarea {

// A root directory entry, FAT style.
struct DirectoryEntry {
  std::array<uint8_t, 8> name;
  std::array<uint8_t, 3> extension;
  uint8_t attributes;
  std::array<uint8_t, 10> reserved;
  endian::Le16 time;
  endian::Le16 date;
  endian::Le16 firstCluster;
  endian::Le32 size;  // bytes
};
static_assert(sizeof(DirectoryEntry) == 32);
constexpr uint8_t kDeletedMark = 0xE5;  // first name byte of a deleted entry

// Sector 7: entry 0 the volume label, 1 the song list file, 2-15 the songs.
struct RootDirectory {
  std::array<DirectoryEntry, 16> entries;
};
static_assert(sizeof(RootDirectory) == kSectorBytes);

// One song's place in the song list file.
struct SongListRecord {
  std::array<uint8_t, 28> title;
  endian::Le32 lengthSectors;
};
static_assert(sizeof(SongListRecord) == 32);

// The song list file, counted from its end: the first song's record is the
// last one.
struct SongListFile {
  std::array<SongListRecord, 64> records;
  SongListRecord& ofSong(int index) { return records[records.size() - 1 - index]; }
  const SongListRecord& ofSong(int index) const { return records[records.size() - 1 - index]; }
};
static_assert(sizeof(SongListFile) == 4 * kSectorBytes);

// The 16-bit little-endian word of a 12-bit FAT that holds entry n: the low
// 12 bits for an even n, the high 12 for an odd one.
constexpr size_t fatWordOffset(int n) { return static_cast<size_t>(n) * 3 / 2; }

}  // namespace songarea

namespace songfile {

constexpr int kRecordBytes = 6;
constexpr int kRecordsPerSector = 84;
constexpr int kBarsPerSector = 168;
constexpr uint8_t kBarTrack = 0x18;  // the track byte of a bar sector

// Bytes 0-7 of both header sectors.
struct HeaderStart {
  uint8_t songNumber;
  uint8_t mark;  // 0x80
  std::array<uint8_t, 5> zero;
  uint8_t sectorMark;  // 0x54
};
static_assert(sizeof(HeaderStart) == 8);

// The first sector of a song file.
struct SongHeader {
  HeaderStart start;
  std::array<uint8_t, 28> title;
  endian::Le32 lengthSectors;
  uint8_t tempo;  // quarter notes per minute
  std::array<uint8_t, 2> unknown029;
  endian::Be16 barCount;
  std::array<uint8_t, 8> fixed02D;
  uint8_t beatLength;      // ticks
  endian::Le16 barLength;  // ticks
  std::array<uint8_t, 16> fixed038;
  std::array<std::array<uint8_t, 8>, 16> trackNames;
  std::array<uint8_t, 4> unknown0C8;
  std::array<std::array<uint8_t, 4>, 8> fixed0CC;
  std::array<uint8_t, 4> unknown0EC;
  uint8_t fixed0F0;
  std::array<uint8_t, 23> unknown0F1;
  std::array<uint8_t, 34> fixed108;
  std::array<uint8_t, 3> fixed12A;
  std::array<uint8_t, 2> unknown12D;
  std::array<uint8_t, 8> channels;  // by track of the MIDI file
  std::array<uint8_t, 8> unknown137;
  std::array<uint8_t, 8> fixed13F;
  std::array<uint8_t, 185> unknown147;
};
static_assert(sizeof(SongHeader) == kSectorBytes);
static_assert(offsetof(SongHeader, lengthSectors) == 0x024 &&
              offsetof(SongHeader, barCount) == 0x02B && offsetof(SongHeader, barLength) == 0x036 &&
              offsetof(SongHeader, trackNames) == 0x048 &&
              offsetof(SongHeader, fixed108) == 0x108 && offsetof(SongHeader, channels) == 0x12F &&
              offsetof(SongHeader, fixed13F) == 0x13F);

// The second sector of a song file.
struct SecondHeader {
  HeaderStart start;
  std::array<uint8_t, kSectorBytes - sizeof(HeaderStart)> zero;
};
static_assert(sizeof(SecondHeader) == kSectorBytes);

// Bytes 0-7 of the bar sectors and of every step sector.
struct RecordSectorHeader {
  uint8_t songNumber;
  uint8_t track;      // kBarTrack in a bar sector
  endian::Le32 time;  // the track's ticks when the sector begins
  endian::Be16 recordCount;
};
static_assert(sizeof(RecordSectorHeader) == 8);

struct BarRecord {
  uint8_t beatLength;      // ticks
  endian::Le16 barLength;  // ticks
};
static_assert(sizeof(BarRecord) == 3);

struct BarSector {
  RecordSectorHeader header;
  std::array<BarRecord, kBarsPerSector> bars;
};
static_assert(sizeof(BarSector) == kSectorBytes);

// The 6 bytes of a step record, which take one of the forms below; the
// data bytes of a system exclusive fill them as they come.
using RecordBytes = std::array<uint8_t, kRecordBytes>;

// A channel message: a note, a key or channel pressure, a controller, a
// program or a pitch bend.
struct StepRecord {
  uint8_t status;
  uint8_t delta;  // ticks since the track's record before
  uint8_t data1;
  uint8_t data2;
  endian::Le16 length;  // ticks, of a note
};
static_assert(sizeof(StepRecord) == sizeof(RecordBytes));

// A system exclusive begins with 0xF0 and its delta; its data bytes fill
// the rest of that record and whole records after it.
constexpr int kSysExDataAt = 2;

constexpr uint8_t kLongWait = 0xFE;
// kLongWait, 0, then units of 256 ticks that the next record's time adds.
struct WaitRecord {
  uint8_t mark;
  uint8_t zero;
  endian::Le16 units;
  std::array<uint8_t, 2> zero2;
};
static_assert(sizeof(WaitRecord) == sizeof(RecordBytes));

struct StepSector {
  RecordSectorHeader header;
  std::array<RecordBytes, kRecordsPerSector> records;
};
static_assert(sizeof(StepSector) == kSectorBytes);

}  // namespace songfile

}  // namespace tonarc

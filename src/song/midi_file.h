#pragma once
// Standard MIDI Files: a reader that takes a whole file as bytes and either
// returns its tracks as events or says where and why it stopped, and the few
// pieces a writer needs. The reader never touches a file, so any bytes at all
// can be thrown at it.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "media/endian.h"

namespace tonarc {

namespace midi {
constexpr uint8_t kSysEx = 0xF0;
constexpr uint8_t kEscape = 0xF7;
constexpr uint8_t kMeta = 0xFF;
// Meta event types.
constexpr uint8_t kTrackName = 0x03;
constexpr uint8_t kInstrumentName = 0x04;
constexpr uint8_t kChannelPrefix = 0x20;
constexpr uint8_t kEndOfTrack = 0x2F;
constexpr uint8_t kTempo = 0x51;
constexpr uint8_t kTimeSignature = 0x58;

// Every chunk begins with its mark and the length of what follows.
struct ChunkHeader {
  std::array<uint8_t, 4> mark;
  endian::Be32 length;
};
static_assert(sizeof(ChunkHeader) == 8);
constexpr std::array<uint8_t, 4> kHeaderMark = {'M', 'T', 'h', 'd'};
constexpr std::array<uint8_t, 4> kTrackMark = {'M', 'T', 'r', 'k'};

// The file's first chunk, "MThd", whole.
struct HeaderChunk {
  ChunkHeader chunk;  // length 6
  endian::Be16 format;
  endian::Be16 trackCount;
  endian::Be16 division;  // ticks per quarter note; bit 15 set for time code
};
static_assert(sizeof(HeaderChunk) == 14);
}  // namespace midi

struct MidiEvent {
  uint32_t delta = 0;
  // 0x80-0xEF a channel message; kSysEx, kEscape or kMeta.
  uint8_t status = 0;
  uint8_t metaType = 0;
  // A channel message given under running status, without its own status byte.
  bool runningStatus = false;
  uint8_t data1 = 0;
  uint8_t data2 = 0;
  // Where the data of a meta, system-exclusive or escape event lies in the file.
  uint32_t dataOffset = 0;
  uint32_t dataLength = 0;

  bool isChannel() const { return status >= 0x80 && status < 0xF0; }
  uint8_t kind() const { return status & 0xF0; }
  uint8_t channel() const { return status & 0x0F; }
  bool isNoteOn() const { return kind() == 0x90 && data2 > 0; }
  bool isNoteOff() const { return kind() == 0x80 || (kind() == 0x90 && data2 == 0); }
  bool isMeta(uint8_t type) const { return status == midi::kMeta && metaType == type; }
};

struct MidiTrack {
  uint32_t offset = 0;  // of its "MTrk"
  // In file order; the last one is the end-of-track event.
  std::vector<MidiEvent> events;
};

struct MidiFile {
  std::vector<uint8_t> bytes;  // the whole file, which the events point into
  uint8_t format = 0;          // the low byte of the header's format word
  uint16_t trackCount = 0;
  uint16_t division = 0;  // ticks per quarter note
  std::vector<MidiTrack> tracks;

  std::span<const uint8_t> data(const MidiEvent& event) const {
    return std::span(bytes).subspan(event.dataOffset, event.dataLength);
  }
};

struct MidiError {
  uint32_t offset = 0;  // byte of the file where reading stopped
  std::string message;  // short enough for the status line
};

// Reads the header and every track it announces. A track is found by its
// "MTrk" mark; its length is not trusted, the end-of-track event ends it.
// Refused: no "MThd", a format above 1, no tracks or more than 255, a
// division of 0 or in time code, a status byte no file event may start with,
// a data byte above 0x7F in a channel message, a data byte with no running
// status to belong to, and the file ending while a track is sought or read.
std::variant<MidiFile, MidiError> parseMidiFile(std::span<const uint8_t> bytes);

// A variable-length quantity of one to four bytes.
void appendVarLength(std::vector<uint8_t>& out, uint32_t value);
void appendBigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes);

}  // namespace tonarc

#pragma once
// A Standard MIDI File turned into a W-30 song file: two header sectors, the
// bar map and the step records of every track, 96 song ticks per quarter.
// buildSong does the work in memory; convertMidiToSong puts the result on
// the disk through its volume and records it, asking the user through
// ConversionPrompts where the song does not fit.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "song/midi_file.h"
#include "song/song_area.h"
#include "song/song_records.h"

namespace tonarc {

namespace songfile {
constexpr int kMaxTracks = 16;
constexpr int kSongTicksPerQuarter = 96;
constexpr int kChannelSlots = 8;  // the header's channel table, by track of the file
}  // namespace songfile

using SongSector = std::array<uint8_t, kSectorBytes>;

// The SongHeader and the second header sector as every conversion starts them.
SongSector songHeaderTemplate();
SongSector secondHeaderTemplate();

// File ticks to song ticks: floor(ticks * numerator / denominator).
struct TickScale {
  uint64_t numerator = 1;
  uint64_t denominator = 1;
  uint64_t scale(uint64_t ticks) const;
};
TickScale tickScaleFor(uint16_t division);

// The length in file ticks of every note-on of a track, by event index (0
// for the other events): up to the first note-off of its key on its channel
// after it, or to the end of the track; a note struck again on a sounding key
// ends with the first. Found in one pass over the track.
std::vector<uint64_t> noteLengths(const MidiTrack& track);

struct SongFigures {
  int tracks = 0;                // W-30 tracks
  uint32_t events = 0;           // the events counted by the first pass
  uint64_t estimatedLength = 0;  // sectors
  int leftOutTracks = 0;         // tracks of the file beyond the 16 a song holds
  // System-exclusive messages of the converted tracks left out because a
  // byte of their data, other than a closing 0xF7, is 0x80 or above: stored,
  // such a byte would read back as the start of an event.
  int skippedSysEx = 0;
};

struct SongImage {
  SongFigures figures;
  // The song's sectors in disk order, as far as the limit given to buildSong.
  std::vector<SongSector> sectors;
  uint64_t totalSectors = 0;  // what the whole song takes, limit or not
  int barSectors = 0;
};

struct SongBuildOptions {
  uint8_t songNumber = 0;
  SongTitle title{};
  // Sectors kept in SongImage::sectors; the rest are only counted. A disk
  // takes at most 180.
  uint64_t sectorLimit = 1u << 16;
};

// Both passes over a parsed file. Refused: a time signature whose note value
// is not a half, quarter, eighth or sixteenth note or that has no beats, and
// tempo, time signature or channel prefix events too short for their data.
std::variant<SongImage, MidiError> buildSong(const MidiFile& file, const SongBuildOptions& options);

// Sets the song's length in sectors in its header (the first sector).
void setSongLength(SongImage& image, uint32_t sectors);

// What the conversion asks of the user; the screen implements it.
class ConversionPrompts {
 public:
  virtual ~ConversionPrompts() = default;
  // The figures of the first pass, before anything is written.
  virtual void showFigures(const SongFigures& figures, uint32_t freeSectors) = 0;
  // The song does not fit the free song space: true to cut it to fit.
  virtual bool askCut() = 0;
};

struct MidiToSongResult {
  enum class Kind {
    Stored,       // written and recorded
    Refused,      // the file: message says why; nothing written
    Cancelled,    // not cut to fit; nothing written
    NoRoom,       // the disk cannot take a song; nothing written
    NotRecorded,  // a sector could not be written, or the song area read or written
  };
  Kind kind = Kind::Stored;
  // Why nothing was stored; for a stored song, what of the file it lacks
  // besides tracks and a cut (empty when nothing).
  std::string message;
  SongFigures figures;
  bool cut = false;
  uint64_t songSectors = 0;  // what the whole song takes, cut or not
  uint32_t sectorsWritten = 0;
  uint32_t sizeBytes = 0;
  SectorOutcome failure;  // NotRecorded: the transfer that stopped it
};

// The whole MID>>W30 road from the file's bytes: parse, count, show the
// figures, check the length, write the sectors from state.headerSector on and
// record the song. Nothing is ever written beyond the free song space.
MidiToSongResult convertMidiToSong(std::span<const uint8_t> fileBytes, const SongTitle& title,
                                   const SongAreaState& state, Volume& io,
                                   ConversionPrompts& prompts);

// The title a file name gives: name and extension, padded with blanks; a
// stem too long for the 28 characters is shortened so the extension stays.
SongTitle songTitleFromFileName(std::string_view cp437Name);

}  // namespace tonarc

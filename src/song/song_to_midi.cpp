#include "song/song_to_midi.h"

#include <algorithm>
#include <bit>

#include "terminal/cp437.h"
#include "song/song_records.h"

namespace tonarc {

namespace {

using namespace songfile;

// A time signature event after its delta: FF 58 04 and its four data bytes.
struct TimeSignatureEvent {
  std::array<uint8_t, 3> meta;  // FF 58 04
  uint8_t beats;
  uint8_t power;  // the note value of a beat: 2 to the power
  uint8_t clocksPerClick;
  uint8_t thirtySecondsPerQuarter;
};
static_assert(sizeof(TimeSignatureEvent) == 7);

// The file as every conversion starts it, up to the conductor's first time
// signature: the header chunk, and the conductor track with a tempo and a
// time signature at 0.
struct MidiFileHead {
  midi::HeaderChunk header;
  midi::ChunkHeader conductor;
  uint8_t tempoDelta;
  std::array<uint8_t, 3> tempoMeta;  // FF 51 03
  endian::Be24 tempo;                // microseconds per quarter note
  uint8_t signatureDelta;
  TimeSignatureEvent signature;
};
static_assert(sizeof(MidiFileHead) == 37);

// ... and the conductor's end, which the template puts at four quarter notes.
struct ConductorEnd {
  std::array<uint8_t, 2> endDelta;  // 384 as a variable-length number
  std::array<uint8_t, 3> endOfTrack;
};
static_assert(sizeof(ConductorEnd) == 5);

struct MidiFileStart {
  MidiFileHead head;
  ConductorEnd end;
};
static_assert(sizeof(MidiFileStart) == kMidiTemplateBytes);

constexpr uint32_t kTemplateConductorEnd = 384;

TimeSignatureEvent fourFour() {
  return TimeSignatureEvent{{midi::kMeta, midi::kTimeSignature, 4}, 4, 2, 24, 4};
}

MidiFileStart midiFileStart() {
  MidiFileStart f{};
  MidiFileHead& h = f.head;
  h.header.chunk.mark = midi::kHeaderMark;
  h.header.chunk.length.set(6);
  h.header.format.set(1);
  h.header.trackCount.set(2);
  h.header.division.set(kSongTicksPerQuarter);
  h.conductor.mark = midi::kTrackMark;
  h.conductor.length.set(kMidiTemplateBytes - sizeof(midi::HeaderChunk) -
                         sizeof(midi::ChunkHeader));
  h.tempoMeta = {midi::kMeta, midi::kTempo, 3};
  h.signature = fourFour();
  f.end.endDelta = {0x83, 0x00};
  f.end.endOfTrack = {midi::kMeta, midi::kEndOfTrack, 0};
  return f;
}

// Events at one time go note-offs first, so a note struck again at the
// moment another ends is not cut short; the end of a note of no length
// comes after its start.
enum class Order : uint8_t { NoteOff = 0, Other = 1, ZeroLengthNoteOff = 2 };

// The time above the order: events sorted by key stand as they are written.
// A time reaches 2^62 only after some 2^38 records, far beyond any memory.
constexpr uint64_t sortKey(uint64_t time, Order order) {
  return time << 2 | static_cast<uint64_t>(order);
}

struct TimedEvent {
  uint64_t key;
  // Status and data (a system exclusive with its length) in the collector's
  // one store of bytes.
  uint32_t offset;
  uint32_t size;
};

// Stable, by key, a digit at a time from the lowest: linear in the events,
// where a comparison sort of a long song costs more per event the longer it
// is. Events of one key keep the order they were added in.
void sortByKey(std::vector<TimedEvent>& events) {
  constexpr int kDigitBits = 11;
  constexpr uint64_t kDigitMask = (uint64_t{1} << kDigitBits) - 1;
  uint64_t highest = 0;
  for (const TimedEvent& e : events) highest = std::max(highest, e.key);
  std::vector<TimedEvent> sorted(events.size());
  for (int shift = 0; shift < 64 && (highest >> shift) != 0; shift += kDigitBits) {
    std::array<uint32_t, kDigitMask + 1> starts{};
    for (const TimedEvent& e : events) ++starts[(e.key >> shift) & kDigitMask];
    uint32_t at = 0;
    for (uint32_t& start : starts) {
      const uint32_t count = start;
      start = at;
      at += count;
    }
    for (const TimedEvent& e : events) sorted[starts[(e.key >> shift) & kDigitMask]++] = e;
    events.swap(sorted);
  }
}

struct TrackState {
  uint64_t time = 0;
  uint64_t wait = 0;  // long waits not yet taken up by a record
  bool ended = false;
  bool inSysEx = false;
  uint64_t sysExTime = 0;
  std::vector<uint8_t> sysEx;
};

class EventCollector {
 public:
  void add(uint64_t time, Order order, std::span<const uint8_t> bytes) {
    events_.push_back(TimedEvent{sortKey(time, order), static_cast<uint32_t>(bytes_.size()),
                                 static_cast<uint32_t>(bytes.size())});
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }
  void add(uint64_t time, Order order, std::initializer_list<uint8_t> bytes) {
    add(time, order, std::span(bytes.begin(), bytes.size()));
  }

  void endSysEx(TrackState& track) {
    if (!track.inSysEx) return;
    track.inSysEx = false;
    std::vector<uint8_t> bytes{midi::kSysEx};
    appendVarLength(bytes, static_cast<uint32_t>(track.sysEx.size() + 1));
    bytes.insert(bytes.end(), track.sysEx.begin(), track.sysEx.end());
    bytes.push_back(midi::kEscape);
    add(track.sysExTime, Order::Other, std::move(bytes));
    track.sysEx.clear();
  }

  // Data bytes of an open message; a byte with bit 7 set (the 0xFF filler)
  // ends it.
  void takeSysEx(TrackState& track, std::span<const uint8_t> data) {
    for (uint8_t b : data) {
      if (b >= 0x80) {
        endSysEx(track);
        return;
      }
      track.sysEx.push_back(b);
    }
  }

  void record(TrackState& track, const RecordBytes& bytes, bool firstInSector) {
    const StepRecord& r = endian::recordAt<StepRecord>(std::span(bytes));
    if (track.inSysEx) {
      if (firstInSector && r.status == midi::kSysEx && r.delta == 0) {
        takeSysEx(track, std::span(bytes).subspan<kSysExDataAt>());
        return;
      }
      if (r.status < 0x80) {
        takeSysEx(track, bytes);
        return;
      }
      endSysEx(track);
    }
    const uint8_t kind = r.status & 0xF0;
    if (r.status == kLongWait) {
      track.wait += uint64_t{endian::recordAt<WaitRecord>(std::span(bytes)).units.get()} * 256;
      return;
    }
    if (kind < 0x90 || (kind == 0xF0 && r.status != midi::kSysEx)) return;  // no event of a song
    track.time += track.wait + r.delta;
    track.wait = 0;
    const uint64_t at = track.time;
    const uint8_t status = r.status;
    const uint8_t a = r.data1 & 0x7F, b = r.data2 & 0x7F;
    switch (kind) {
      case 0x90: {
        uint16_t length = r.length.get();
        add(at, Order::Other, {status, a, std::max<uint8_t>(b, 1)});
        add(at + length, length == 0 ? Order::ZeroLengthNoteOff : Order::NoteOff,
            {static_cast<uint8_t>(0x80 | (status & 0x0F)), a, 0x40});
        break;
      }
      case 0xA0:
        add(at, Order::Other,
            {status, static_cast<uint8_t>((r.data1 >= 12 ? r.data1 - 12 : r.data1) & 0x7F), b});
        break;
      case 0xB0:
      case 0xE0:
        add(at, Order::Other, {status, a, b});
        break;
      case 0xC0:
      case 0xD0:
        add(at, Order::Other, {status, a});
        break;
      case 0xF0:
        track.inSysEx = true;
        track.sysExTime = at;
        takeSysEx(track, std::span(bytes).subspan<kSysExDataAt>());
        break;
      default:
        break;
    }
  }

  std::vector<uint8_t> trackChunk() {
    sortByKey(events_);
    std::vector<uint8_t> body;
    body.reserve(bytes_.size() + 4 * events_.size() + 4);
    uint64_t now = 0;
    for (const TimedEvent& e : events_) {
      const uint64_t time = e.key >> 2;
      appendVarLength(body, static_cast<uint32_t>(std::min<uint64_t>(time - now, 0x0FFFFFFF)));
      now = time;
      const auto bytes = bytes_.begin() + e.offset;
      body.insert(body.end(), bytes, bytes + e.size);
    }
    body.insert(body.end(), {0x00, midi::kMeta, midi::kEndOfTrack, 0x00});
    midi::ChunkHeader header{midi::kTrackMark, {}};
    header.length.set(static_cast<uint32_t>(body.size()));
    const auto headerBytes = std::bit_cast<std::array<uint8_t, sizeof header>>(header);
    std::vector<uint8_t> chunk(headerBytes.begin(), headerBytes.end());
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
  }

 private:
  std::vector<TimedEvent> events_;
  std::vector<uint8_t> bytes_;
};

// The note value of a beat length, as a time signature's power of two.
int powerOfBeat(uint8_t beatLength) {
  switch (beatLength) {
    case 192:
      return 1;
    case 96:
      return 2;
    case 48:
      return 3;
    case 24:
      return 4;
    default:
      return 0;
  }
}

// The time signature of a measure of beats and bars in song ticks; none for
// one a time signature cannot say.
std::optional<TimeSignatureEvent> signatureOf(uint8_t beat, uint16_t bar) {
  const int power = powerOfBeat(beat);
  if (power == 0 || bar % beat != 0 || bar / beat < 1 || bar / beat > 255) return std::nullopt;
  TimeSignatureEvent e = fourFour();
  e.beats = static_cast<uint8_t>(bar / beat);
  e.power = static_cast<uint8_t>(power);
  // A metronome click per beat: 24 MIDI clocks are a quarter note.
  e.clocksPerClick = static_cast<uint8_t>(beat / 4);
  return e;
}

bool sameMetre(const TimeSignatureEvent& a, const TimeSignatureEvent& b) {
  return a.beats == b.beats && a.power == b.power && a.clocksPerClick == b.clocksPerClick;
}

// The bars of the song's bar map: the records of its bar sectors in disk
// order, up to the first of no length (the zero filler after the last bar).
std::vector<BarRecord> songBars(std::span<const SongSector> sectors, uint8_t song) {
  std::vector<BarRecord> bars;
  for (size_t s = 2; s < sectors.size(); ++s) {
    const BarSector& sector = endian::recordAt<BarSector>(std::span(sectors[s]));
    if (sector.header.songNumber != song || sector.header.track != kBarTrack) continue;
    for (const BarRecord& bar : sector.bars) {
      if (bar.barLength.get() == 0) return bars;
      bars.push_back(bar);
    }
  }
  return bars;
}

// The conductor's time signatures after the one at 0, and its end: one at
// every bar whose measure differs from the bar's before, `first` becoming
// the first bar's own. A bar of a measure no time signature can say keeps
// the one before it.
std::vector<uint8_t> metreChanges(const std::vector<BarRecord>& bars, TimeSignatureEvent& first) {
  std::vector<uint8_t> out;
  TimeSignatureEvent current = first;
  uint64_t time = 0, written = 0;
  for (const BarRecord& bar : bars) {
    const std::optional<TimeSignatureEvent> metre =
        signatureOf(bar.beatLength, bar.barLength.get());
    if (metre && !sameMetre(*metre, current)) {
      current = *metre;
      if (time == 0) {
        first = current;
      } else {
        appendVarLength(out, static_cast<uint32_t>(std::min<uint64_t>(time - written, 0x0FFFFFFF)));
        const auto bytes = std::bit_cast<std::array<uint8_t, sizeof current>>(current);
        out.insert(out.end(), bytes.begin(), bytes.end());
        written = time;
      }
    }
    time += bar.barLength.get();
  }
  // The end as the template has it, or at the last signature when that is later.
  const uint64_t end = std::max<uint64_t>(kTemplateConductorEnd, written);
  appendVarLength(out, static_cast<uint32_t>(std::min<uint64_t>(end - written, 0x0FFFFFFF)));
  out.insert(out.end(), {midi::kMeta, midi::kEndOfTrack, 0});
  return out;
}

}  // namespace

std::array<uint8_t, kMidiTemplateBytes> midiFileTemplate() {
  return std::bit_cast<std::array<uint8_t, kMidiTemplateBytes>>(midiFileStart());
}

std::string midiFileName(const SongSector& songHeader) {
  // Besides the dot and "/", the characters a DOS or FAT name cannot hold:
  // the file may well go to such a stick or share.
  static constexpr std::string_view kRefused = "./\\:*?\"<>|\x7F";
  std::string name;
  const auto& title = endian::recordAt<SongHeader>(std::span(songHeader)).title;
  for (int i = 0; i < 8; ++i) {
    uint8_t c = title[i];
    bool refused = c <= 0x20 || kRefused.find(static_cast<char>(c)) != std::string_view::npos;
    name += refused ? '_' : static_cast<char>(c);
  }
  return utf8FromCp437(name) + ".mid";
}

std::vector<uint8_t> songToMidi(std::span<const SongSector> sectors) {
  MidiFileStart file = midiFileStart();
  SongSector headerSector{};
  if (!sectors.empty()) headerSector = sectors[0];
  const SongHeader& header =
      endian::recordAt<SongHeader>(std::span<const uint8_t, kSectorBytes>(headerSector));

  const uint8_t tempoByte = header.tempo;
  // A song without a tempo plays at the file format's default; below 4
  // quarter notes a minute the tempo event holds no more than its slowest.
  const uint32_t micros =
      tempoByte == 0 ? 500000 : std::min<uint32_t>(60000000 / tempoByte, 0xFFFFFF);
  file.head.tempo.set(micros);

  // The song's measure at 0, and wherever its bars change it.
  MidiFileHead& head = file.head;
  if (auto metre = signatureOf(header.beatLength, header.barLength.get())) head.signature = *metre;
  const std::vector<uint8_t> conductorRest =
      metreChanges(songBars(sectors, header.start.songNumber), head.signature);
  head.conductor.length.set(static_cast<uint32_t>(sizeof(MidiFileHead) - sizeof(midi::HeaderChunk) -
                                                  sizeof(midi::ChunkHeader) +
                                                  conductorRest.size()));

  EventCollector events;
  std::array<TrackState, kMaxTracks> tracks{};
  const uint8_t song = header.start.songNumber;
  int lastTrack = -1;
  for (size_t s = 2; s < sectors.size(); ++s) {
    const StepSector& sector = endian::recordAt<StepSector>(std::span(sectors[s]));
    const RecordSectorHeader& h = sector.header;
    if (h.songNumber != song || h.track == kBarTrack || h.track >= kMaxTracks) continue;
    const int t = h.track;
    TrackState& track = tracks[t];
    // A track's sectors follow each other, and its last one is not full;
    // what comes after that for the same track is left from something else.
    if (track.ended || t < lastTrack) continue;
    lastTrack = t;
    const int count = std::min<int>(h.recordCount.get(), kRecordsPerSector);
    for (int r = 0; r < count; ++r) events.record(track, sector.records[r], r == 0);
    if (count < kRecordsPerSector) {
      track.ended = true;
      events.endSysEx(track);
    }
  }
  for (TrackState& track : tracks) events.endSysEx(track);

  const auto start = std::bit_cast<std::array<uint8_t, sizeof(MidiFileHead)>>(file.head);
  std::vector<uint8_t> out(start.begin(), start.end());
  out.insert(out.end(), conductorRest.begin(), conductorRest.end());
  std::vector<uint8_t> second = events.trackChunk();
  out.insert(out.end(), second.begin(), second.end());
  return out;
}

std::optional<std::vector<SongSector>> readSongSectors(Volume& io, int index, DiskType diskType) {
  if (index < 0 || index >= songarea::kMaxSongs) return std::nullopt;
  SongSector directory{};
  if (io.readSectors(1, sectors::kRootDirectory, directory) != SectorOutcome::Done ||
      index >= countSongs(directory)) {
    return std::nullopt;
  }
  const songarea::DirectoryEntry& entry =
      endian::recordAt<songarea::RootDirectory>(std::span<const uint8_t, kSectorBytes>(directory))
          .entries[songarea::kFirstSongEntry + index];
  const int cluster = entry.firstCluster.get();
  const uint32_t size = entry.size.get();
  const int clusters = diskType == DiskType::SongOnly ? songarea::kSongOnlyClusters
                                                      : songarea::kSoundAndSongClusters;
  const int first = firstSectorOfCluster(cluster);
  const int areaEnd = firstSectorOfCluster(songarea::kFirstSongCluster + clusters);

  std::vector<SongSector> song(1);
  if (io.readSectors(1, first, song[0]) != SectorOutcome::Done) song[0].fill(0);
  if (cluster < songarea::kFirstSongCluster || first >= areaEnd) return song;
  const int count = static_cast<int>(
      std::min<uint64_t>((uint64_t{size} + 511) / 512, static_cast<uint64_t>(areaEnd - first)));
  for (int s = 1; s < count; ++s) {
    SongSector sector;
    if (io.readSectors(1, first + s, sector) != SectorOutcome::Done) sector.fill(0xFF);
    song.push_back(sector);
  }
  return song;
}

}  // namespace tonarc

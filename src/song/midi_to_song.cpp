#include "song/midi_to_song.h"

#include <algorithm>
#include <bit>
#include <span>
#include <variant>
#include <vector>

#include "song/song_records.h"

namespace tonarc {

namespace {

using namespace songfile;

uint64_t ceilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

struct TimeSignature {
  uint64_t time = 0;         // file ticks
  uint8_t beatLength = 96;   // song ticks
  uint16_t barLength = 384;  // song ticks
  uint64_t barFileTicks = 0;
};

struct BarSegment {
  uint8_t beatLength;
  uint16_t barLength;
  uint64_t bars;
};

// What the first pass learns of one track of the file.
struct TrackPlan {
  int fileIndex = 0;
  int w30Track = -1;  // -1: not converted
};

MidiError refuse(const MidiEvent& event, std::string message) {
  return MidiError{event.dataOffset, std::move(message)};
}

// The sectors of the song in disk order: those within the limit are kept,
// every one is counted.
class SectorSink {
 public:
  SectorSink(std::vector<SongSector>& out, uint64_t limit) : out_(out), limit_(limit) {}
  void put(const SongSector& sector) {
    if (total_ < limit_) out_.push_back(sector);
    ++total_;
  }
  // Sectors that would be put but need not be built: the limit is reached.
  bool full() const { return total_ >= limit_; }
  void count(uint64_t sectors) { total_ += sectors; }
  uint64_t total() const { return total_; }

 private:
  std::vector<SongSector>& out_;
  uint64_t limit_;
  uint64_t total_ = 0;
};

// Bar and step sectors begin with the song number, the track byte, the
// track's running time and the record count.
void beginRecordSector(SongSector& sector, uint8_t fill, uint8_t song, uint8_t track,
                       uint64_t time) {
  sector.fill(fill);
  RecordSectorHeader& header =
      endian::recordAt<RecordSectorHeader>(std::span(sector).first<sizeof(RecordSectorHeader)>());
  header.songNumber = song;
  header.track = track;
  header.time.set(static_cast<uint32_t>(time));
  header.recordCount.set(kRecordsPerSector);
}

// The step sectors of one W-30 track.
class TrackWriter {
 public:
  TrackWriter(SectorSink& sink, const TickScale& scale, uint8_t song, uint8_t track)
      : sink_(sink), scale_(scale), song_(song), track_(track) {
    begin();
  }

  void flushIfFull() {
    if (records_ == kRecordsPerSector) flush();
  }
  bool full() const { return records_ == kRecordsPerSector; }
  const TickScale& scale() const { return scale_; }

  // Turns the file ticks since the last record into song ticks, writes the
  // long waits they need and returns what is left for the record's delta.
  // The record's time is the file time from the track's start scaled, so
  // what each delta loses to truncation is not lost again with every record.
  uint8_t advance(uint64_t pendingFileTicks) {
    fileTime_ += pendingFileTicks;
    const uint64_t now = scale_.scale(fileTime_);
    uint64_t delta = now - time_;
    time_ = now;
    while (delta >= 256) {
      // A wait longer than one record holds takes several.
      uint64_t units = std::min<uint64_t>(delta / 256, 0xFFFF);
      WaitRecord wait{kLongWait, 0, {}, {}};
      wait.units.set(static_cast<uint16_t>(units));
      place(std::bit_cast<RecordBytes>(wait));
      delta -= units * 256;
      flushIfFull();
    }
    return static_cast<uint8_t>(delta);
  }

  void place(const RecordBytes& record) { steps().records[records_++] = record; }

  void finish() {
    steps().header.recordCount.set(static_cast<uint16_t>(records_));
    sink_.put(sector_);
  }

  void flush() {
    sink_.put(sector_);
    begin();
  }

 private:
  void begin() {
    beginRecordSector(sector_, 0xFF, song_, track_, time_);
    records_ = 0;
  }
  StepSector& steps() { return endian::recordAt<StepSector>(std::span(sector_)); }

  SectorSink& sink_;
  const TickScale& scale_;
  uint8_t song_, track_;
  SongSector sector_{};
  int records_ = 0;
  uint64_t time_ = 0;      // song ticks of the records written
  uint64_t fileTime_ = 0;  // file ticks up to the last record written
};

// Every data byte below 0x80 but a closing 0xF7.
bool cleanSysEx(std::span<const uint8_t> data) {
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] >= 0x80 && !(i + 1 == data.size() && data[i] == midi::kEscape)) return false;
  }
  return true;
}

void writeSysEx(TrackWriter& writer, uint8_t delta, std::span<const uint8_t> data) {
  // The closing byte (normally 0xF7) is left off; at most 499 bytes are kept.
  size_t kept = std::min<size_t>(data.size(), 500);
  kept = kept == 0 ? 0 : kept - 1;
  size_t pos = 0;
  auto take = [&](RecordBytes& record, int from) {
    for (int i = from; i < kRecordBytes; ++i) record[i] = pos < kept ? data[pos++] : 0xFF;
  };
  RecordBytes first{midi::kSysEx, delta};
  take(first, kSysExDataAt);
  writer.place(first);
  while (pos < kept) {
    RecordBytes record;
    if (writer.full()) {
      // A message that runs into a new sector goes on with F0, 0.
      writer.flush();
      record[0] = midi::kSysEx;
      record[1] = 0;
      take(record, kSysExDataAt);
    } else {
      take(record, 0);
    }
    writer.place(record);
  }
}

void convertTrack(const MidiFile& file, const MidiTrack& track, TrackWriter& writer) {
  const std::vector<uint64_t> lengths = noteLengths(track);
  uint64_t pending = 0;
  for (size_t i = 0; i < track.events.size(); ++i) {
    const MidiEvent& e = track.events[i];
    writer.flushIfFull();
    pending += e.delta;
    if (e.isMeta(midi::kEndOfTrack)) {
      writer.finish();
      return;
    }
    if (e.status == midi::kSysEx) {
      if (!cleanSysEx(file.data(e))) continue;  // left out; its time goes to the next record
      uint8_t delta = writer.advance(pending);
      pending = 0;
      writeSysEx(writer, delta, file.data(e));
      continue;
    }
    if (!e.isChannel() || e.isNoteOff()) continue;
    uint8_t delta = writer.advance(pending);
    pending = 0;
    StepRecord record{e.status, delta, e.data1, e.data2, {}};
    switch (e.kind()) {
      case 0x90:
        record.length.set(
            static_cast<uint16_t>(std::min<uint64_t>(writer.scale().scale(lengths[i]), 0xFFFF)));
        break;
      case 0xA0:
        record.data1 = static_cast<uint8_t>(e.data1 + 12);
        break;
      case 0xC0:
      case 0xD0:
        record.data1 = std::min<uint8_t>(e.data1, 15);
        record.data2 = 0;
        break;
      default:
        break;
    }
    writer.place(std::bit_cast<RecordBytes>(record));
  }
}

}  // namespace

std::vector<uint64_t> noteLengths(const MidiTrack& track) {
  constexpr int32_t kNone = -1;
  const size_t count = track.events.size();
  std::vector<uint64_t> lengths(count, 0);
  std::vector<uint64_t> startTimes(count, 0);
  // The notes sounding on each channel and key, newest first, linked through
  // their event indices: a note-off ends them all at once.
  std::array<int32_t, 16 * 128> sounding;
  sounding.fill(kNone);
  std::vector<int32_t> older(count, kNone);
  auto endAll = [&](int32_t& first, uint64_t now) {
    for (int32_t on = first; on != kNone; on = older[static_cast<size_t>(on)]) {
      lengths[static_cast<size_t>(on)] = now - startTimes[static_cast<size_t>(on)];
    }
    first = kNone;
  };
  uint64_t now = 0;
  for (size_t i = 0; i < count; ++i) {
    const MidiEvent& e = track.events[i];
    now += e.delta;
    if (!e.isChannel()) continue;
    int32_t& key = sounding[e.channel() * 128 + (e.data1 & 0x7F)];
    if (e.isNoteOn()) {
      startTimes[i] = now;
      older[i] = key;
      key = static_cast<int32_t>(i);
    } else if (e.isNoteOff()) {
      endAll(key, now);
    }
  }
  // The end of the track ends what still sounds.
  for (int32_t& key : sounding) endAll(key, now);
  return lengths;
}

uint64_t TickScale::scale(uint64_t ticks) const {
  // Split so that no product overflows: the remainder is below the denominator.
  return ticks / denominator * numerator + ticks % denominator * numerator / denominator;
}

TickScale tickScaleFor(uint16_t division) {
  if (division == 0) return TickScale{};
  if (division % kSongTicksPerQuarter == 0) return TickScale{1, division / 96u};
  // The decimal expansion of division / 96, to the place where it ends, at most 8.
  uint64_t power = 10;
  for (int places = 1; places < 8 && division * power % 96 != 0; ++places) power *= 10;
  return TickScale{power, division * power / 96};
}

SongSector songHeaderTemplate() {
  SongHeader h{};
  h.start.songNumber = 0x3F;
  h.start.mark = 0x80;
  h.start.sectorMark = 0x54;
  h.title.fill(' ');
  h.lengthSectors.set(2);
  h.barCount.set(1);
  h.fixed02D = {0x00, 0x07, 0x25, 0x7F, 0x07, 0x25, 0x40, 0x36};
  h.beatLength = 0x60;
  h.barLength.set(0x0180);
  h.fixed038.fill(0x83);
  for (auto& name : h.trackNames) name.fill(' ');
  for (auto& slot : h.fixed0CC) slot = {0xFF, 0xFF, 0x00, 0x00};
  h.fixed0F0 = 0x01;
  h.fixed108.fill(0xFF);
  h.fixed12A = {0x01, 0x00, 0x01};
  for (int i = 0; i < kChannelSlots; ++i) h.channels[i] = static_cast<uint8_t>(i);
  h.fixed13F.fill(0x7F);
  return std::bit_cast<SongSector>(h);
}

SongSector secondHeaderTemplate() {
  SecondHeader h{};
  h.start.mark = 0x80;
  h.start.sectorMark = 0x54;
  return std::bit_cast<SongSector>(h);
}

void setSongLength(SongImage& image, uint32_t sectors) {
  if (!image.sectors.empty()) {
    endian::recordAt<SongHeader>(std::span(image.sectors[0])).lengthSectors.set(sectors);
  }
}

namespace {

// What the first pass learns of the whole file.
struct FileScan {
  std::vector<TimeSignature> signatures;
  std::vector<TrackPlan> plans;
  uint64_t songEnd = 0;   // file ticks
  uint64_t estimate = 2;  // sectors: the two headers and the tracks' records
  int tempo = 0;          // quarter notes per minute; 0 until a tempo event
};

// One track's time signature event, in file ticks at `now`.
std::variant<TimeSignature, MidiError> timeSignatureOf(const MidiEvent& e,
                                                       std::span<const uint8_t> data,
                                                       uint64_t now, uint64_t division) {
  if (data.size() < 2) return refuse(e, "MIDI file: time signature too short");
  uint8_t beats = data[0], power = data[1];
  static constexpr uint8_t kBeatOf[5] = {0, 192, 96, 48, 24};
  if (power < 1 || power > 4) {
    return refuse(e, "MIDI file: time signature " + std::to_string(beats) + "/2^" +
                         std::to_string(power) + " is not supported");
  }
  if (beats == 0) return refuse(e, "MIDI file: time signature without beats");
  TimeSignature sig;
  sig.time = now;
  sig.beatLength = kBeatOf[power];
  sig.barLength = static_cast<uint16_t>(sig.beatLength * beats);
  sig.barFileTicks = std::max<uint64_t>(1, beats * division * 4 / (1u << power));
  return sig;
}

// First pass: every track's events counted, its name, the time signatures,
// the tempo and the channel table into the header, and which tracks the
// song takes.
std::variant<FileScan, MidiError> scanFile(const MidiFile& file, SongHeader& header,
                                           SongFigures& figures) {
  FileScan scan;
  // A file of one track (format 0, or format 1 without a second track) has
  // its conductor and its music in it: that track is also W-30 track 0.
  const bool singleTrack = file.tracks.size() == 1;
  int keptTracks = 0;
  for (size_t f = 0; f < file.tracks.size(); ++f) {
    const MidiTrack& track = file.tracks[f];
    const bool converts = f > 0 || singleTrack;
    const bool last = f + 1 == file.tracks.size();
    uint64_t now = 0;
    uint32_t events = 0;
    int skippedSysEx = 0;
    std::array<uint8_t, 8> name;
    name.fill(' ');
    for (const MidiEvent& e : track.events) {
      now += e.delta;
      if (e.isChannel()) {
        if (!(e.runningStatus && e.isNoteOff() && e.data2 == 0)) ++events;
        continue;
      }
      if (e.status == midi::kSysEx) {
        if (cleanSysEx(file.data(e))) {
          events += static_cast<uint32_t>(ceilDiv(e.dataLength, 6));
        } else {
          ++skippedSysEx;
        }
        continue;
      }
      if (e.status != midi::kMeta) continue;
      std::span<const uint8_t> data = file.data(e);
      switch (e.metaType) {
        case midi::kTimeSignature: {
          auto sig = timeSignatureOf(e, data, now, file.division);
          if (auto* error = std::get_if<MidiError>(&sig)) return *error;
          scan.signatures.push_back(std::get<TimeSignature>(sig));
          break;
        }
        case midi::kTempo: {
          if (data.size() < 3) return refuse(e, "MIDI file: tempo too short");
          const uint32_t micros = endian::be24(data.data());
          // The tempo byte holds 1 to 255 quarter notes per minute.
          scan.tempo =
              micros == 0 ? 255 : static_cast<int>(std::clamp<uint32_t>(60000000 / micros, 1, 255));
          break;
        }
        case midi::kTrackName:
        case midi::kInstrumentName:
          if (converts) {
            name.fill(' ');
            std::copy_n(data.begin(), std::min<size_t>(data.size(), 8), name.begin());
          }
          break;
        case midi::kChannelPrefix:
          if (data.empty()) return refuse(e, "MIDI file: channel prefix too short");
          // The channel table has eight places, one per track of the file.
          if (f < kChannelSlots) header.channels[f] = data[0];
          break;
        default:
          break;
      }
    }

    if (converts) scan.songEnd = std::max(scan.songEnd, now);
    const bool dropped = f > 0 && !last && events == 0;
    bool counted = true;
    if (converts && !dropped) {
      TrackPlan plan{static_cast<int>(f), keptTracks++};
      if (plan.w30Track >= kMaxTracks) {
        // A song holds 16 tracks; the rest of the file is left out.
        ++figures.leftOutTracks;
        counted = false;
      } else {
        header.trackNames[plan.w30Track] = name;
        scan.plans.push_back(plan);
        figures.skippedSysEx += skippedSysEx;
      }
    }
    if (counted) {
      if (events > 0) scan.estimate += ceilDiv(events, kRecordsPerSector);
      figures.events += events;
    }
  }
  figures.tracks = static_cast<int>(scan.plans.size());
  return scan;
}

// The bars of the song, as runs of one signature. Without a time signature,
// and before the first one, bars are 4/4. A later signature at the same time
// replaces an earlier one, and one at or after the song's end starts no bars.
std::vector<BarSegment> barSegments(std::vector<TimeSignature> signatures, uint64_t songEnd,
                                    uint64_t division) {
  std::stable_sort(signatures.begin(), signatures.end(),
                   [](const TimeSignature& a, const TimeSignature& b) { return a.time < b.time; });
  std::vector<TimeSignature> map;
  if (signatures.empty() || signatures.front().time > 0) {
    map.push_back(TimeSignature{0, 96, 384, 4 * division});
  }
  for (const TimeSignature& sig : signatures) {
    if (!map.empty() && map.back().time == sig.time) {
      map.back() = sig;
    } else if (map.empty() || sig.time < songEnd) {
      map.push_back(sig);
    }
  }
  std::vector<BarSegment> segments;
  for (size_t i = 0; i < map.size(); ++i) {
    uint64_t end = i + 1 < map.size() ? map[i + 1].time : std::max(songEnd, map[i].time);
    uint64_t length = end - map[i].time;
    uint64_t bars = (2 * length + map[i].barFileTicks) / (2 * map[i].barFileTicks);
    segments.push_back(BarSegment{map[i].beatLength, map[i].barLength, std::max<uint64_t>(bars, 1)});
  }
  return segments;
}

// The bar sectors, 168 records each with zero filler; those past the sink's
// limit only counted.
void putBarSectors(SectorSink& sink, const std::vector<BarSegment>& segments,
                   uint64_t barSectors, uint8_t songNumber) {
  SongSector bars{};
  int inSector = 0;
  uint64_t barSectorsPut = 0;
  auto beginBars = [&] {
    beginRecordSector(bars, 0x00, songNumber, kBarTrack, 0);
    inSector = 0;
  };
  beginBars();
  for (const BarSegment& segment : segments) {
    if (sink.full()) break;
    for (uint64_t b = 0; b < segment.bars && !sink.full(); ++b) {
      BarRecord& r = endian::recordAt<BarSector>(std::span(bars)).bars[inSector];
      r.beatLength = segment.beatLength;
      r.barLength.set(segment.barLength);
      if (++inSector == kBarsPerSector) {
        sink.put(bars);
        ++barSectorsPut;
        beginBars();
      }
    }
  }
  if (inSector > 0 && !sink.full()) {
    sink.put(bars);
    ++barSectorsPut;
  }
  if (barSectorsPut < barSectors) sink.count(barSectors - barSectorsPut);
}

}  // namespace

std::variant<SongImage, MidiError> buildSong(const MidiFile& file,
                                             const SongBuildOptions& options) {
  SongImage image;
  SongFigures& figures = image.figures;
  SongSector headerSector = songHeaderTemplate();
  SongSector secondSector = secondHeaderTemplate();
  SongHeader& header = endian::recordAt<SongHeader>(std::span(headerSector));
  header.start.songNumber = options.songNumber;
  endian::recordAt<SecondHeader>(std::span(secondSector)).start.songNumber = options.songNumber;
  header.title = options.title;

  auto scanned = scanFile(file, header, figures);
  if (auto* error = std::get_if<MidiError>(&scanned)) return *error;
  FileScan& scan = std::get<FileScan>(scanned);

  const std::vector<BarSegment> segments =
      barSegments(std::move(scan.signatures), scan.songEnd, file.division);
  uint64_t totalBars = 0;
  for (const BarSegment& segment : segments) totalBars += segment.bars;
  const uint64_t barSectors = ceilDiv(totalBars, kBarsPerSector);
  image.barSectors = static_cast<int>(std::min<uint64_t>(barSectors, 0x7FFFFFFF));
  const uint64_t estimate = scan.estimate + barSectors;
  figures.estimatedLength = estimate;

  header.tempo = static_cast<uint8_t>(scan.tempo == 0 ? 120 : scan.tempo);
  header.barCount.set(static_cast<uint16_t>(std::min<uint64_t>(totalBars + 2, 0xFFFF)));
  header.lengthSectors.set(static_cast<uint32_t>(std::min<uint64_t>(estimate, 0xFFFFFFFF)));

  SectorSink sink(image.sectors, options.sectorLimit);
  sink.put(headerSector);
  sink.put(secondSector);
  putBarSectors(sink, segments, barSectors, options.songNumber);

  // Second pass: the records of every converted track.
  const TickScale scale = tickScaleFor(file.division);
  for (const TrackPlan& plan : scan.plans) {
    TrackWriter writer(sink, scale, options.songNumber, static_cast<uint8_t>(plan.w30Track));
    convertTrack(file, file.tracks[plan.fileIndex], writer);
  }
  image.totalSectors = sink.total();
  return image;
}

SongTitle songTitleFromFileName(std::string_view name) {
  SongTitle title;
  title.fill(' ');
  std::string text(name);
  size_t dot = text.rfind('.');
  if (text.size() > title.size() && dot != std::string::npos && dot > 0) {
    size_t extension = text.size() - dot;  // with the dot
    if (extension < title.size())
      text = text.substr(0, title.size() - extension) + text.substr(dot);
  }
  std::copy_n(text.begin(), std::min(text.size(), title.size()), title.begin());
  return title;
}

}  // namespace tonarc

namespace tonarc {

namespace {

// The header sectors and the first bar sector: less than this is no song.
constexpr uint32_t kSmallestSong = 3;

}  // namespace

MidiToSongResult convertMidiToSong(std::span<const uint8_t> fileBytes, const SongTitle& title,
                                   const SongAreaState& state, Volume& io,
                                   ConversionPrompts& prompts) {
  using Kind = MidiToSongResult::Kind;
  MidiToSongResult result;
  if (state.full()) {
    result.kind = Kind::NoRoom;
    result.message = "The disk holds 14 songs: there is no room for another!";
    return result;
  }
  auto parsed = parseMidiFile(fileBytes);
  if (auto* failed = std::get_if<MidiError>(&parsed)) {
    result.kind = Kind::Refused;
    result.message = failed->message;
    return result;
  }
  const uint32_t freeSectors = state.freeSectors();
  SongBuildOptions options;
  options.songNumber = state.songNumber;
  options.title = title;
  options.sectorLimit = freeSectors;
  auto built = buildSong(std::get<MidiFile>(parsed), options);
  if (auto* failed = std::get_if<MidiError>(&built)) {
    result.kind = Kind::Refused;
    result.message = failed->message;
    return result;
  }
  SongImage& image = std::get<SongImage>(built);
  result.figures = image.figures;
  result.songSectors = image.totalSectors;
  prompts.showFigures(image.figures, freeSectors);

  // The estimate decides as it always has; a song that comes out longer than
  // its estimate is too long all the same.
  const bool fits =
      image.figures.estimatedLength <= freeSectors && image.totalSectors <= freeSectors;
  if (!fits) {
    if (!prompts.askCut()) {
      result.kind = Kind::Cancelled;
      return result;
    }
    result.cut = true;
  }
  const uint32_t count = static_cast<uint32_t>(image.sectors.size());
  if (count < kSmallestSong) {
    result.kind = Kind::NoRoom;
    result.message = "No room for a song on this disk!";
    return result;
  }
  uint32_t length = static_cast<uint32_t>(image.figures.estimatedLength);
  if (result.cut) {
    length = count;
    setSongLength(image, length);
  }

  // A sector that did not reach the disk ends the conversion: the song is
  // then never recorded, whatever the user answered at the question.
  for (uint32_t i = 0; i < count; ++i) {
    SectorOutcome written =
        io.writeSectors(1, state.headerSector + static_cast<int>(i), image.sectors[i]);
    if (!written.done()) {
      result.kind = Kind::NotRecorded;
      result.failure = written;
      result.message =
          "The song could not be written (" + written.describe() + "): nothing recorded!";
      return result;
    }
  }
  result.sectorsWritten = count;
  result.sizeBytes = (count + 1) / 2 * 1024;
  SectorOutcome recorded = appendSong(io, state, title, length, result.sizeBytes);
  if (!recorded.done()) {
    result.kind = Kind::NotRecorded;
    result.failure = recorded;
    result.message = "The song area could not be updated (" + recorded.describe() +
                     "): the song is not recorded!";
    return result;
  }
  result.kind = Kind::Stored;
  if (const int n = image.figures.skippedSysEx; n > 0) {
    result.message =
        n == 1 ? "1 SysEx message with a status byte inside was left out!"
               : std::to_string(n) + " SysEx messages with status bytes inside were left out!";
  }
  return result;
}

}  // namespace tonarc

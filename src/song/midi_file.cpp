#include "song/midi_file.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "song/song_records.h"

namespace tonarc {

namespace {

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  size_t position() const { return pos_; }
  bool atEnd() const { return pos_ >= bytes_.size(); }
  size_t remaining() const { return bytes_.size() - pos_; }

  std::optional<uint8_t> byte() {
    if (atEnd()) return std::nullopt;
    return bytes_[pos_++];
  }

  // One to four bytes, seven bits each, most significant first.
  std::optional<uint32_t> readVarLength(bool& tooLong) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      auto b = byte();
      if (!b) return std::nullopt;
      value = (value << 7) | (*b & 0x7F);
      if ((*b & 0x80) == 0) return value;
    }
    tooLong = true;
    return std::nullopt;
  }

  bool skip(uint32_t count) {
    if (count > remaining()) {
      pos_ = bytes_.size();
      return false;
    }
    pos_ += count;
    return true;
  }

  // Reads on until the four bytes "MTrk" have come in a row.
  bool findTrack() {
    constexpr std::array<uint8_t, 4> kMark = midi::kTrackMark;
    int matched = 0;
    while (auto b = byte()) {
      if (*b == kMark[matched]) {
        if (++matched == 4) return true;
      } else {
        matched = *b == kMark[0] ? 1 : 0;
      }
    }
    return false;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

MidiError error(size_t offset, std::string message) {
  return MidiError{static_cast<uint32_t>(offset), std::move(message)};
}

std::string hex(uint8_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string{kDigits[value >> 4], kDigits[value & 0x0F]};
}

int dataBytesOf(uint8_t status) {
  uint8_t kind = status & 0xF0;
  return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

// One track from just after its "MTrk" to its end-of-track event.
std::optional<MidiError> readTrack(Reader& in, int number, MidiTrack& track) {
  // The length is read and not used: the end-of-track event ends the track.
  if (!in.skip(sizeof(midi::ChunkHeader::length)))
    return error(in.position(), "MIDI file ends in track " + std::to_string(number));
  uint8_t runningStatus = 0;
  const std::string where = " in track " + std::to_string(number);
  for (;;) {
    const size_t eventStart = in.position();
    bool tooLong = false;
    auto truncated = [&] {
      return tooLong
                 ? error(eventStart, "MIDI file: number longer than 4 bytes" + where)
                 : error(in.position(), "MIDI file ends inside track " + std::to_string(number));
    };
    MidiEvent event;
    auto delta = in.readVarLength(tooLong);
    if (!delta) return truncated();
    event.delta = *delta;
    const size_t statusAt = in.position();
    auto first = in.byte();
    if (!first) return truncated();

    if (*first < 0xF0) {
      uint8_t status = *first;
      int have = 0;
      if (*first < 0x80) {
        if (runningStatus == 0) {
          return error(statusAt, "MIDI file: data byte without a status" + where);
        }
        status = runningStatus;
        event.runningStatus = true;
        event.data1 = *first;
        have = 1;
      }
      runningStatus = status;
      event.status = status;
      for (int i = have; i < dataBytesOf(status); ++i) {
        const size_t at = in.position();
        auto b = in.byte();
        if (!b) return truncated();
        if (*b >= 0x80) {
          return error(at, "MIDI file: byte " + hex(*b) + " inside a message" + where);
        }
        (i == 0 ? event.data1 : event.data2) = *b;
      }
    } else if (*first == midi::kMeta || *first == midi::kSysEx || *first == midi::kEscape) {
      event.status = *first;
      if (*first == midi::kMeta) {
        auto type = in.byte();
        if (!type) return truncated();
        event.metaType = *type;
      }
      auto length = in.readVarLength(tooLong);
      if (!length) return truncated();
      event.dataOffset = static_cast<uint32_t>(in.position());
      event.dataLength = *length;
      if (!in.skip(*length)) return truncated();
    } else {
      return error(statusAt, "MIDI file: no event starts with byte " + hex(*first) + where);
    }

    track.events.push_back(event);
    if (event.isMeta(midi::kEndOfTrack)) return std::nullopt;
  }
}

}  // namespace

std::variant<MidiFile, MidiError> parseMidiFile(std::span<const uint8_t> bytes) {
  using midi::HeaderChunk;
  if (bytes.size() < sizeof(HeaderChunk)) return error(0, "Not a MIDI file!");
  const HeaderChunk& header = endian::recordAt<HeaderChunk>(bytes.first<sizeof(HeaderChunk)>());
  if (header.chunk.mark != midi::kHeaderMark) return error(0, "Not a MIDI file!");
  MidiFile file;
  // Only the format's low byte and the track count's high byte are looked at.
  file.format = static_cast<uint8_t>(header.format.get());
  if (file.format > 1) {
    return error(offsetof(HeaderChunk, format),
                 "MIDI file format " + std::to_string(file.format) + " is not supported");
  }
  file.trackCount = header.trackCount.get();
  if (file.trackCount == 0 || file.trackCount > 255) {
    return error(offsetof(HeaderChunk, trackCount),
                 "MIDI file with " + std::to_string(file.trackCount) + " tracks is not supported");
  }
  file.division = header.division.get();
  if (file.division == 0 || (file.division & 0x8000) != 0) {
    return error(offsetof(HeaderChunk, division),
                 "MIDI file without ticks per quarter note is not supported");
  }

  Reader in(bytes);
  in.skip(sizeof(HeaderChunk));
  file.tracks.reserve(file.trackCount);
  for (int number = 1; number <= file.trackCount; ++number) {
    MidiTrack track;
    if (!in.findTrack()) {
      return error(in.position(), "MIDI file ends before track " + std::to_string(number));
    }
    track.offset = static_cast<uint32_t>(in.position() - 4);
    if (auto failed = readTrack(in, number, track)) return *failed;
    file.tracks.push_back(std::move(track));
  }
  file.bytes.assign(bytes.begin(), bytes.end());
  return file;
}

void appendVarLength(std::vector<uint8_t>& out, uint32_t value) {
  value &= 0x0FFFFFFF;
  uint8_t groups[4];
  int n = 0;
  do {
    groups[n++] = static_cast<uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (n > 1) out.push_back(static_cast<uint8_t>(groups[--n] | 0x80));
  out.push_back(groups[0]);
}

void appendBigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
    out.push_back(static_cast<uint8_t>(value >> shift));
  }
}

}  // namespace tonarc

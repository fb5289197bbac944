// Writes the seeds of the fuzz targets that are made rather than copied:
// catalogue sectors of blank and other disks, tone files, terminal byte
// runs, MIDI files with what the real ones lack, song areas made by the
// conversion from every MIDI seed, and journals left by changes cut off
// beside the journal target's image. Run from the fuzz build:
//   make_seeds fuzz/corpus
// It reads corpus/midi_to_song and writes into the target folders.

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "../journal_image.h"
#include "media/file_ops.h"
#include "media/journal.h"
#include "song/midi_file.h"
#include "song/midi_to_song.h"
#include "song/song_area.h"
#include "volume/blank_disk.h"
#include "volume/tone_record.h"
#include "wave/tone_file.h"

namespace fs = std::filesystem;
using namespace tonarc;
using Bytes = std::vector<uint8_t>;

namespace {

void write(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

Bytes read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes blankSector(int logical) {
  std::array<uint8_t, kSectorBytes> s{};
  fillBlankDiskSector(logical, s);
  return Bytes(s.begin(), s.end());
}

void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

void diskHeaderSeeds(const fs::path& dir) {
  Bytes blank = blankSector(sectors::kHeader);
  append(blank, blankSector(sectors::kToneDirectory));
  append(blank, blankSector(sectors::kMemo));
  write(dir / "blank-sound-and-song", blank);

  // A Song disk, an S-550 disk and a full directory that claims too much.
  Bytes song = blank;
  std::memcpy(song.data() + 4, "W-30    ", 8);
  std::memcpy(song.data() + 32, "W-30  Song Data Disk           ", 31);
  write(dir / "song-disk", song);
  Bytes s550 = blank;
  std::memcpy(s550.data() + 4, "S550    ", 8);
  write(dir / "s550", s550);
  Bytes claims = blank;
  ToneDirectory& entries = endian::recordAt<ToneDirectory>(
      std::span(claims).subspan(kSectorBytes).first<sizeof(ToneDirectory)>());
  for (int slot = 0; slot < kToneSlots; ++slot) {
    ToneDirectoryEntry& entry = entries[slot];
    entry.subtone = slot % 3 == 0 ? 1 : 0;
    entry.bank = static_cast<uint8_t>(slot % 4);
    entry.unitCount = static_cast<uint8_t>(slot * 7);
  }
  write(dir / "units-past-the-bank", claims);
}

void toneFileSeeds(const fs::path& dir) {
  ToneRecord tone = freeSlotRecord(5);
  auto file = makeToneFile(tone);
  write(dir / "free-slot.ton", Bytes(file.begin(), file.end()));
  const std::string_view name = "Flute A ";
  std::copy(name.begin(), name.end(), tone.entry.name.begin());
  tone.entry.bank = 1;
  tone.entry.unitCount = 4;
  tone.loopMode = 1;
  tone.fineTune = 0xC0;
  tone.start.set(12288);
  tone.end.set(60000);
  tone.loop.set(30000);
  file = makeToneFile(tone);
  write(dir / "looped.ton", Bytes(file.begin(), file.end()));
}

void keySeeds(const fs::path& dir) {
  const std::pair<const char*, std::string> runs[] = {
      {"arrows", "\x1b[A\x1b[B\x1b[C\x1b[D\x1bOA\x1bOB"},
      {"modified", "\x1b[1;5A\x1b[1;3C\x1b[3;2~\x1b[15;5~\x1b[24~\x1bOP\x1b[1;2Q"},
      {"linux-console", "\x1b[[A\x1b[[E\x1b[2~\x1b[5~\x1b[6~"},
      {"lone-escapes", std::string("\x1b\xff\x30\x1bO\xff\x30\x1b\x1b\r", 10)},
      {"alt-keys",
       "\x1bx\x1b"
       "1\x1b=\x1b\t"},
      {"utf8", "\xc3\xa4\xe2\x95\x91\xf0\x9f\x98\x80\xc3"},
      {"rxvt", "\x1b[a\x1b[2^\x1b[3$\x1bOa"},
  };
  for (const auto& [name, bytes] : runs) write(dir / name, Bytes(bytes.begin(), bytes.end()));
}

// A MIDI file put together from its tracks' event bytes.
Bytes midi(uint16_t format, uint16_t division, const std::vector<Bytes>& tracks) {
  Bytes out{'M', 'T', 'h', 'd', 0, 0, 0, 6};
  appendBigEndian(out, format, 2);
  appendBigEndian(out, static_cast<uint32_t>(tracks.size()), 2);
  appendBigEndian(out, division, 2);
  for (const Bytes& body : tracks) {
    append(out, {'M', 'T', 'r', 'k'});
    appendBigEndian(out, static_cast<uint32_t>(body.size()), 4);
    append(out, body);
  }
  return out;
}

const Bytes kEnd = {0x00, 0xFF, 0x2F, 0x00};

void midiSeeds(const fs::path& dir) {
  // A SysEx message with a status byte inside its data.
  write(dir / "sysex-with-a-status-byte.mid",
        midi(0, 96,
             {{0x00, 0xF0, 0x0B, 0x41, 0x10, 0x42, 0x12, 0x90, 0x00, 0x3C, 0x7F, 0x60, 0x00, 0xF7,
               0x00, 0xFF, 0x2F, 0x00}}));

  // A conductor with tempo and signature changes and a track of every kind
  // of channel message, a long wait and a long SysEx.
  Bytes conductor = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x58,
                     0x04, 0x03, 0x02, 0x18, 0x08, 0x83, 0x60, 0xFF, 0x58, 0x04,
                     0x06, 0x03, 0x18, 0x08, 0x81, 0x40, 0xFF, 0x51, 0x03, 0x0F,
                     0x42, 0x40, 0x00, 0xFF, 0x58, 0x04, 0x07, 0x04, 0x18, 0x08};
  append(conductor, kEnd);
  Bytes music = {0x00, 0xFF, 0x20, 0x01, 0x03, 0x00, 0xFF, 0x03, 0x05, 'L',  'e',  'a',  'd',
                 '!',  0x00, 0xC3, 0x10, 0x00, 0xB3, 0x07, 0x64, 0x00, 0x93, 0x3C, 0x40, 0x30,
                 0xA3, 0x3C, 0x20, 0x30, 0x3C, 0x00, 0x00, 0xE3, 0x00, 0x40, 0x00, 0xD3, 0x30,
                 0x83, 0x80, 0x00, 0x93, 0x40, 0x50, 0x10, 0x83, 0x40, 0x40};
  music.push_back(0x00);
  music.push_back(0xF0);
  appendVarLength(music, 21);
  for (int i = 0; i < 20; ++i) music.push_back(static_cast<uint8_t>(i));
  music.push_back(0xF7);
  append(music, kEnd);
  write(dir / "signatures-and-kinds.mid", midi(1, 120, {conductor, music}));

  // More tracks than a song holds, at a division that is no multiple of 96.
  std::vector<Bytes> many{kEnd};
  for (int t = 0; t < 18; ++t) {
    many.push_back({0x00, static_cast<uint8_t>(0x90 | (t & 15)), 0x30, 0x40, 0x60,
                    static_cast<uint8_t>(0x80 | (t & 15)), 0x30, 0x00});
    append(many.back(), kEnd);
  }
  write(dir / "eighteen-tracks.mid", midi(1, 100, many));

  // A SysEx that spans sectors.
  Bytes big = {0x00, 0xF0};
  appendVarLength(big, 601);
  for (int i = 0; i < 600; ++i) big.push_back(static_cast<uint8_t>(i & 0x7F));
  big.push_back(0xF7);
  append(big, kEnd);
  write(dir / "long-sysex.mid", midi(0, 480, {big}));
}

// The song area the conversion leaves on an empty Song disk, in the
// song_to_midi target's layout.
void songSeeds(const fs::path& midiDir, const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(midiDir)) {
    auto parsed = parseMidiFile(read(entry.path()));
    if (!std::holds_alternative<MidiFile>(parsed)) continue;
    SongBuildOptions options;
    options.title = songTitleFromFileName(entry.path().filename().string());
    options.sectorLimit = 24;  // seeds stay small
    auto built = buildSong(std::get<MidiFile>(parsed), options);
    if (!std::holds_alternative<SongImage>(built)) continue;
    SongImage& image = std::get<SongImage>(built);
    const uint32_t count = static_cast<uint32_t>(image.sectors.size());
    setSongLength(image, count);
    const uint32_t sizeBytes = (count + 1) / 2 * 1024;

    SongAreaState empty;
    std::array<uint8_t, kSectorBytes> directory{}, fat{};
    std::array<uint8_t, songarea::kSongListBytes> list{};
    fillBlankDiskSector(sectors::kRootDirectory, directory);
    fillBlankDiskSector(sectors::kFat1, fat);
    writeSongEntry(directory, empty, sizeBytes);
    writeSongChain(fat, empty.firstFreeCluster, static_cast<int>(sizeBytes / 1024));
    writeSongListEntry(list, 0, options.title, count);
    Bytes out(directory.begin(), directory.end());
    out.insert(out.end(), fat.begin(), fat.end());
    out.insert(out.end(), list.begin(), list.end());
    for (const SongSector& s : image.sectors) out.insert(out.end(), s.begin(), s.end());
    write(dir / (entry.path().stem().string() + ".song"), out);
  }
}

// The real calls, but the change stops where a kill would cut it off: at
// the first write of the image (its journal written and flushed) or at the
// journal's removal (the image written and flushed too).
class StoppingOps final : public FileOps {
 public:
  enum class At { ImageWrite, JournalRemoval };
  struct Stopped {};
  StoppingOps(At at, int image) : at_(at), image_(image) {}
  ssize_t pread(int fd, void* data, size_t bytes, off_t offset) override {
    return systemFileOps().pread(fd, data, bytes, offset);
  }
  ssize_t pwrite(int fd, const void* data, size_t bytes, off_t offset) override {
    if (at_ == At::ImageWrite && fd == image_) throw Stopped{};
    return systemFileOps().pwrite(fd, data, bytes, offset);
  }
  int fdatasync(int fd) override { return systemFileOps().fdatasync(fd); }
  int ftruncate(int fd, off_t length) override { return systemFileOps().ftruncate(fd, length); }
  int unlink(const fs::path& path) override {
    if (at_ == At::JournalRemoval) throw Stopped{};
    return systemFileOps().unlink(path);
  }
  int create(const fs::path& path) override { return systemFileOps().create(path); }
  int syncDirectory(const fs::path& dir) override { return systemFileOps().syncDirectory(dir); }
  int rename(const fs::path& from, const fs::path& to) override {
    return systemFileOps().rename(from, to);
  }
  int link(const fs::path& from, const fs::path& to) override {
    return systemFileOps().link(from, to);
  }

 private:
  At at_;
  int image_;
};

struct JournalSeed {
  const char* name;
  Bytes before;                       // the image before the change
  std::vector<std::pair<uint64_t, Bytes>> runs;  // offset, new bytes
  StoppingOps::At stop;
};

// Each seed is the journal a change of `before` leaves when it is cut off
// with the image holding the target's image, so that the target finds its
// own journal there.
bool journalSeeds(const fs::path& dir) {
  const Bytes target = fuzzing::journalTargetImage();
  auto part = [&](size_t from, size_t bytes) {
    return Bytes(target.begin() + static_cast<ptrdiff_t>(from),
                 target.begin() + static_cast<ptrdiff_t>(from + bytes));
  };
  Bytes overwritten = target;  // what the change wrote over held other bytes
  std::fill_n(overwritten.begin() + 512, 1024, uint8_t{0});
  std::fill_n(overwritten.begin() + 3000, 100, uint8_t{0xFF});
  using At = StoppingOps::At;
  const std::vector<JournalSeed> seeds = {
      {"one-run", target, {{1024, Bytes(512, 0xAA)}}, At::ImageWrite},
      {"several-runs", target,
       {{0, Bytes(16, 0x11)}, {700, Bytes(300, 0x22)}, {3000, Bytes(1096, 0x33)}}, At::ImageWrite},
      {"run-past-the-end", target, {{3584, Bytes(1024, 0x44)}, {5000, Bytes(100, 0x55)}},
       At::ImageWrite},
      {"grown-to-the-image", part(0, 2048), {{100, part(100, 100)}, {2048, part(2048, 2048)}},
       At::JournalRemoval},
      {"written-over-the-image", overwritten, {{512, part(512, 1024)}, {3000, part(3000, 100)}},
       At::JournalRemoval},
  };

  std::string pattern = (fs::temp_directory_path() / "tonarc-seeds-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return false;
  const fs::path scratch = pattern;
  const fs::path image = scratch / "SEED.IMG";
  const fs::path journal = journalPathFor(image);
  bool made = true;
  for (const JournalSeed& seed : seeds) {
    write(image, seed.before);
    const int fd = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
    std::vector<FileChange> changes;
    for (const auto& [offset, bytes] : seed.runs) changes.push_back({offset, bytes});
    StoppingOps ops(seed.stop, fd);
    bool stopped = false;
    try {
      commitChanges(ops, fd, journal, changes);
    } catch (const StoppingOps::Stopped&) {
      stopped = true;
    }
    // A seed the target would not take for the image's own journal misses
    // what it is for.
    const bool own = stopped && read(image) == target &&
                     examineJournal(systemFileOps(), fd, journal).kind == JournalFinding::Kind::Own;
    ::close(fd);
    if (own) {
      write(dir / seed.name, read(journal));
    } else {
      std::cerr << "make_seeds: the journal " << seed.name << " is not the image's own\n";
      made = false;
    }
    std::error_code ignored;
    fs::remove(journal, ignored);
  }
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  return made;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_seeds CORPUS_DIR\n";
    return 2;
  }
  const fs::path corpus = argv[1];
  for (const char* target :
       {"disk_header", "tone_file", "key_decoder", "midi_to_song", "song_to_midi", "journal"}) {
    fs::create_directories(corpus / target);
  }
  diskHeaderSeeds(corpus / "disk_header");
  toneFileSeeds(corpus / "tone_file");
  keySeeds(corpus / "key_decoder");
  midiSeeds(corpus / "midi_to_song");
  songSeeds(corpus / "midi_to_song", corpus / "song_to_midi");
  return journalSeeds(corpus / "journal") ? 0 : 1;
}

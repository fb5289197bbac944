#pragma once
// One open disk: its block source, what its header says it is, and its own
// copies of the catalogue sectors. Every sector read and write of the program
// goes through a volume, which retries a floppy, asks the user through the
// prompts its owner gave it, and says how each transfer ended. Nothing is
// shared between two volumes.

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/block_source.h"
#include "volume/catalogue.h"
#include "volume/disk_layout.h"
#include "volume/sector_io.h"

namespace tonarc {

class Volume {
 public:
  Volume(std::unique_ptr<BlockSource> source, SectorPrompts& prompts)
      : source_(std::move(source)), prompts_(&prompts) {}
  Volume(const Volume&) = delete;
  Volume& operator=(const Volume&) = delete;

  BlockSource& source() { return *source_; }
  const BlockSource& source() const { return *source_; }
  bool isFloppy() const { return source_->medium() == BlockSource::Medium::Removable; }
  void setPrompts(SectorPrompts& prompts) { prompts_ = &prompts; }

  // Runs of count sectors from firstSector; buffer holds at least 512 *
  // count bytes. A read that does not end Done leaves zeros in the run, so
  // nothing read before, from this disk or another, passes for its content.
  SectorOutcome readSectors(int count, int firstSector, std::span<uint8_t> buffer);
  SectorOutcome writeSectors(int count, int firstSector, std::span<const uint8_t> buffer);
  // Everything written so far on the medium. Every operation that writes
  // ends with it before it reports success; an image holds the writes until
  // then and takes them all or none.
  SectorOutcome flush();
  // Drops what was written since the last flush, where the source still
  // holds it (an image file): the disk stays as it was.
  void discard() { source_->discard(); }

  // Reads the header and decodes it. A header whose model word reads 0 may
  // be a read the drive got wrong, so it is read up to 5 times. Esc at the
  // bad-sector question goes on with zeros; any other failure leaves the
  // volume unidentified.
  SectorOutcome identify();
  bool identified() const { return identified_; }
  const DiskIdentity& identity() const { return identity_; }
  ModelKind model() const { return identity_.model; }
  DiskType diskType() const { return identity_.diskType; }
  // Tone commands work on W-30 and S-550 Sound & Song disks.
  bool holdsSoundDisk() const {
    return identified_ && static_cast<int>(identity_.model) < 2 &&
           identity_.diskType == DiskType::SoundAndSong;
  }
  // What a caller knows the disk to be without reading its header: a disk
  // it has just formatted, or a test's.
  void assumeIdentity(const DiskIdentity& identity) {
    identity_ = identity;
    identified_ = true;
  }
  // From now on the tones, memory and memo stay hidden and the tone commands
  // refuse the disk, until it is identified again.
  void markUnreadable() { identity_.model = ModelKind::OtherModel; }

  // The catalogue as last read from, or made to be written to, this disk.
  std::array<uint8_t, kSectorBytes> header{};
  std::array<uint8_t, kSectorBytes> directoryBuffer{};
  std::array<uint8_t, kToneAreaBytes> toneAreaBuffer{};
  // The patch view's own copy of the PatchArea, so that patch records never
  // stand where the tone commands take tone parameters from.
  std::array<uint8_t, kPatchCount * kPatchBytes> patchBuffer{};
  std::array<uint8_t, kSectorBytes> memoSector{};

  uint8_t* toneBlock(int slot) { return toneAreaBuffer.data() + slot * kToneBlockBytes; }
  const uint8_t* toneBlock(int slot) const {
    return toneAreaBuffer.data() + slot * kToneBlockBytes;
  }
  uint8_t* directoryEntry(int slot) { return directoryBuffer.data() + slot * kDirectoryEntryBytes; }
  const uint8_t* directoryEntry(int slot) const {
    return directoryBuffer.data() + slot * kDirectoryEntryBytes;
  }

  // The tone directory and the tone parameter area, both read (area first)
  // or both written (directory first). The first failure is the result; a
  // read that fails leaves zeros.
  SectorOutcome readToneAreas();
  SectorOutcome writeToneAreas();
  SectorOutcome readPatches();
  // The memo sector into memoSector; its lines.
  SectorOutcome readMemo();
  MemoLines memoLines() const { return unpackMemo(memoSector); }
  // Packs the lines into memoSector and writes it.
  SectorOutcome writeMemo(const MemoLines& lines);
  MemoryCount memoryCount() const { return countUnits(directoryBuffer); }

 private:
  std::unique_ptr<BlockSource> source_;
  SectorPrompts* prompts_;
  DiskIdentity identity_;
  bool identified_ = false;
};

}  // namespace tonarc

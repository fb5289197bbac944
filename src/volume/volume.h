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
#include <type_traits>

#include "media/block_source.h"
#include "volume/catalogue.h"
#include "volume/disk_layout.h"
#include "volume/sector_io.h"
#include "volume/tone_record.h"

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
  // The same for sectors no catalogue entry names yet (BlockSource::writeUnnamed).
  SectorOutcome writeUnnamedSectors(int count, int firstSector, std::span<const uint8_t> buffer);
  // Everything written so far on the medium. Every operation that writes
  // ends with it before it reports success; an image holds the writes until
  // then and takes them all or none.
  SectorOutcome flush();
  // Drops what was written since the last flush, where the source still
  // holds it (an image file): the disk stays as it was.
  void discard() {
    source_->discard();
    writtenSinceFlush_ = false;
  }
  // Whether a write was asked for since the last flush or discard: a volume
  // without one has nothing for a flush to put on the medium.
  bool writtenSinceFlush() const { return writtenSinceFlush_; }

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

  // The catalogue as last read from, or made to be written to, this disk,
  // held as its records: they are the only way to its bytes.
  DiskHeader header{};
  ToneDirectory toneDirectory{};
  ToneArea toneArea{};
  // The patch view's own copy of the PatchArea, so that patch records never
  // stand where the tone commands take tone parameters from.
  PatchArea patchArea{};
  MemoSector memo{};

  ToneRecord& tone(int slot) { return toneArea[slot]; }
  const ToneRecord& tone(int slot) const { return toneArea[slot]; }
  // Copies the first 16 bytes of the slot's record into its directory entry.
  void syncDirectoryEntry(int slot) { toneDirectory[slot] = toneArea[slot].entry; }
  // Makes the slot a free slot as a blank disk holds it, and syncs it.
  void resetToFreeSlot(int slot) {
    toneArea[slot] = freeSlotRecord(slot);
    syncDirectoryEntry(slot);
  }

  // The tone area and directory as the bytes the disk holds, and a slot's
  // record and entry as a pointer to its bytes: views of the records for
  // the tests, which compare them with sectors byte for byte.
  std::array<uint8_t, kToneAreaBytes>& toneAreaBuffer = asByteArray(toneArea);
  std::array<uint8_t, kSectorBytes>& directoryBuffer = asByteArray(toneDirectory);
  uint8_t* toneBlock(int slot) { return endian::bytesOf(toneArea[slot]).data(); }
  const uint8_t* toneBlock(int slot) const { return endian::bytesOf(toneArea[slot]).data(); }
  uint8_t* directoryEntry(int slot) { return endian::bytesOf(toneDirectory[slot]).data(); }
  const uint8_t* directoryEntry(int slot) const {
    return endian::bytesOf(toneDirectory[slot]).data();
  }

  // The tone directory and the tone parameter area, both read (area first)
  // or both written (directory first). The first failure is the result; a
  // read that fails leaves zeros.
  SectorOutcome readToneAreas();
  SectorOutcome writeToneAreas();
  // The tone directory alone: the tone lists' names and slots.
  SectorOutcome readToneDirectory();
  // The 16 patch records, read or written whole.
  SectorOutcome readPatches();
  SectorOutcome writePatches();
  // The memo sector into memo; its lines.
  SectorOutcome readMemo();
  MemoLines memoLines() const { return unpackMemo(memo); }
  // Packs the lines into memo and writes it.
  SectorOutcome writeMemo(const MemoLines& lines);
  MemoryCount memoryCount() const { return countUnits(toneDirectory); }

 private:
  SectorOutcome writeThrough(int count, int firstSector, std::span<const uint8_t> buffer,
                             bool unnamed);
  template <typename Record>
  static std::array<uint8_t, sizeof(Record)>& asByteArray(Record& record) {
    static_assert(alignof(Record) == 1 && std::is_trivially_copyable_v<Record>);
    return *reinterpret_cast<std::array<uint8_t, sizeof(Record)>*>(&record);
  }

  std::unique_ptr<BlockSource> source_;
  SectorPrompts* prompts_;
  DiskIdentity identity_;
  bool identified_ = false;
  bool writtenSinceFlush_ = false;
};

}  // namespace tonarc

#pragma once
// Builds W-30 disk images byte by byte from the disk's own layout, for tests.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "volume/disk_layout.h"

namespace tonarc::testing {

// A recognisable 12-bit word for sample `sample` (counted from the start of a
// bank) of a fill with `tag`: no two of 4096 neighbours are alike, and the
// same sample of another tag differs too.
uint16_t samplePattern(int tag, int sample);

// The packed 12-bit samples of a disk image or floppy, by bank and the
// sample's number from the start of the bank.
uint16_t sampleWord(std::span<const uint8_t> disk, int bank, int sample);
void putSampleWord(std::span<uint8_t> disk, int bank, int sample, uint16_t word);

// A W-30 header and every sector from 1 on telling its own number and
// offsets, so that a sector copied to the wrong place or left out shows.
std::vector<uint8_t> patternedDisk(std::string_view model = "W-30    ");

class DiskBuilder {
 public:
  // A disk with the header the blank format writes: "W-30" and the Sound &
  // Song disk name, every tone slot free.
  DiskBuilder();

  // Model name (8 bytes from offset 4) and disk name (31 bytes from offset 32).
  DiskBuilder& header(std::string_view model, std::string_view diskName);
  // A main tone (subtoneOf < 0) or a subtone of the main tone in slot subtoneOf.
  DiskBuilder& tone(int slot, std::string_view name, int bank, int firstUnit, int unitCount,
                    int subtoneOf = -1, int rateCode = 0);
  // A directory entry's bytes only, as a damaged or foreign catalogue may hold them.
  DiskBuilder& rawEntry(int slot, std::span<const uint8_t, 16> entry);
  DiskBuilder& memo(const std::vector<std::string>& lines);
  // The three sample addresses of a slot's block.
  DiskBuilder& addresses(int slot, uint32_t start, uint32_t end, uint32_t loop);
  // One byte of a slot's block; the directory entry follows bytes 0-15.
  DiskBuilder& blockByte(int slot, int offset, uint8_t value);
  // Fills sectors 144-1439 with bytes that differ from sector to sector.
  DiskBuilder& noisySamples(uint32_t seed = 1);
  const uint8_t* toneBlock(int slot) { return block(slot); }
  // Fills whole units of a bank with samplePattern(tag, ...), so that data
  // moved elsewhere can be told sample by sample.
  DiskBuilder& fillSamples(int bank, int firstUnit, int unitCount, int tag);

  std::vector<uint8_t>& bytes() { return bytes_; }
  std::span<uint8_t> sector(int logical) {
    return std::span(bytes_).subspan(static_cast<size_t>(logical) * kSectorBytes, kSectorBytes);
  }
  std::filesystem::path writeTo(const std::filesystem::path& file) const;

 private:
  uint8_t* block(int slot);
  uint8_t* entry(int slot);
  void sync(int slot);
  std::vector<uint8_t> bytes_;
};

}  // namespace tonarc::testing

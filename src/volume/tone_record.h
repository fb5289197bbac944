#pragma once
// One tone's 128-byte parameter record as the disk holds it, the first 16
// bytes of which the tone directory repeats, and where a tone's units lie.

#include <array>
#include <cstddef>
#include <cstdint>

#include "media/endian.h"
#include "volume/disk_layout.h"

namespace tonarc {

// Bytes 0-15 of a tone record: what the tone directory keeps of each tone.
struct ToneDirectoryEntry {
  std::array<char, 8> name;  // blank-padded; a 0 byte ends it early
  uint8_t outputAssign;      // 0-7 for outputs 1-8
  uint8_t mainTone;          // the slot whose samples the tone plays
  uint8_t subtone;           // 0 for a main tone; subtones and free slots take no units
  uint8_t rateCode;
  uint8_t origTone;  // the key the samples sound at as recorded
  uint8_t bank;      // 0 = A, 1 = B, tone::kFreeBank
  uint8_t firstUnit;
  uint8_t unitCount;
};
static_assert(sizeof(ToneDirectoryEntry) == kDirectoryEntryBytes);

// The whole record. The parameters between the named ones are the
// instrument's own (envelopes and the like): the program keeps them as it
// finds them and writes only a free slot's defaults into them.
struct ToneRecord {
  ToneDirectoryEntry entry;           // 0-15
  endian::Be24 start;                 // 16-18: sample addresses from the start of the bank
  endian::Be24 end;                   // 19-21
  endian::Be24 loop;                  // 22-24
  uint8_t loopMode;                   // 25: forward, alternate, one shot, reverse
  std::array<uint8_t, 2> keptAt26;    // 26-27
  uint8_t lfoRate;                    // 28
  std::array<uint8_t, 4> keptAt29;    // 29-32
  uint8_t pitchLfo;                   // 33
  std::array<uint8_t, 3> keptAt34;    // 34-36
  uint8_t fineTune;                   // 37: signed
  std::array<uint8_t, 33> keptAt38;   // 38-70
  uint8_t outLevel;                   // 71
  std::array<uint8_t, 16> keptAt72;   // 72-87
  uint8_t loopTune;                   // 88: signed
  std::array<uint8_t, 16> keptAt89;   // 89-104
  uint8_t pitchFollow;                // 105: 0 off, 1 on
  std::array<uint8_t, 22> keptAt106;  // 106-127
};
static_assert(sizeof(ToneRecord) == kToneBlockBytes);

// The tone directory sector and the eight sectors of the tone parameter area.
using ToneDirectory = std::array<ToneDirectoryEntry, kToneSlots>;
using ToneArea = std::array<ToneRecord, kToneSlots>;
static_assert(sizeof(ToneDirectory) == kSectorBytes && sizeof(ToneArea) == kToneAreaBytes);

namespace tone {
// Byte offsets within a ToneParameterBlock, for code that addresses fields
// by number (the tone editor's rows); the record above is their layout.
constexpr int kName = 0;  // 8 characters
constexpr int kOutputAssign = 8;
constexpr int kMainTone = 9;
constexpr int kSubtone = 10;
constexpr int kRateCode = 11;
constexpr int kOrigTone = 12;
constexpr int kBank = 13;  // 0 = A, 1 = B, 2 = free slot
constexpr int kFirstUnit = 14;
constexpr int kUnitCount = 15;
constexpr int kStart = 16;  // 24-bit big-endian sample addresses
constexpr int kEnd = 19;
constexpr int kLoop = 22;
constexpr int kLoopMode = 25;
constexpr int kLfoRate = 28;
constexpr int kPitchLfo = 33;
constexpr int kFineTune = 37;  // signed
constexpr int kOutLevel = 71;
constexpr int kLoopTune = 88;  // signed
constexpr int kPitchFollow = 105;

constexpr uint8_t kFreeBank = 2;
constexpr uint32_t kBankSamples = 221184;  // 0x36000, the samples of one bank
}  // namespace tone

static_assert(offsetof(ToneDirectoryEntry, name) == tone::kName &&
              offsetof(ToneDirectoryEntry, outputAssign) == tone::kOutputAssign &&
              offsetof(ToneDirectoryEntry, mainTone) == tone::kMainTone &&
              offsetof(ToneDirectoryEntry, subtone) == tone::kSubtone &&
              offsetof(ToneDirectoryEntry, rateCode) == tone::kRateCode &&
              offsetof(ToneDirectoryEntry, origTone) == tone::kOrigTone &&
              offsetof(ToneDirectoryEntry, bank) == tone::kBank &&
              offsetof(ToneDirectoryEntry, firstUnit) == tone::kFirstUnit &&
              offsetof(ToneDirectoryEntry, unitCount) == tone::kUnitCount);
static_assert(offsetof(ToneRecord, start) == tone::kStart &&
              offsetof(ToneRecord, end) == tone::kEnd &&
              offsetof(ToneRecord, loop) == tone::kLoop &&
              offsetof(ToneRecord, loopMode) == tone::kLoopMode &&
              offsetof(ToneRecord, lfoRate) == tone::kLfoRate &&
              offsetof(ToneRecord, pitchLfo) == tone::kPitchLfo &&
              offsetof(ToneRecord, fineTune) == tone::kFineTune &&
              offsetof(ToneRecord, outLevel) == tone::kOutLevel &&
              offsetof(ToneRecord, loopTune) == tone::kLoopTune &&
              offsetof(ToneRecord, pitchFollow) == tone::kPitchFollow);

// The record at a ToneParameterBlock of 128 bytes, for code that holds the
// block as a pointer (Volume::toneBlock).
inline ToneRecord& toneRecordAt(uint8_t* block) {
  return endian::recordAt<ToneRecord>(std::span<uint8_t, kToneBlockBytes>(block, kToneBlockBytes));
}
inline const ToneRecord& toneRecordAt(const uint8_t* block) {
  return endian::recordAt<ToneRecord>(
      std::span<const uint8_t, kToneBlockBytes>(block, kToneBlockBytes));
}
// The same for a directory entry of 16 bytes (Volume::directoryEntry).
inline const ToneDirectoryEntry& directoryEntryAt(const uint8_t* entry) {
  return endian::recordAt<ToneDirectoryEntry>(
      std::span<const uint8_t, kDirectoryEntryBytes>(entry, kDirectoryEntryBytes));
}

// A free slot as a blank disk holds it: a blank name, no samples, the
// default parameters, and its own slot as its main tone.
ToneRecord freeSlotRecord(int slot);

// Whether a slot holds no tone. A disk this program formats marks a free
// slot by its bank byte (the template above); the W-30's own format leaves
// every byte of a free slot zero, which read as a tone would be a main tone
// of bank A without a unit or a name.
bool isFreeSlot(const ToneRecord& record);
// The directory's 16 bytes of the same slot: the bank byte, or all zero.
bool isFreeSlot(const ToneDirectoryEntry& entry);

// 24-bit big-endian sample addresses at a field offset of a block.
uint32_t readSampleAddress(const uint8_t* block, int field);
void writeSampleAddress(uint8_t* block, int field, uint32_t value);

// The 128 bytes of the free-slot template for a given slot number.
void fillFreeSlotTemplate(uint8_t* block, int slot);

// 144 + 648 * bank + 36 * unit.
constexpr int firstSectorOfUnit(int bank, int unit) {
  return sectors::kBankA + (sectors::kBankB - sectors::kBankA) * bank + kSectorsPerUnit * unit;
}

}  // namespace tonarc

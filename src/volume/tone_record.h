#pragma once
// One tone's 128-byte parameter record as the disk holds it, the first 16
// bytes of which the tone directory repeats, and where a tone's units lie.

#include <cstdint>

#include "volume/disk_layout.h"

namespace tonarc {

namespace tone {
// Byte offsets within a ToneParameterBlock.
constexpr int kName = 0;          // 8 characters
constexpr int kOutputAssign = 8;
constexpr int kMainTone = 9;
constexpr int kSubtone = 10;
constexpr int kRateCode = 11;
constexpr int kOrigTone = 12;
constexpr int kBank = 13;         // 0 = A, 1 = B, 2 = free slot
constexpr int kFirstUnit = 14;
constexpr int kUnitCount = 15;
constexpr int kStart = 16;        // 24-bit big-endian sample addresses
constexpr int kEnd = 19;
constexpr int kLoop = 22;
constexpr int kLoopMode = 25;
constexpr int kLfoRate = 28;
constexpr int kPitchLfo = 33;
constexpr int kFineTune = 37;     // signed
constexpr int kOutLevel = 71;
constexpr int kLoopTune = 88;     // signed
constexpr int kPitchFollow = 105;

constexpr uint8_t kFreeBank = 2;
constexpr uint32_t kBankSamples = 221184;  // 0x36000, the samples of one bank
}  // namespace tone

// 24-bit big-endian sample addresses.
uint32_t readSampleAddress(const uint8_t* block, int field);
void writeSampleAddress(uint8_t* block, int field, uint32_t value);

// The 128 bytes of the free-slot template for a given slot number.
void fillFreeSlotTemplate(uint8_t* block, int slot);

// 144 + 648 * bank + 36 * unit.
constexpr int firstSectorOfUnit(int bank, int unit) { return 144 + 648 * bank + 36 * unit; }

}  // namespace tonarc

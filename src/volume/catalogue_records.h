#pragma once
// The records of the catalogue sectors besides the tones: the disk header
// (sector 0), the patch records (the PatchArea) and the memo sector.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "media/endian.h"
#include "volume/disk_layout.h"

namespace tonarc {

// A text line of the header: 31 characters and an end mark.
struct HeaderLine {
  std::array<char, 31> text;
  uint8_t end;  // kHeaderLineEnd
};
constexpr uint8_t kHeaderLineEnd = 0xFE;

// Logical sector 0. Its first 128 bytes are four text lines, the first of
// which holds the model's name and data in its first 16 bytes.
struct DiskHeader {
  std::array<uint8_t, 4> lead;         // 0-3
  std::array<char, 8> modelName;       // 4-11: "W-30    ", "S550    ", ...
  std::array<uint8_t, 4> modelData;    // 12-15: 06 00 00 01 on a W-30 disk
  std::array<char, 15> modelLineText;  // 16-30
  uint8_t modelLineEnd;                // 31
  HeaderLine diskName;                 // 32-63: "W-30 Sound & Song Data Disk"
  std::array<HeaderLine, 2> notes;     // 64-127
  std::array<uint8_t, 384> rest;       // 128-511

  // The first two bytes of the model name as a little-endian word: 0 when
  // the read gave an empty header.
  uint16_t modelWord() const {
    return endian::le16(reinterpret_cast<const uint8_t*>(modelName.data()));
  }
  // The four bytes that tell the model: "W-30", "S550", ...
  std::string_view modelPrefix() const { return {modelName.data(), 4}; }
  // The four bytes of the disk name that tell the disk's kind: after
  // "W-30 " on a W-30 disk, one byte later ("S-550 ") on the others.
  std::string_view diskTypeBytes(ModelKind model) const {
    return {diskName.text.data() + (model == ModelKind::W30 ? 5 : 6), 4};
  }
};
static_assert(sizeof(DiskHeader) == kSectorBytes);
static_assert(offsetof(DiskHeader, modelName) == 4 && offsetof(DiskHeader, modelData) == 12 &&
              offsetof(DiskHeader, diskName) == 32 && offsetof(DiskHeader, rest) == 128);

// How a patch plays its two layers of tones.
enum class PatchKeyMode : uint8_t {
  Normal = 0,   // layer 1 alone
  VSwitch = 1,  // layer 1 below the velocity-switch threshold, layer 2 from it
  XFade = 2,    // layer 1 fading into layer 2 with velocity
  VMix = 3,     // layer 1, and layer 2 added with velocity by the mix ratio
  Unison = 4,   // both layers
};

// The keys of a layer: entry i is MIDI key kPatchLayerFirstKey + i (12-120).
constexpr int kPatchLayerKeys = 109;
constexpr int kPatchLayerFirstKey = 12;
using PatchLayer = std::array<uint8_t, kPatchLayerKeys>;  // a tone slot, or 32 and up for none

// One of the 16 patches of the PatchArea. The bytes no field names are the
// instrument's: kept as they are read, so a record goes back as it came.
struct PatchRecord {
  std::array<char, 12> name;              // 0-11
  uint8_t bendRange;                      // 12
  uint8_t reservedAt13;                   // 13
  uint8_t aftertouchSense;                // 14
  uint8_t keyMode;                        // 15: PatchKeyMode
  uint8_t velocitySwitchThreshold;        // 16
  std::array<PatchLayer, 2> layers;       // 17-125 layer 1, 126-234 layer 2
  uint8_t copySource;                     // 235
  uint8_t octaveShift;                    // 236
  uint8_t level;                          // 237
  uint8_t reservedAt238;                  // 238
  uint8_t detune;                         // 239
  uint8_t velocityMixRatio;               // 240
  uint8_t aftertouchAssign;               // 241
  uint8_t keyAssign;                      // 242
  uint8_t outputAssign;                   // 243
  std::array<uint8_t, 12> reservedAt244;  // 244-255

  // The tone that key `midiKey` plays on `layer` (0 or 1); 32 and up for none,
  // as for a key outside the layer.
  uint8_t toneAt(int layer, int midiKey) const {
    const int i = midiKey - kPatchLayerFirstKey;
    return i >= 0 && i < kPatchLayerKeys ? layers[layer][i] : uint8_t{0xFF};
  }
};
static_assert(sizeof(PatchRecord) == kPatchBytes);
static_assert(
    offsetof(PatchRecord, bendRange) == 12 && offsetof(PatchRecord, aftertouchSense) == 14 &&
    offsetof(PatchRecord, keyMode) == 15 && offsetof(PatchRecord, velocitySwitchThreshold) == 16 &&
    offsetof(PatchRecord, layers) == 17 && sizeof(PatchLayer) * 2 == 218 &&
    offsetof(PatchRecord, copySource) == 235 && offsetof(PatchRecord, octaveShift) == 236 &&
    offsetof(PatchRecord, level) == 237 && offsetof(PatchRecord, detune) == 239 &&
    offsetof(PatchRecord, velocityMixRatio) == 240 &&
    offsetof(PatchRecord, aftertouchAssign) == 241 && offsetof(PatchRecord, keyAssign) == 242 &&
    offsetof(PatchRecord, outputAssign) == 243 && offsetof(PatchRecord, reservedAt244) == 244);
using PatchArea = std::array<PatchRecord, kPatchCount>;
static_assert(sizeof(PatchArea) == kPatchCount * kPatchBytes);

constexpr int kMemoLines = 5;
constexpr int kMemoLineLength = 12;

// The MemoSector: five lines of 12 characters from byte 51, the first whole,
// the other four interleaved character by character.
struct MemoSector {
  std::array<uint8_t, 51> lead;                                 // 0-50
  std::array<char, kMemoLineLength> firstLine;                  // 51-62
  std::array<std::array<char, 4>, kMemoLineLength> otherLines;  // 63-110: [character][line - 1]
  std::array<uint8_t, 401> rest;                                // 111-511

  // Character c of line (0-4).
  char& at(int line, int c) { return line == 0 ? firstLine[c] : otherLines[c][line - 1]; }
  char at(int line, int c) const { return line == 0 ? firstLine[c] : otherLines[c][line - 1]; }
};
static_assert(sizeof(MemoSector) == kSectorBytes);
constexpr int kMemoOffset = offsetof(MemoSector, firstLine);
static_assert(kMemoOffset == 51 && offsetof(MemoSector, rest) == 111);

}  // namespace tonarc

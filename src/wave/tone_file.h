#pragma once
// Tone files (".ton"): the mark "RTON", a 16-bit word and one 128-byte
// ToneParameterBlock; and the base name an exported tone's files get.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "media/endian.h"
#include "volume/disk_layout.h"
#include "volume/tone_record.h"

namespace tonarc {

// A tone file as it lies on the PC.
struct ToneFileRecord {
  std::array<char, 4> mark;  // "RTON"
  endian::Le16 units;        // the tone's unitCount, 0 for a subtone
  ToneRecord tone;
};
constexpr int kToneFileBytes = 4 + 2 + kToneBlockBytes;  // 134
static_assert(sizeof(ToneFileRecord) == kToneFileBytes && offsetof(ToneFileRecord, tone) == 6);

// The file for a stored record: its unitCount as the word, 0 for a subtone.
std::array<uint8_t, kToneFileBytes> makeToneFile(const ToneRecord& record);

// Copies the record of a tone file into `record`. False, leaving `record` as
// it was, unless the bytes begin with "RTON" and hold the whole record.
bool readToneFile(std::span<const uint8_t> bytes, ToneRecord& record);

// The base name (code page 437) made from a tone's 8 name characters:
// blanks, control characters and 0x7B-0x7F dropped; '.', '"', '\'', '\\'
// and '/' made '_', so that no name can reach outside the directory;
// "nameless" when nothing remains.
std::string exportBaseName(std::span<const char, 8> name);

// The other name for a file whose name is taken: "PIANO-2", "PIANO-3" ...
// (number from 2). '-' and digits pass every rule above, so a numbered name
// stays one that exportBaseName could have made.
std::string numberedName(std::string_view base, int number);

}  // namespace tonarc

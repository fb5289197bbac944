#pragma once
// Tone files (".ton"): the mark "RTON", a 16-bit word and one 128-byte
// ToneParameterBlock; and the base name an exported tone's files get.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "volume/disk_layout.h"

namespace tonarc {

constexpr int kToneFileBytes = 4 + 2 + kToneBlockBytes;  // 134

// The file for a stored block: its unitCount as the word, 0 for a subtone.
std::array<uint8_t, kToneFileBytes> makeToneFile(const uint8_t* block);

// Copies the block of a tone file into `block`. False, leaving `block` as it
// was, unless the bytes begin with "RTON" and hold the whole block.
bool readToneFile(std::span<const uint8_t> bytes, uint8_t* block);

// The base name (code page 437) made from a tone's 8 name characters:
// blanks, control characters and 0x7B-0x7F dropped; '.', '"', '\'', '\\'
// and '/' made '_', so that no name can reach outside the directory;
// "nameless" when nothing remains.
std::string exportBaseName(const uint8_t* name);

// The other name for a file whose name is taken: "PIANO-2", "PIANO-3" ...
// (number from 2). '-' and digits pass every rule above, so a numbered name
// stays one that exportBaseName could have made.
std::string numberedName(std::string_view base, int number);

}  // namespace tonarc

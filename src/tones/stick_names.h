#pragma once
// The names of a stick's image files: numbered slots for the emulator's
// indexed mode (PREFIX and four digits, as its indexed-prefix setting
// expects), and names made from what a disk holds for its native mode,
// which shows file names.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "volume/catalogue.h"

namespace tonarc {

constexpr std::string_view kDefaultSlotPrefix = "DSKA";
constexpr size_t kLongestSlotPrefix = 7;  // the longest indexed-prefix the emulator takes
constexpr int kStickSlots = 10000;        // four digits
// A whole file name, extension too: what a small display scrolls through.
constexpr size_t kLongestStickName = 64;

// Why `prefix` cannot stand before the slot numbers (too long, or a
// character a FAT name or the emulator's tags do not take); nullopt when it
// can. An empty prefix can.
std::optional<std::string> slotPrefixProblem(std::string_view prefix);

// "DSKA0007".
std::string slotStem(std::string_view prefix, int slot);

// The slot of a file name: PREFIX (in any case), four digits, then nothing
// or an extension ("dska0007.hfe" is slot 7). nullopt for any other name.
std::optional<int> slotOfName(std::string_view prefix, std::string_view fileName);

// Text (code page 437 from a disk, or a UTF-8 file name) as a file name's
// stem that FAT takes and the emulator shows: printable ASCII only (each run
// of other bytes one '_'), no '"', '*', '/', ':', '<', '>', '?', '\\', '|'
// or '.' (a dot would make the rest a tag of the emulator's; each is '_'),
// runs of blanks and control characters one blank, none at either end, a
// device name of DOS ("CON", "LPT1") followed by '_', and at most `longest`
// characters. Empty when no character remains.
std::string safeStickStem(std::string_view text, size_t longest);

// The stem a disk is named by: its memo's first line that holds text
// (unless the memo is the one a blank disk gets), else the names of its
// first tones, one blank apart, as many as fit; empty when it has neither.
std::string contentStem(bool soundDisk, const MemoLines& memo,
                        const std::vector<std::string>& toneNames, size_t longest);

// Stems the emulator's and this program's own files have on a stick
// ("INDEX", "IMG", "FF", ...): a disk named so is given a numbered name.
bool reservedStickStem(std::string_view stem);

// The same name to FAT: ASCII letters compared without case.
std::string foldedName(std::string_view name);

}  // namespace tonarc

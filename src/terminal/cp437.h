#pragma once
// Code page 437, the character set of the PC text screen and of every text the
// instrument's disks hold.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tonarc {

// The glyph a PC shows for a byte. Byte 0 shows as a blank.
char32_t cp437ToUnicode(uint8_t byte);

// The byte whose glyph is this character, if code page 437 has one.
std::optional<uint8_t> unicodeToCp437(char32_t ch);

// UTF-8 text (as written in our sources) to code page 437 bytes; a character
// without a glyph becomes '?'.
std::string cp437FromUtf8(std::string_view utf8);

// Code page 437 bytes to UTF-8, for terminals and for tests that read the screen.
std::string utf8FromCp437(std::string_view cp437);

// One character as UTF-8.
std::string utf8FromCodePoint(char32_t ch);

}  // namespace tonarc

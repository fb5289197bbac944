#pragma once
// A MIDI file from the PC read whole, for the conversion to a song.

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace tonarc {

// No MIDI file a song can hold comes near this; it keeps a stray huge file
// from being read into memory whole.
constexpr uintmax_t kLargestMidiFile = 8u << 20;

// The whole file, or why it could not be read ("MIDI file is too big!").
std::variant<std::vector<uint8_t>, std::string> readMidiFileBytes(
    const std::filesystem::path& path);

}  // namespace tonarc

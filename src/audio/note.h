#pragma once
// Keys as people name them: a MIDI note number, or a note name in the
// octave numbering where middle C (60) is C4.

#include <optional>
#include <string>
#include <string_view>

namespace tonarc {

constexpr int kLowestKey = 0;
constexpr int kHighestKey = 127;

// "60", "C4", "A#3", "Bb2", "c#4", and the tone editor's own forms "C-4",
// "C#4", "H-4" (H is B): the MIDI key 0-127, or nullopt for anything else
// (a key off the MIDI range included). Names reach from C0 (12) to G9 (127);
// the keys below C0 are given as numbers.
std::optional<int> parseNote(std::string_view text);

// "C4" for 60, "A#3" for 58: the name parseNote reads back; a key below C0
// as its number.
std::string noteName(int key);

}  // namespace tonarc

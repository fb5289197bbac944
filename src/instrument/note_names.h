#pragma once
// Keys named as people name them: "C4" is MIDI key 60, "A0" 21, "C-1" 0.
// The same names stand in SFZ files (lokey=a0) and in the names of sound
// files that carry a multisample's root keys ("PIANO-C4.wav").

#include <optional>
#include <string_view>

namespace tonarc {

constexpr int kLowestMidiKey = 0;
constexpr int kHighestMidiKey = 127;

// A whole name: a letter A-G (H for B, as the W-30 shows it), either case;
// an optional accidental, '#' or 's' for sharp and 'b' for flat; an octave
// from -1 to 9. A '-' between the letter and an octave other than -1 is the
// W-30's way of writing a natural ("C-4" is C4). A number 0-127 is the key
// itself. None for anything else, or a key outside 0-127 ("B9").
std::optional<int> parseKeyName(std::string_view text);

// The root key a sound file's name gives: the last word of its stem (the
// name without its extension; words part at blanks, '_', '-' and '.') that
// is a note name, or a stem that is a key number itself ("60.wav"), or a
// last word of two or three digits ("Piano_060"). "PIANO-C4.wav",
// "Bass_F#1.aif" and "pad a#3.flac" name 60, 30 and 58.
std::optional<int> rootKeyFromFileName(std::string_view fileName);

}  // namespace tonarc

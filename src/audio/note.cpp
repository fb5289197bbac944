#include "audio/note.h"

#include <array>
#include <cctype>

namespace tonarc {

namespace {

// The semitone of a letter above C; B and H are the same note.
std::optional<int> letterSemitone(char letter) {
  switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'C': return 0;
    case 'D': return 2;
    case 'E': return 4;
    case 'F': return 5;
    case 'G': return 7;
    case 'A': return 9;
    case 'B':
    case 'H': return 11;
    default: return std::nullopt;
  }
}

bool allDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

std::optional<int> parseNote(std::string_view text) {
  if (allDigits(text)) {
    if (text.size() > 3) return std::nullopt;
    const int key = std::stoi(std::string(text));
    if (key > kHighestKey) return std::nullopt;
    return key;
  }
  if (text.size() < 2) return std::nullopt;
  std::optional<int> semitone = letterSemitone(text[0]);
  if (!semitone) return std::nullopt;
  std::string_view rest = text.substr(1);
  // A sharp, a flat, or the editor's dash that stands where no sign is.
  if (rest[0] == '#') {
    *semitone += 1;
    rest.remove_prefix(1);
  } else if (rest[0] == 'b' && rest.size() > 1) {
    *semitone -= 1;
    rest.remove_prefix(1);
  } else if (rest[0] == '-') {
    rest.remove_prefix(1);
  }
  if (!allDigits(rest) || rest.size() > 1) return std::nullopt;
  const int octave = rest[0] - '0';
  const int key = 12 * (octave + 1) + *semitone;
  if (key < kLowestKey || key > kHighestKey) return std::nullopt;
  return key;
}

std::string noteName(int key) {
  if (key < 12) return std::to_string(key);
  static constexpr std::array<std::string_view, 12> kNames = {
      "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  const int octave = key / 12 - 1;
  return std::string(kNames[static_cast<size_t>(key % 12)]) + std::to_string(octave);
}

}  // namespace tonarc

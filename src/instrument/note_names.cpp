#include "instrument/note_names.h"

#include <cctype>
#include <string>
#include <vector>

namespace tonarc {

namespace {

std::optional<int> keyNumber(std::string_view text) {
  if (text.empty() || text.size() > 3) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > kHighestMidiKey) return std::nullopt;
  return value;
}

// Semitones of a letter above C.
std::optional<int> letterSemitones(char letter) {
  switch (std::tolower(static_cast<unsigned char>(letter))) {
    case 'c':
      return 0;
    case 'd':
      return 2;
    case 'e':
      return 4;
    case 'f':
      return 5;
    case 'g':
      return 7;
    case 'a':
      return 9;
    case 'b':
    case 'h':
      return 11;
    default:
      return std::nullopt;
  }
}

std::optional<int> noteName(std::string_view text) {
  if (text.size() < 2) return std::nullopt;
  std::optional<int> semitones = letterSemitones(text[0]);
  if (!semitones) return std::nullopt;
  size_t at = 1;
  int accidental = 0;
  if (text[at] == '#' || text[at] == 's' || text[at] == 'S') {
    accidental = 1;
    ++at;
  } else if (text[at] == 'b' && at + 1 < text.size()) {
    accidental = -1;
    ++at;
  }
  std::string_view octaveText = text.substr(at);
  int octave = 0;
  if (octaveText == "-1") {
    octave = -1;
  } else {
    // The W-30's filler between a natural's letter and its octave.
    if (accidental == 0 && octaveText.size() == 2 && octaveText[0] == '-') {
      octaveText.remove_prefix(1);
    }
    if (octaveText.size() != 1 || !std::isdigit(static_cast<unsigned char>(octaveText[0]))) {
      return std::nullopt;
    }
    octave = octaveText[0] - '0';
  }
  const int key = (octave + 1) * 12 + *semitones + accidental;
  if (key < kLowestMidiKey || key > kHighestMidiKey) return std::nullopt;
  return key;
}

}  // namespace

std::optional<int> parseKeyName(std::string_view text) {
  if (auto number = keyNumber(text)) return number;
  return noteName(text);
}

std::optional<int> rootKeyFromFileName(std::string_view fileName) {
  std::string_view stem = fileName;
  if (const size_t dot = stem.rfind('.'); dot != std::string_view::npos && dot > 0) {
    stem = stem.substr(0, dot);
  }
  if (auto number = keyNumber(stem)) return number;
  // Words part at blanks, '_' and '.'; a '-' parts them too, except the
  // one of "C-1" or "C-4", which belongs to the note.
  std::vector<std::string_view> words;
  size_t begin = 0;
  auto isBreak = [&](size_t i) {
    const char c = stem[i];
    if (c == ' ' || c == '_' || c == '.') return true;
    if (c != '-') return false;
    const bool letterBefore = i > 0 && letterSemitones(stem[i - 1]) &&
                              (i == 1 || !std::isalnum(static_cast<unsigned char>(stem[i - 2])));
    const bool digitAfter =
        i + 1 < stem.size() && std::isdigit(static_cast<unsigned char>(stem[i + 1]));
    return !(letterBefore && digitAfter);
  };
  for (size_t i = 0; i <= stem.size(); ++i) {
    if (i == stem.size() || isBreak(i)) {
      if (i > begin) words.push_back(stem.substr(begin, i - begin));
      begin = i + 1;
    }
  }
  for (size_t w = words.size(); w-- > 0;) {
    if (auto key = noteName(words[w])) return key;
  }
  if (!words.empty() && words.back().size() >= 2) {
    if (auto number = keyNumber(words.back())) return number;
  }
  return std::nullopt;
}

}  // namespace tonarc

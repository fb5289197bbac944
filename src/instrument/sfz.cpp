#include "instrument/sfz.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>

#include "instrument/note_names.h"

namespace tonarc {

namespace {

bool isNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// The text with its comments made blanks; line breaks stay, so lines keep
// their numbers. An unterminated block comment runs to the end.
std::string withoutComments(std::string_view text) {
  std::string out(text);
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '/' && i + 1 < out.size() && out[i + 1] == '/') {
      while (i < out.size() && out[i] != '\n') out[i++] = ' ';
    } else if (out[i] == '/' && i + 1 < out.size() && out[i + 1] == '*') {
      out[i] = out[i + 1] = ' ';
      i += 2;
      while (i < out.size() && !(out[i] == '*' && i + 1 < out.size() && out[i + 1] == '/')) {
        if (out[i] != '\n') out[i] = ' ';
        ++i;
      }
      if (i < out.size()) out[i] = out[i + 1] = ' ';
      ++i;
    }
  }
  return out;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Every defined name in the line replaced, the longest names first so
// that $A does not take $AB's place.
std::string substituted(std::string_view line,
                        const std::vector<std::pair<std::string, std::string>>& defines) {
  std::string out(line);
  for (const auto& [name, value] : defines) {
    for (size_t at = out.find(name); at != std::string::npos;
         at = out.find(name, at + value.size())) {
      out.replace(at, name.size(), value);
    }
  }
  return out;
}

enum class Scope : uint8_t { None, Control, Global, Master, Group, Region, Other };

}  // namespace

const SfzOpcode* SfzRegion::find(std::string_view name) const {
  for (size_t i = opcodes.size(); i-- > 0;) {
    if (opcodes[i].name == name) return &opcodes[i];
  }
  return nullptr;
}

const SfzOpcode* SfzRegion::find(std::initializer_list<std::string_view> names) const {
  for (std::string_view name : names) {
    if (const SfzOpcode* found = find(name)) return found;
  }
  return nullptr;
}

std::string SfzError::describe() const { return "line " + std::to_string(line) + ": " + message; }

std::variant<SfzDocument, SfzError> parseSfz(std::string_view text) {
  const std::string plain = withoutComments(text);
  SfzDocument document;
  std::vector<std::pair<std::string, std::string>> defines;
  std::vector<SfzOpcode> global, master, group;
  std::string defaultPath;
  Scope scope = Scope::None;

  auto add = [&](SfzOpcode opcode) -> std::optional<SfzError> {
    switch (scope) {
      case Scope::Control:
        if (opcode.name == "default_path") {
          defaultPath = opcode.value;
        } else if (opcode.name == "octave_offset" || opcode.name == "note_offset") {
          int value = 0;
          if (std::sscanf(opcode.value.c_str(), "%d", &value) != 1) {
            return SfzError{opcode.line, opcode.name + "=" + opcode.value + " is no number"};
          }
          (opcode.name == "octave_offset" ? document.octaveOffset : document.noteOffset) = value;
        }
        break;
      case Scope::None:
      case Scope::Global:
        global.push_back(std::move(opcode));
        break;
      case Scope::Master:
        master.push_back(std::move(opcode));
        break;
      case Scope::Group:
        group.push_back(std::move(opcode));
        break;
      case Scope::Region:
        document.regions.back().opcodes.push_back(std::move(opcode));
        break;
      case Scope::Other:
        break;
    }
    return std::nullopt;
  };

  int lineNumber = 0;
  size_t begin = 0;
  while (begin <= plain.size()) {
    size_t end = plain.find('\n', begin);
    if (end == std::string::npos) end = plain.size();
    ++lineNumber;
    std::string_view raw = std::string_view(plain).substr(begin, end - begin);
    begin = end + 1;

    std::string_view directive = trimmed(raw);
    if (directive.starts_with("#define")) {
      std::string_view rest = trimmed(directive.substr(7));
      size_t split = 0;
      while (split < rest.size() && !isBlank(rest[split])) ++split;
      std::string name(rest.substr(0, split));
      if (name.size() < 2 || name[0] != '$') {
        return SfzError{lineNumber, "#define needs a $NAME and a value"};
      }
      defines.emplace_back(name, std::string(trimmed(rest.substr(split))));
      std::stable_sort(defines.begin(), defines.end(), [](const auto& a, const auto& b) {
        return a.first.size() > b.first.size();
      });
      continue;
    }
    if (directive.starts_with("#include")) {
      return SfzError{lineNumber, "#include is not followed: give the instrument as one file"};
    }
    const std::string line = substituted(raw, defines);
    size_t i = 0;
    while (i < line.size()) {
      if (isBlank(line[i])) {
        ++i;
        continue;
      }
      if (line[i] == '<') {
        const size_t close = line.find('>', i);
        if (close == std::string::npos) return SfzError{lineNumber, "a header without its '>'"};
        const std::string header = line.substr(i + 1, close - i - 1);
        i = close + 1;
        if (header == "control") {
          scope = Scope::Control;
        } else if (header == "global") {
          scope = Scope::Global;
          global.clear(), master.clear(), group.clear();
        } else if (header == "master") {
          scope = Scope::Master;
          master.clear(), group.clear();
        } else if (header == "group") {
          scope = Scope::Group;
          group.clear();
        } else if (header == "region") {
          scope = Scope::Region;
          SfzRegion region;
          region.line = lineNumber;
          region.defaultPath = defaultPath;
          for (const auto* from : {&global, &master, &group}) {
            region.opcodes.insert(region.opcodes.end(), from->begin(), from->end());
          }
          document.regions.push_back(std::move(region));
        } else {
          scope = Scope::Other;
        }
        continue;
      }
      size_t nameEnd = i;
      while (nameEnd < line.size() && isNameChar(line[nameEnd])) ++nameEnd;
      if (nameEnd == i || nameEnd >= line.size() || line[nameEnd] != '=') {
        size_t wordEnd = i;
        while (wordEnd < line.size() && !isBlank(line[wordEnd])) ++wordEnd;
        return SfzError{lineNumber,
                        "'" + line.substr(i, wordEnd - i) + "' is no opcode (name=value)"};
      }
      // The value runs to the line's end, a header, or a blank that an
      // opcode's name and '=' follow.
      size_t valueEnd = nameEnd + 1;
      while (valueEnd < line.size() && line[valueEnd] != '<') {
        if (isBlank(line[valueEnd])) {
          size_t next = valueEnd;
          while (next < line.size() && isBlank(line[next])) ++next;
          size_t word = next;
          while (word < line.size() && isNameChar(line[word])) ++word;
          if (word > next && word < line.size() && line[word] == '=') break;
          if (next < line.size() && line[next] == '<') break;
        }
        ++valueEnd;
      }
      SfzOpcode opcode{
          line.substr(i, nameEnd - i),
          std::string(trimmed(std::string_view(line).substr(nameEnd + 1, valueEnd - nameEnd - 1))),
          lineNumber};
      if (auto error = add(std::move(opcode))) return *error;
      i = valueEnd;
    }
    if (end == plain.size()) break;
  }
  return document;
}

std::optional<int> sfzKey(const SfzDocument& document, std::string_view value) {
  std::string lowered(value);
  std::optional<int> key = parseKeyName(trimmed(lowered));
  if (!key) {
    // A number SFZ writes with a sign or beyond three digits is still a number.
    int number = 0;
    char extra = 0;
    if (std::sscanf(lowered.c_str(), "%d%c", &number, &extra) != 1) return std::nullopt;
    key = number;
  }
  const int shifted = *key + 12 * document.octaveOffset + document.noteOffset;
  if (shifted < kLowestMidiKey || shifted > kHighestMidiKey) return std::nullopt;
  return shifted;
}

std::string sfzNumber(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string out = text;
  if (out.find('.') != std::string::npos) {
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
  }
  if (out == "-0") out = "0";
  return out;
}

std::string writeSfz(std::string_view comment, const std::vector<SfzSection>& sections) {
  std::string out;
  if (!comment.empty()) out += "// " + std::string(comment) + "\n";
  for (const SfzSection& section : sections) {
    out += "\n";
    if (!section.comment.empty()) out += "// " + section.comment + "\n";
    out += "<" + section.header + ">\n";
    for (const auto& [name, value] : section.opcodes) out += name + "=" + value + "\n";
  }
  return out;
}

}  // namespace tonarc

#pragma once
// SFZ instrument files as text: a reader that gives each region with every
// opcode it inherits from <global>, <master> and <group>, after comments
// and #define are resolved, and a writer of headers and opcodes.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tonarc {

struct SfzOpcode {
  std::string name;
  std::string value;
  int line = 0;  // from 1
};

struct SfzRegion {
  int line = 0;  // of its <region> header
  // Inherited ones first, the region's own last: the last of a name holds.
  std::vector<SfzOpcode> opcodes;
  // The <control> header's default_path when the region began.
  std::string defaultPath;

  const SfzOpcode* find(std::string_view name) const;
  // The first of these names that the region has (aliases: loop_start, loopstart).
  const SfzOpcode* find(std::initializer_list<std::string_view> names) const;
};

struct SfzDocument {
  std::vector<SfzRegion> regions;
  int octaveOffset = 0;  // <control>'s, for the keys of note names and numbers
  int noteOffset = 0;
};

struct SfzError {
  int line = 0;
  std::string message;
  std::string describe() const;  // "line 12: ..."
};

// Comments (// to the line's end, /* ... */), #define $NAME VALUE (the name
// replaced wherever it stands after it), the headers <control>, <global>,
// <master>, <group> and <region> (any other header's opcodes are passed
// over), and opcodes name=value, a value running to the next opcode, header
// or line end so that a sample's name may hold blanks. #include is refused.
std::variant<SfzDocument, SfzError> parseSfz(std::string_view text);

// A key opcode's value with the document's offsets: a number or a note name
// ("c#4"); none when it is neither or lies outside 0-127.
std::optional<int> sfzKey(const SfzDocument& document, std::string_view value);

// Writing: a header and its opcodes, one line each header, an opcode a
// line, with an optional comment line before the header.
struct SfzSection {
  std::string header;  // "group", "region", "control"
  std::string comment;
  std::vector<std::pair<std::string, std::string>> opcodes;
};

// A leading comment line (may be empty), then the sections.
std::string writeSfz(std::string_view comment, const std::vector<SfzSection>& sections);

// A number as SFZ takes it: no trailing zeros, at most `decimals` decimals.
std::string sfzNumber(double value, int decimals = 3);

}  // namespace tonarc

// SFZ text as the patch-in reads it: comments, #define, headers and opcodes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "instrument/sfz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t lines = 1;
  for (char c : text) lines += c == '\n';
  auto parsed = tonarc::parseSfz(text);
  if (auto* error = std::get_if<tonarc::SfzError>(&parsed)) {
    if (error->line < 1 || static_cast<size_t>(error->line) > lines) std::abort();
    return 0;
  }
  for (const tonarc::SfzRegion& region : std::get<tonarc::SfzDocument>(parsed).regions) {
    if (region.line < 1 || static_cast<size_t>(region.line) > lines) std::abort();
    for (const tonarc::SfzOpcode& op : region.opcodes) {
      // An opcode lies on one line, and never before the line it was given on.
      if (op.name.empty() || op.value.find('\n') != std::string::npos) std::abort();
      if (op.line < 1 || static_cast<size_t>(op.line) > lines) std::abort();
    }
  }
  return 0;
}

#include "wave/tone_file.h"

#include <cstring>

#include "wave/tone_block.h"

namespace tonarc {

std::array<uint8_t, kToneFileBytes> makeToneFile(const uint8_t* block) {
  std::array<uint8_t, kToneFileBytes> file{};
  std::memcpy(file.data(), "RTON", 4);
  uint8_t units = block[tone::kSubtone] == 1 ? 0 : block[tone::kUnitCount];
  file[4] = units;
  file[5] = 0;
  std::memcpy(file.data() + 6, block, kToneBlockBytes);
  return file;
}

bool readToneFile(std::span<const uint8_t> bytes, uint8_t* block) {
  if (bytes.size() < static_cast<size_t>(kToneFileBytes) || std::memcmp(bytes.data(), "RTON", 4) != 0) {
    return false;
  }
  std::memcpy(block, bytes.data() + 6, kToneBlockBytes);
  return true;
}

std::string exportBaseName(const uint8_t* name) {
  std::string base;
  for (int i = 0; i < 8; ++i) {
    uint8_t c = name[i];
    if (c <= 0x20 || (c >= 0x7B && c <= 0x7F)) continue;
    if (c == '.' || c == '"' || c == '\'' || c == '\\' || c == '/') c = '_';
    base += static_cast<char>(c);
  }
  return base.empty() ? "nameless" : base;
}

std::string numberedName(std::string_view base, int number) {
  return std::string(base) + "-" + std::to_string(number);
}

}  // namespace tonarc

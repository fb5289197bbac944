#include "volume/catalogue.h"

#include <algorithm>
#include <string_view>

namespace tonarc {

DiskIdentity decodeHeader(std::span<const uint8_t, kSectorBytes> header) {
  DiskIdentity id;
  for (int i = 0; i < 5; ++i) id.modelName[i] = static_cast<char>(header[4 + i]);
  id.model = modelFromName(std::string_view(reinterpret_cast<const char*>(&header[4]), 4));
  int typeOffset = id.model == ModelKind::W30 ? 37 : 38;
  id.diskType = diskTypeFromBytes(
      std::string_view(reinterpret_cast<const char*>(&header[typeOffset]), 4));
  if (id.model == ModelKind::S550) id.diskType = DiskType::SoundAndSong;
  return id;
}

MemoryCount countUnits(std::span<const uint8_t, kSectorBytes> directory) {
  int used[2] = {0, 0};
  for (int slot = 0; slot < kToneSlots; ++slot) {
    const uint8_t* entry = directory.data() + slot * kDirectoryEntryBytes;
    if (entry[10] != 0) continue;  // subtones use their main tone's units
    uint8_t bank = entry[13];
    if (bank <= 1) used[bank] += entry[15];
  }
  MemoryCount count;
  count.usedA = static_cast<uint8_t>(std::min(used[0], kUnitsPerBank));
  count.usedB = static_cast<uint8_t>(std::min(used[1], kUnitsPerBank));
  count.freeA = static_cast<uint8_t>(kUnitsPerBank - count.usedA);
  count.freeB = static_cast<uint8_t>(kUnitsPerBank - count.usedB);
  return count;
}

namespace {
// Line 1 lies whole from byte 51; lines 2-5 are interleaved by character.
int memoByte(int line, int c) {
  return line == 0 ? kMemoOffset + c : kMemoOffset + kMemoLineLength + 4 * c + (line - 1);
}
}  // namespace

MemoLines unpackMemo(std::span<const uint8_t, kSectorBytes> sector) {
  MemoLines lines{};
  for (int line = 0; line < kMemoLines; ++line) {
    for (int c = 0; c < kMemoLineLength; ++c) {
      uint8_t b = sector[memoByte(line, c)];
      lines[line][c] = b == 0 ? ' ' : static_cast<char>(b);
    }
  }
  return lines;
}

void packMemo(const MemoLines& lines, std::span<uint8_t, kSectorBytes> sector) {
  for (int line = 0; line < kMemoLines; ++line) {
    for (int c = 0; c < kMemoLineLength; ++c) {
      sector[memoByte(line, c)] = static_cast<uint8_t>(lines[line][c]);
    }
  }
}

}  // namespace tonarc

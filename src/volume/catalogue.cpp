#include "volume/catalogue.h"

#include <algorithm>

#include "volume/tone_record.h"

namespace tonarc {

DiskIdentity decodeHeader(const DiskHeader& header) {
  DiskIdentity id;
  std::copy_n(header.modelName.begin(), id.modelName.size() - 1, id.modelName.begin());
  id.model = modelFromName(header.modelPrefix());
  id.diskType = diskTypeFromBytes(header.diskTypeBytes(id.model));
  if (id.model == ModelKind::S550) id.diskType = DiskType::SoundAndSong;
  return id;
}

namespace {

// The text with runs of blanks made one and none at either end; empty when
// a byte is no printable ASCII (a NUL ends it).
std::string printableText(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    if (c == '\0') break;
    if (c < 0x20 || c > 0x7E) return {};
    if (c == ' ' && (text.empty() || text.back() == ' ')) continue;
    text += c;
  }
  if (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

std::string headerDiskName(const DiskHeader& header) {
  std::string name = printableText({header.diskName.text.data(), header.diskName.text.size()});
  if (!name.empty()) return name;
  return printableText({header.modelName.data(), header.modelName.size()});
}

MemoryCount countUnits(const ToneDirectory& directory) {
  int used[2] = {0, 0};
  int extent[2] = {0, 0};
  for (const ToneDirectoryEntry& entry : directory) {
    // Subtones use their main tone's units; a free slot has none.
    if (entry.subtone != 0 || isFreeSlot(entry)) continue;
    if (entry.bank > 1) continue;
    used[entry.bank] += entry.unitCount;
    if (entry.unitCount > 0) {
      extent[entry.bank] = std::max(extent[entry.bank], entry.firstUnit + entry.unitCount);
    }
  }
  // New samples go to the first free unit, which on a packed bank is the
  // sum of its tones' units. A damaged catalogue may leave a gap below a
  // tone: the first unit above every tone is taken then, so that nothing is
  // ever written over a tone the catalogue still names.
  for (int bank = 0; bank < 2; ++bank) used[bank] = std::max(used[bank], extent[bank]);
  MemoryCount count;
  count.usedA = static_cast<uint8_t>(std::min(used[0], kUnitsPerBank));
  count.usedB = static_cast<uint8_t>(std::min(used[1], kUnitsPerBank));
  count.freeA = static_cast<uint8_t>(kUnitsPerBank - count.usedA);
  count.freeB = static_cast<uint8_t>(kUnitsPerBank - count.usedB);
  return count;
}

MemoLines unpackMemo(const MemoSector& memo) {
  MemoLines lines{};
  for (int line = 0; line < kMemoLines; ++line) {
    for (int c = 0; c < kMemoLineLength; ++c) {
      char ch = memo.at(line, c);
      lines[line][c] = ch == '\0' ? ' ' : ch;
    }
  }
  return lines;
}

void packMemo(const MemoLines& lines, MemoSector& memo) {
  for (int line = 0; line < kMemoLines; ++line) {
    for (int c = 0; c < kMemoLineLength; ++c) memo.at(line, c) = lines[line][c];
  }
}

}  // namespace tonarc

#include "volume/blank_disk.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "volume/catalogue_records.h"
#include "volume/tone_record.h"

namespace tonarc {

namespace {

template <size_t N>
void putText(std::array<char, N>& field, std::string_view text) {
  std::copy_n(text.begin(), std::min(text.size(), N), field.begin());
}

void fillHeader(DiskHeader& header) {
  putText(header.modelName, "W-30    ");
  header.modelData = {0x06, 0x00, 0x00, 0x01};
  // The model's line holds its name before offset 16, the disk name fills
  // the second line, the last two are blank.
  header.modelLineText.fill(' ');
  header.modelLineEnd = kHeaderLineEnd;
  putText(header.diskName.text, "W-30 Sound & Song Data Disk    ");
  header.diskName.end = kHeaderLineEnd;
  for (HeaderLine& line : header.notes) {
    line.text.fill(' ');
    line.end = kHeaderLineEnd;
  }
}

// The song list file in clusters 2-3, the song clusters 4-48 free, and
// everything from sector 108 on (the catalogue and the samples, clusters
// 49-714) taken.
std::array<uint8_t, kFatBytes> blankFat() {
  std::array<uint8_t, kFatBytes> bytes{};
  Fat12& fat = endian::recordAt<Fat12>(bytes);
  fat.setEntry(0, 0xFF9);  // media byte 0xF9
  fat.setEntry(1, Fat12::kEndOfChain);
  fat.setEntry(2, 3);
  fat.setEntry(3, Fat12::kEndOfChain);
  for (int entry = 49; entry <= 714; ++entry) fat.setEntry(entry, Fat12::kEndOfChain);
  return bytes;
}

void fillRootDirectory(RootDirectorySector& root) {
  root[0].setName("TONARC V3.5");
  root[0].attributes = fat::kVolumeLabel;
  // The song list.
  root[1].setName("SONG    DIR");
  root[1].attributes = fat::kArchive;
  root[1].firstCluster.set(2);
  root[1].size.set(2048);
}

}  // namespace

const MemoLines& blankDiskMemo() {
  static const MemoLines memo = [] {
    constexpr std::string_view kLines[kMemoLines] = {
        " Formatted  ", "    with    ", "TONARC  V3.5", "=====by=====", " T. Marovek ",
    };
    MemoLines lines{};
    for (int k = 0; k < kMemoLines; ++k)
      std::copy_n(kLines[k].begin(), kMemoLineLength, lines[k].begin());
    return lines;
  }();
  return memo;
}

void fillBlankDiskSector(int logical, std::span<uint8_t, kSectorBytes> out) {
  std::fill(out.begin(), out.end(), 0);
  if (logical == sectors::kHeader) {
    fillHeader(endian::recordAt<DiskHeader>(out));
  } else if (logical >= sectors::kFat1 && logical < sectors::kRootDirectory) {
    static const std::array<uint8_t, kFatBytes> fat = blankFat();
    int part = (logical - sectors::kFat1) % 3;
    std::copy_n(fat.begin() + part * kSectorBytes, kSectorBytes, out.begin());
  } else if (logical == sectors::kRootDirectory) {
    fillRootDirectory(endian::recordAt<RootDirectorySector>(out));
  } else if (logical == sectors::kMemo) {
    packMemo(blankDiskMemo(), out);
  } else if (logical >= sectors::kToneParameterArea && logical < sectors::kToneDirectory) {
    using SectorOfTones = std::array<ToneRecord, kSectorBytes / kToneBlockBytes>;
    auto& records = endian::recordAt<SectorOfTones>(out);
    int first = (logical - sectors::kToneParameterArea) * static_cast<int>(records.size());
    for (size_t k = 0; k < records.size(); ++k)
      records[k] = freeSlotRecord(first + static_cast<int>(k));
  } else if (logical == sectors::kToneDirectory) {
    auto& directory = endian::recordAt<ToneDirectory>(out);
    for (int slot = 0; slot < kToneSlots; ++slot) directory[slot] = freeSlotRecord(slot).entry;
  }
}

}  // namespace tonarc

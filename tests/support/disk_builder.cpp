#include "support/disk_builder.h"

#include <cstring>
#include <fstream>

#include "volume/tone_fields.h"
#include "volume/volume.h"

namespace tonarc::testing {

DiskBuilder::DiskBuilder() : bytes_(kDiskBytes) {
  header("W-30    ", "W-30 Sound & Song Data Disk    ");
  for (int slot = 0; slot < kToneSlots; ++slot) {
    fillFreeSlotTemplate(block(slot), slot);
    sync(slot);
  }
}

DiskBuilder& DiskBuilder::header(std::string_view model, std::string_view diskName) {
  uint8_t* h = sector(0).data();
  std::memset(h, 0, kSectorBytes);
  std::memset(h + 4, ' ', 8);
  std::memcpy(h + 4, model.data(), std::min<size_t>(model.size(), 8));
  const uint8_t fixed[4] = {0x06, 0x00, 0x00, 0x01};
  std::memcpy(h + 12, fixed, 4);
  for (int line = 0; line < 4; ++line) {
    int start = line == 0 ? 16 : 32 * line;
    int length = line == 0 ? 15 : 31;
    std::memset(h + start, ' ', length);
    h[start + length] = 0xFE;
  }
  std::memcpy(h + 32, diskName.data(), std::min<size_t>(diskName.size(), 31));
  return *this;
}

uint8_t* DiskBuilder::block(int slot) {
  return sector(sectors::kToneParameterArea).data() + slot * kToneBlockBytes;
}

uint8_t* DiskBuilder::entry(int slot) {
  return sector(sectors::kToneDirectory).data() + slot * kDirectoryEntryBytes;
}

void DiskBuilder::sync(int slot) { std::memcpy(entry(slot), block(slot), kDirectoryEntryBytes); }

DiskBuilder& DiskBuilder::tone(int slot, std::string_view name, int bank, int firstUnit,
                               int unitCount, int subtoneOf, int rateCode) {
  uint8_t* b = block(slot);
  std::memset(b, ' ', 8);
  std::memcpy(b, name.data(), std::min<size_t>(name.size(), 8));
  b[tone::kMainTone] = static_cast<uint8_t>(subtoneOf < 0 ? slot : subtoneOf);
  b[tone::kSubtone] = subtoneOf < 0 ? 0 : 1;
  b[tone::kRateCode] = static_cast<uint8_t>(rateCode);
  b[tone::kBank] = static_cast<uint8_t>(bank);
  b[tone::kFirstUnit] = static_cast<uint8_t>(firstUnit);
  b[tone::kUnitCount] = static_cast<uint8_t>(unitCount);
  sync(slot);
  return *this;
}

DiskBuilder& DiskBuilder::rawEntry(int slot, std::span<const uint8_t, 16> bytes) {
  std::memcpy(entry(slot), bytes.data(), 16);
  return *this;
}

DiskBuilder& DiskBuilder::memo(const std::vector<std::string>& lines) {
  uint8_t* s = sector(sectors::kMemo).data();
  for (size_t line = 0; line < lines.size() && line < 5; ++line) {
    for (size_t c = 0; c < 12; ++c) {
      uint8_t ch = c < lines[line].size() ? static_cast<uint8_t>(lines[line][c]) : 0;
      size_t at = line == 0 ? 51 + c : 63 + 4 * c + (line - 1);
      s[at] = ch;
    }
  }
  return *this;
}

DiskBuilder& DiskBuilder::addresses(int slot, uint32_t start, uint32_t end, uint32_t loop) {
  writeSampleAddress(block(slot), tone::kStart, start);
  writeSampleAddress(block(slot), tone::kEnd, end);
  writeSampleAddress(block(slot), tone::kLoop, loop);
  sync(slot);
  return *this;
}

DiskBuilder& DiskBuilder::blockByte(int slot, int offset, uint8_t value) {
  block(slot)[offset] = value;
  sync(slot);
  return *this;
}

DiskBuilder& DiskBuilder::noisySamples(uint32_t seed) {
  uint32_t x = seed * 2654435761u + 12345u;
  for (size_t i = size_t{sectors::kBankA} * kSectorBytes; i < bytes_.size(); ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    bytes_[i] = static_cast<uint8_t>(x);
  }
  return *this;
}

DiskBuilder& DiskBuilder::fillSamples(int bank, int firstUnit, int unitCount, int tag) {
  for (int s = firstUnit * kSamplesPerUnit; s < (firstUnit + unitCount) * kSamplesPerUnit; ++s) {
    putSampleWord(bytes_, bank, s, samplePattern(tag, s));
  }
  return *this;
}

std::vector<uint8_t> patternedDisk(std::string_view model) {
  DiskBuilder disk;
  disk.header(model, "W-30 Sound & Song Data Disk    ");
  std::vector<uint8_t> bytes = disk.bytes();
  for (int s = 1; s < kDiskSectors; ++s) {
    for (int i = 0; i < kSectorBytes; ++i) {
      bytes[static_cast<size_t>(s) * kSectorBytes + i] =
          static_cast<uint8_t>(s * 7 + i * 13 + (s >> 8));
    }
  }
  return bytes;
}

uint16_t samplePattern(int tag, int sample) {
  return static_cast<uint16_t>((tag * 0x2F1 + sample * 7 + (sample >> 12) * 0x35) & 0xFFF);
}

namespace {
// The byte of a disk image where the packed pair holding the sample begins.
size_t pairOffset(int bank, int sample) {
  return static_cast<size_t>(firstSectorOfUnit(bank, 0)) * kSectorBytes +
         static_cast<size_t>(sample / 2) * 3;
}
}  // namespace

uint16_t sampleWord(std::span<const uint8_t> disk, int bank, int sample) {
  const uint8_t* pair = disk.data() + pairOffset(bank, sample);
  if (sample % 2 == 0) return static_cast<uint16_t>((pair[0] << 4) | (pair[1] >> 4));
  return static_cast<uint16_t>((pair[2] << 4) | (pair[1] & 0x0F));
}

void putSampleWord(std::span<uint8_t> disk, int bank, int sample, uint16_t word) {
  uint8_t* pair = disk.data() + pairOffset(bank, sample);
  if (sample % 2 == 0) {
    pair[0] = static_cast<uint8_t>(word >> 4);
    pair[1] = static_cast<uint8_t>(((word & 0x0F) << 4) | (pair[1] & 0x0F));
  } else {
    pair[2] = static_cast<uint8_t>(word >> 4);
    pair[1] = static_cast<uint8_t>((pair[1] & 0xF0) | (word & 0x0F));
  }
}

std::filesystem::path DiskBuilder::writeTo(const std::filesystem::path& file) const {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
  return file;
}

}  // namespace tonarc::testing

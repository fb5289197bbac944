#include "volume/tone_record.h"

#include <cstring>

namespace tonarc {

namespace {

struct TemplateByte {
  uint8_t offset;
  uint8_t value;
};

// Bytes 11-127 of a free slot that are not 0.
constexpr TemplateByte kFreeSlotTemplate[] = {
    {12, 72},   {13, 2},    {25, 2},    {28, 88},   {29, 1},    {38, 127},  {45, 2},    {48, 2},
    {49, 1},    {50, 1},    {51, 1},    {52, 2},    {53, 127},  {54, 127},  {55, 127},  {56, 127},
    {58, 127},  {60, 127},  {62, 127},  {64, 127},  {66, 127},  {68, 127},  {85, 4},    {89, 2},
    {105, 1},   {106, 2},   {107, 1},   {108, 2},   {109, 127}, {110, 127}, {111, 127}, {112, 127},
    {114, 127}, {116, 127}, {118, 127}, {120, 127}, {122, 127}, {124, 127}, {125, 1},
};

}  // namespace

uint32_t readSampleAddress(const uint8_t* block, int field) {
  return (uint32_t{block[field]} << 16) | (uint32_t{block[field + 1]} << 8) | block[field + 2];
}

void writeSampleAddress(uint8_t* block, int field, uint32_t value) {
  block[field] = static_cast<uint8_t>(value >> 16);
  block[field + 1] = static_cast<uint8_t>(value >> 8);
  block[field + 2] = static_cast<uint8_t>(value);
}

void fillFreeSlotTemplate(uint8_t* block, int slot) {
  std::memset(block, 0, kToneBlockBytes);
  std::memset(block + tone::kName, ' ', 8);
  block[tone::kOutputAssign] = 0;
  block[tone::kMainTone] = static_cast<uint8_t>(slot);
  block[tone::kSubtone] = 1;
  for (auto [offset, value] : kFreeSlotTemplate) block[offset] = value;
}

}  // namespace tonarc

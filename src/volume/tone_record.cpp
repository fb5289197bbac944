#include "volume/tone_record.h"

#include <algorithm>

namespace tonarc {

namespace {

template <typename Record>
bool allZero(const Record& record) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  return std::all_of(bytes, bytes + sizeof record, [](uint8_t b) { return b == 0; });
}

}  // namespace

bool isFreeSlot(const ToneRecord& record) {
  return record.entry.bank == tone::kFreeBank || allZero(record);
}

bool isFreeSlot(const ToneDirectoryEntry& entry) {
  return entry.bank == tone::kFreeBank || allZero(entry);
}

ToneRecord freeSlotRecord(int slot) {
  ToneRecord r{};
  r.entry.name.fill(' ');
  r.entry.outputAssign = 0;
  r.entry.mainTone = static_cast<uint8_t>(slot);
  r.entry.subtone = 1;
  r.entry.origTone = 72;  // C-5
  r.entry.bank = tone::kFreeBank;
  r.loopMode = 2;  // one shot
  r.lfoRate = 88;
  r.pitchFollow = 1;
  // The defaults of the parameters the program does not name.
  r.keptAt29 = {1, 0, 0, 0};
  r.keptAt38 = {127, 0,   0,   0,   0,   0, 0,                           // 38-44
                2,   0,   0,   2,   1,   1, 1,   2,                      // 45-52
                127, 127, 127, 127, 0,                                   // 53-57
                127, 0,   127, 0,   127, 0, 127, 0, 127, 0, 127, 0, 0};  // 58-70
  r.keptAt72 = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0};         // 85: 4
  r.keptAt89 = {2};  // 89: 2, the rest 0
  r.keptAt106 = {2,   1,   2, 127, 127, 127, 127,                  // 106-112
                 0,   127, 0, 127, 0,   127, 0,   127, 0, 127, 0,  // 113-123
                 127, 1,   0, 0};                                  // 124-127
  return r;
}

uint32_t readSampleAddress(const uint8_t* block, int field) { return endian::be24(block + field); }

void writeSampleAddress(uint8_t* block, int field, uint32_t value) {
  endian::putBe24(block + field, value);
}

void fillFreeSlotTemplate(uint8_t* block, int slot) { toneRecordAt(block) = freeSlotRecord(slot); }

}  // namespace tonarc

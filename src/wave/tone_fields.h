#pragma once
// The tone editor's rules (volume/tone_fields.h) for a record held as its 128
// bytes, as the full-screen program's editor still holds it.

#include <cstdint>
#include <string>
#include <string_view>

#include "volume/tone_fields.h"
#include "volume/tone_record.h"

namespace tonarc {

inline int32_t fieldValue(const uint8_t* block, const ToneField& field) {
  return fieldValue(toneRecordAt(block), field);
}
inline bool stepField(uint8_t* block, const ToneField& field, int direction) {
  return stepField(toneRecordAt(block), field, direction);
}
inline void enterNumber(uint8_t* block, const ToneField& field, uint32_t magnitude, bool minus) {
  enterNumber(toneRecordAt(block), field, magnitude, minus);
}
inline void enterName(uint8_t* block, std::string_view typed) {
  enterName(toneRecordAt(block), typed);
}
inline std::string formatField(const uint8_t* block, const ToneField& field) {
  return formatField(toneRecordAt(block), field);
}

}  // namespace tonarc

#include "wave/tone_fields.h"

#include <algorithm>
#include <cstring>

namespace tonarc {

namespace {

void storeValue(uint8_t* block, const ToneField& field, int32_t value) {
  switch (field.form) {
    case FieldForm::Name:
      return;
    case FieldForm::Address:
      writeSampleAddress(block, field.offset, static_cast<uint32_t>(value));
      return;
    default:
      block[field.offset] = static_cast<uint8_t>(value);
  }
}

// The last `width` decimal digits, right-aligned in `width` cells.
std::string rightAligned(uint32_t value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) > width) digits = digits.substr(digits.size() - width);
  return std::string(width - digits.size(), ' ') + digits;
}

std::string loopModeText(uint8_t mode) {
  constexpr std::string_view kModes[] = {"Fordward", "Alter   ", "One Shot", "Reverse "};
  if (mode < std::size(kModes)) return std::string(kModes[mode]);
  // Never written by the instrument; its number at least tells it apart.
  return "Mode " + rightAligned(mode, 3);
}

}  // namespace

int32_t fieldValue(const uint8_t* block, const ToneField& field) {
  switch (field.form) {
    case FieldForm::Name:
      return 0;
    case FieldForm::Address:
      return static_cast<int32_t>(readSampleAddress(block, field.offset));
    case FieldForm::Signed:
      return static_cast<int8_t>(block[field.offset]);
    default:
      return block[field.offset];
  }
}

bool stepField(uint8_t* block, const ToneField& field, int direction) {
  if (field.form == FieldForm::Name) return false;
  int32_t value = fieldValue(block, field);
  if (direction > 0 && value < field.upper) {
    storeValue(block, field, value + 1);
    return true;
  }
  if (direction < 0 && value > field.lower) {
    storeValue(block, field, value - 1);
    return true;
  }
  return false;
}

void enterNumber(uint8_t* block, const ToneField& field, uint32_t magnitude, bool minus) {
  if (field.entry == FieldEntry::Number) {
    storeValue(block, field,
               static_cast<int32_t>(std::min(magnitude, static_cast<uint32_t>(field.upper))));
  } else if (field.entry == FieldEntry::Signed) {
    int64_t value = minus ? -int64_t{magnitude} : int64_t{magnitude};
    bool typable = value >= -kTypedSignedLimit && value <= kTypedSignedLimit;
    storeValue(block, field, typable ? static_cast<int32_t>(value) : 0);
  }
}

void enterName(uint8_t* block, std::string_view typed) {
  if (typed.empty()) return;
  std::memset(block + tone::kName, ' ', 8);
  std::memcpy(block + tone::kName, typed.data(), std::min<size_t>(typed.size(), 8));
}

std::string formatField(const uint8_t* block, const ToneField& field) {
  int32_t value = fieldValue(block, field);
  std::string text;
  switch (field.form) {
    case FieldForm::Name:
      for (int i = 0; i < 8 && block[field.offset + i] != 0; ++i) {
        text += static_cast<char>(block[field.offset + i]);
      }
      break;
    case FieldForm::Note:
      text = formatNoteName(static_cast<uint8_t>(value));
      break;
    case FieldForm::Address:
      text = rightAligned(static_cast<uint32_t>(value), 6);
      break;
    case FieldForm::LoopMode:
      text = loopModeText(static_cast<uint8_t>(value));
      break;
    case FieldForm::Decimal:
      text = rightAligned(static_cast<uint32_t>(value), 3);
      break;
    case FieldForm::OnOff:
      text = value == 0 ? "Off" : "On ";
      break;
    case FieldForm::Signed:
      text.push_back(value < 0 ? '-' : ' ');
      text.append(rightAligned(static_cast<uint32_t>(value < 0 ? -value : value), 2));
      break;
    case FieldForm::OutputAssign:
      text.push_back(' ');
      text.append(rightAligned(static_cast<uint32_t>(value) + 1, 1));
      break;
  }
  // The whole width, so nothing an entry left in the cells after a shorter
  // value stays on the screen.
  text.resize(kFieldCells, ' ');
  return text;
}

}  // namespace tonarc

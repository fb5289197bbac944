#include "volume/tone_fields.h"

#include <algorithm>

namespace tonarc {

namespace {

// The byte of a one-byte parameter, and the sample address of an address
// parameter: the record's own fields, so no row reaches a byte by number.
template <typename Record>
auto& byteOf(Record& r, ToneParameter parameter) {
  switch (parameter) {
    case ToneParameter::OrigTone:
      return r.entry.origTone;
    case ToneParameter::LoopMode:
      return r.loopMode;
    case ToneParameter::OutLevel:
      return r.outLevel;
    case ToneParameter::PitchFollow:
      return r.pitchFollow;
    case ToneParameter::FineTune:
      return r.fineTune;
    case ToneParameter::PitchLfo:
      return r.pitchLfo;
    case ToneParameter::LfoRate:
      return r.lfoRate;
    case ToneParameter::LoopTune:
      return r.loopTune;
    case ToneParameter::OutputAssign:
      return r.entry.outputAssign;
    case ToneParameter::Name:
    case ToneParameter::Start:
    case ToneParameter::End:
    case ToneParameter::Loop:
      break;
  }
  // The rows above only ever ask for one-byte parameters here.
  return r.entry.outputAssign;
}

template <typename Record>
auto& addressOf(Record& r, ToneParameter parameter) {
  switch (parameter) {
    case ToneParameter::End:
      return r.end;
    case ToneParameter::Loop:
      return r.loop;
    default:
      return r.start;
  }
}

// The last `width` decimal digits, right-aligned in `width` cells.
std::string rightAligned(uint32_t value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) > width) digits = digits.substr(digits.size() - width);
  return std::string(width - digits.size(), ' ') + digits;
}

std::string loopModeText(uint8_t mode) {
  constexpr std::string_view kModes[] = {"Forward ", "Alter   ", "One Shot", "Reverse "};
  if (mode < std::size(kModes)) return std::string(kModes[mode]);
  // Never written by the instrument; its number at least tells it apart.
  return "Mode " + rightAligned(mode, 3);
}

}  // namespace

std::string formatNoteName(uint8_t note) {
  constexpr std::string_view kLetters = "CcDdEFfGgAaH";
  char letter = kLetters[note % 12];
  std::string text;
  if (letter >= 'a' && letter <= 'z') {
    text += static_cast<char>(letter - 'a' + 'A');
    text += '#';
  } else {
    text += letter;
    text += '-';
  }
  int octave = note / 12 - 1;
  // Octave -1 has no digit of its own; a minus sign in the one cell keeps it
  // apart from octave 1.
  text += octave < 0 ? '-' : static_cast<char>('0' + octave % 10);
  return text;
}

int32_t fieldValue(const ToneRecord& record, const ToneField& field) {
  switch (field.form) {
    case FieldForm::Name:
      return 0;
    case FieldForm::Address:
      return static_cast<int32_t>(addressOf(record, field.parameter).get());
    case FieldForm::Signed:
      return static_cast<int8_t>(byteOf(record, field.parameter));
    default:
      return byteOf(record, field.parameter);
  }
}

void storeFieldValue(ToneRecord& record, const ToneField& field, int32_t value) {
  switch (field.form) {
    case FieldForm::Name:
      return;
    case FieldForm::Address:
      addressOf(record, field.parameter).set(static_cast<uint32_t>(value));
      return;
    default:
      byteOf(record, field.parameter) = static_cast<uint8_t>(value);
  }
}

bool stepField(ToneRecord& record, const ToneField& field, int direction) {
  if (field.form == FieldForm::Name) return false;
  int32_t value = fieldValue(record, field);
  if (direction > 0 && value < field.upper) {
    storeFieldValue(record, field, value + 1);
    return true;
  }
  if (direction < 0 && value > field.lower) {
    storeFieldValue(record, field, value - 1);
    return true;
  }
  return false;
}

void enterNumber(ToneRecord& record, const ToneField& field, uint32_t magnitude, bool minus) {
  if (field.entry == FieldEntry::Number) {
    storeFieldValue(record, field,
                    static_cast<int32_t>(std::min(magnitude, static_cast<uint32_t>(field.upper))));
  } else if (field.entry == FieldEntry::Signed) {
    int64_t value = minus ? -int64_t{magnitude} : int64_t{magnitude};
    bool typable = value >= -kTypedSignedLimit && value <= kTypedSignedLimit;
    storeFieldValue(record, field, typable ? static_cast<int32_t>(value) : 0);
  }
}

void enterName(ToneRecord& record, std::string_view typed) {
  if (typed.empty()) return;
  auto& name = record.entry.name;
  name.fill(' ');
  std::copy_n(typed.begin(), std::min(typed.size(), name.size()), name.begin());
}

std::string formatField(const ToneRecord& record, const ToneField& field) {
  int32_t value = fieldValue(record, field);
  std::string text;
  switch (field.form) {
    case FieldForm::Name:
      for (char c : record.entry.name) {
        if (c == 0) break;
        text += c;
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

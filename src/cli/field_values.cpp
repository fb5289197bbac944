#include "cli/field_values.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "audio/note.h"
#include "cli/disk_summary.h"
#include "tones/tone_edit.h"

namespace tonarc::cli {

namespace {

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

// Lower case, without blanks, '-' and '_': "One Shot", "one-shot" and
// "ONE_SHOT" are one word.
std::string folded(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' || c == '-' || c == '_') continue;
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

std::optional<int64_t> integer(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::string range(int32_t lower, int32_t upper) {
  return std::to_string(lower) + "-" + std::to_string(upper);
}

}  // namespace

std::string fieldKey(const ToneField& field) {
  std::string key;
  for (char c : field.label) {
    if (c != ' ' && c != ':') key += c;
  }
  return key;
}

std::string_view fieldJsonKey(const ToneField& field) {
  switch (field.parameter) {
    case ToneParameter::Name: return "name";
    case ToneParameter::OrigTone: return "orig_tone";
    case ToneParameter::Start: return "start";
    case ToneParameter::End: return "end";
    case ToneParameter::Loop: return "loop";
    case ToneParameter::LoopMode: return "loop_mode";
    case ToneParameter::OutLevel: return "out_level";
    case ToneParameter::PitchFollow: return "pitch_follow";
    case ToneParameter::FineTune: return "fine_tune";
    case ToneParameter::PitchLfo: return "pitch_lfo";
    case ToneParameter::LfoRate: return "lfo_rate";
    case ToneParameter::LoopTune: return "loop_tune";
    case ToneParameter::OutputAssign: return "output_assign";
  }
  return "";
}

const ToneField* fieldNamed(std::string_view name) {
  if (const ToneField* field = toneFieldNamed(name)) return field;
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const ToneField& field : kToneFields) {
    if (fieldJsonKey(field) == lower) return &field;
  }
  return nullptr;
}

std::string fieldLabel(const ToneField& field) {
  std::string label(field.label);
  if (!label.empty() && label.back() == ':') label.pop_back();
  return trimmed(label);
}

int32_t fieldNumber(const ToneRecord& record, const ToneField& field) {
  const int32_t value = fieldValue(record, field);
  return field.form == FieldForm::OutputAssign ? value + 1 : value;
}

std::string fieldText(const ToneRecord& record, const ToneField& field) {
  if (field.form == FieldForm::LoopMode) {
    return loopModeText(static_cast<uint8_t>(fieldValue(record, field)));
  }
  if (field.form == FieldForm::Name) {
    std::string name = formatField(record, field);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return text(name);
  }
  return trimmed(formatField(record, field));
}

std::string fieldTakes(const ToneField& field) {
  switch (field.form) {
    case FieldForm::Name:
      return "takes a name of 1-8 characters";
    case FieldForm::LoopMode:
      return "takes forward, alternate, one-shot or reverse (0-3)";
    case FieldForm::OnOff:
      return "takes on or off (1 or 0)";
    case FieldForm::Note:
      return "takes a note (A4, A-4, A#4, Bb4; C4 is middle C) or its MIDI number " +
             range(field.lower, field.upper);
    case FieldForm::OutputAssign:
      return "takes " + range(field.lower + 1, field.upper + 1);
    case FieldForm::Address:
    case FieldForm::Decimal:
    case FieldForm::Signed:
      break;
  }
  return "takes " + range(field.lower, field.upper);
}

std::optional<int32_t> parseFieldValue(const ToneField& field, std::string_view value) {
  const std::string word = folded(value);
  switch (field.form) {
    case FieldForm::Name:
      return std::nullopt;
    case FieldForm::LoopMode: {
      constexpr std::string_view kWords[][2] = {{"forward", "fordward"},
                                                {"alternate", "alter"},
                                                {"oneshot", "oneshot"},
                                                {"reverse", "reverse"}};
      for (int mode = 0; mode < 4; ++mode) {
        if (word == kWords[mode][0] || word == kWords[mode][1]) return mode;
      }
      break;
    }
    case FieldForm::OnOff:
      if (word == "on") return 1;
      if (word == "off") return 0;
      break;
    case FieldForm::Note: {
      // A4, A#4, Bb4, the editor's A-4 and a MIDI number, as play's --key.
      if (std::optional<int> note = parseNote(value)) return *note;
      std::string upper;
      for (char c : value) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      // The editor's other names: octave -1 ("C--") and, above note 119,
      // names that repeat their octave digit, the lowest note of a name meant.
      for (int note = 0; note <= field.upper; ++note) {
        if (formatNoteName(static_cast<uint8_t>(note)) == upper) return note;
      }
      break;
    }
    case FieldForm::OutputAssign:
      if (std::optional<int64_t> n = integer(value)) {
        return static_cast<int32_t>(std::clamp<int64_t>(*n, INT32_MIN + 1, INT32_MAX) - 1);
      }
      return std::nullopt;
    case FieldForm::Address:
    case FieldForm::Decimal:
    case FieldForm::Signed:
      break;
  }
  std::optional<int64_t> n = integer(value);
  if (!n) return std::nullopt;
  // Outside int32 is outside every field's limits, and stays so.
  return static_cast<int32_t>(std::clamp<int64_t>(*n, INT32_MIN + 1, INT32_MAX));
}

std::string fieldNames() {
  std::string names;
  for (const ToneField& field : kToneFields) names += (names.empty() ? "" : ", ") + fieldKey(field);
  return names;
}

}  // namespace tonarc::cli

#pragma once
// The tone editor's rows as data: for each row, its label, the parameter of
// the tone record it edits, its arrow-key limits, what typing does, and how
// its value is shown. Free of the screen, so the rules can be checked alone.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "volume/tone_record.h"

namespace tonarc {

// "C-5" for 72, "C#4" for 61, "H-4" for 71: two characters and the last digit
// of the octave.
std::string formatNoteName(uint8_t note);

// The parameters the editor has a row for.
enum class ToneParameter : uint8_t {
  Name,
  OrigTone,
  Start,
  End,
  Loop,
  LoopMode,
  OutLevel,
  PitchFollow,
  FineTune,
  PitchLfo,
  LfoRate,
  LoopTune,
  OutputAssign,
};

// How a field is stored in the record and shown on its row.
enum class FieldForm : uint8_t {
  Name,          // 8 characters, a 0 byte ends the name
  Note,          // formatNoteName
  Address,       // 24-bit sample address, right-aligned in 6 cells
  LoopMode,      // "Forward ", "Alter   ", "One Shot", "Reverse "
  Decimal,       // unsigned byte, right-aligned in 3 cells
  OnOff,         // "Off" for 0, "On " otherwise
  Signed,        // signed byte: a sign cell and the magnitude in 2 cells
  OutputAssign,  // the value plus 1 as one digit, one cell in
};

// What Enter does on a row.
enum class FieldEntry : uint8_t { None, Name, Number, Signed };

struct ToneField {
  std::string_view label;  // 9 characters, ending in ':'
  ToneParameter parameter;
  FieldForm form;
  int32_t lower;  // arrow-key limits, inclusive
  int32_t upper;
  FieldEntry entry;
  int digits;  // cells of the number entry; 8 characters for the name
};

constexpr int kToneFieldCount = 13;
// Every value on a row is drawn across this many cells.
constexpr int kFieldCells = 8;
// A signed entry outside these stores 0.
constexpr int32_t kTypedSignedLimit = 63;

// The rows of the editor, top to bottom.
inline constexpr std::array<ToneField, kToneFieldCount> kToneFields = {{
    {"Name    :", ToneParameter::Name, FieldForm::Name, 0, 0, FieldEntry::Name, 8},
    {"OrigTone:", ToneParameter::OrigTone, FieldForm::Note, 0, 255, FieldEntry::None, 0},
    {"Start   :", ToneParameter::Start, FieldForm::Address, 0, tone::kBankSamples,
     FieldEntry::Number, 6},
    {"End     :", ToneParameter::End, FieldForm::Address, 0, tone::kBankSamples, FieldEntry::Number,
     6},
    {"Loop    :", ToneParameter::Loop, FieldForm::Address, 0, tone::kBankSamples,
     FieldEntry::Number, 6},
    {"Loopmode:", ToneParameter::LoopMode, FieldForm::LoopMode, 0, 3, FieldEntry::None, 0},
    {"Outlevel:", ToneParameter::OutLevel, FieldForm::Decimal, 0, 127, FieldEntry::Number, 3},
    {"Pitch f.:", ToneParameter::PitchFollow, FieldForm::OnOff, 0, 1, FieldEntry::None, 0},
    {"FineTune:", ToneParameter::FineTune, FieldForm::Signed, -64, 63, FieldEntry::Signed, 3},
    {"P.LFO   :", ToneParameter::PitchLfo, FieldForm::Decimal, 0, 127, FieldEntry::Number, 3},
    {"LFO Rate:", ToneParameter::LfoRate, FieldForm::Decimal, 0, 127, FieldEntry::Number, 3},
    {"LoopTune:", ToneParameter::LoopTune, FieldForm::Signed, -64, 63, FieldEntry::Signed, 3},
    {"OUTAssig:", ToneParameter::OutputAssign, FieldForm::OutputAssign, 0, 7, FieldEntry::None, 0},
}};

// The field's number as stored: a sample address, a signed or an unsigned
// byte. 0 for the name.
int32_t fieldValue(const ToneRecord& record, const ToneField& field);

// Stores a number field's value as its form keeps it: an address in 24 bits,
// any other in its byte. Nothing for the name. The caller has checked the
// value against the field's limits.
void storeFieldValue(ToneRecord& record, const ToneField& field, int32_t value);

// One step up (+1, Right) or down (-1, Left), never past a limit and never
// wrapping. A value read from a disk beyond a limit only steps back towards
// the range. False when nothing changed.
bool stepField(ToneRecord& record, const ToneField& field, int direction);

// A number typed on a row with a number or a signed entry. Number: the minus
// sign is ignored and the value limited to the upper limit. Signed: the value
// is stored when it lies within -63 ... +63, and every other value stores 0.
void enterNumber(ToneRecord& record, const ToneField& field, uint32_t magnitude, bool minus);

// The characters typed, blank-padded to 8, become the name; nothing typed
// keeps the old one.
void enterName(ToneRecord& record, std::string_view typed);

// The value as its row shows it, kFieldCells characters from the value column.
std::string formatField(const ToneRecord& record, const ToneField& field);

}  // namespace tonarc

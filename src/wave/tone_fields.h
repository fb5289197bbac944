#pragma once
// The tone editor's rows as data: for each row, its label, the field of the
// ToneParameterBlock it edits, its arrow-key limits, what typing does, and how
// its value is shown. Free of the screen, so the rules can be checked alone.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "wave/tone_block.h"

namespace tonarc {

// How a field is stored in the block and shown on its row.
enum class FieldForm : uint8_t {
  Name,          // 8 characters, a 0 byte ends the name
  Note,          // formatNoteName
  Address,       // 24-bit sample address, right-aligned in 6 cells
  LoopMode,      // "Fordward", "Alter   ", "One Shot", "Reverse "
  Decimal,       // unsigned byte, right-aligned in 3 cells
  OnOff,         // "Off" for 0, "On " otherwise
  Signed,        // signed byte: a sign cell and the magnitude in 2 cells
  OutputAssign,  // the value plus 1 as one digit, one cell in
};

// What Enter does on a row.
enum class FieldEntry : uint8_t { None, Name, Number, Signed };

struct ToneField {
  std::string_view label;  // 9 characters, ending in ':'
  int offset;              // byte offset in the ToneParameterBlock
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
    {"Name    :", tone::kName, FieldForm::Name, 0, 0, FieldEntry::Name, 8},
    {"OrigTone:", tone::kOrigTone, FieldForm::Note, 0, 255, FieldEntry::None, 0},
    {"Start   :", tone::kStart, FieldForm::Address, 0, tone::kBankSamples, FieldEntry::Number, 6},
    {"End     :", tone::kEnd, FieldForm::Address, 0, tone::kBankSamples, FieldEntry::Number, 6},
    {"Loop    :", tone::kLoop, FieldForm::Address, 0, tone::kBankSamples, FieldEntry::Number, 6},
    {"Loopmode:", tone::kLoopMode, FieldForm::LoopMode, 0, 3, FieldEntry::None, 0},
    {"Outlevel:", tone::kOutLevel, FieldForm::Decimal, 0, 127, FieldEntry::Number, 3},
    {"Pitch f.:", tone::kPitchFollow, FieldForm::OnOff, 0, 1, FieldEntry::None, 0},
    {"FineTune:", tone::kFineTune, FieldForm::Signed, -64, 63, FieldEntry::Signed, 3},
    {"P.LFO   :", tone::kPitchLfo, FieldForm::Decimal, 0, 127, FieldEntry::Number, 3},
    {"LFO Rate:", tone::kLfoRate, FieldForm::Decimal, 0, 127, FieldEntry::Number, 3},
    {"LoopTune:", tone::kLoopTune, FieldForm::Signed, -64, 63, FieldEntry::Signed, 3},
    {"OUTAssig:", tone::kOutputAssign, FieldForm::OutputAssign, 0, 7, FieldEntry::None, 0},
}};

// The field's number as stored: a sample address, a signed or an unsigned
// byte. 0 for the name.
int32_t fieldValue(const uint8_t* block, const ToneField& field);

// One step up (+1, Right) or down (-1, Left), never past a limit and never
// wrapping. A value read from a disk beyond a limit only steps back towards
// the range. False when nothing changed.
bool stepField(uint8_t* block, const ToneField& field, int direction);

// A number typed on a row with a number or a signed entry. Number: the minus
// sign is ignored and the value limited to the upper limit. Signed: the value
// is stored when it lies within -63 ... +63, and every other value stores 0.
void enterNumber(uint8_t* block, const ToneField& field, uint32_t magnitude, bool minus);

// The characters typed, blank-padded to 8, become the name; nothing typed
// keeps the old one.
void enterName(uint8_t* block, std::string_view typed);

// The value as its row shows it, kFieldCells characters from the value column.
std::string formatField(const uint8_t* block, const ToneField& field);

}  // namespace tonarc

#pragma once
// Showing and editing one tone's parameters without a screen: a copy of the
// tone's block is edited (with the rules of volume/tone_fields.h), then saved
// to the disk or discarded, and either way the catalogue buffers are read
// back so that they hold what the disk holds.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "tones/catalogue_commit.h"
#include "volume/volume.h"
#include "volume/tone_fields.h"

namespace tonarc {

struct ToneEdit {
  enum class Problem : uint8_t { None, NotSoundDisk, NoTone };
  Problem problem = Problem::None;
  int slot = 0;
  ToneRecord record{};    // the copy being edited
  CatalogueCopy before;  // the catalogue when the edit began

  bool ready() const { return problem == Problem::None; }
};

// A tone of bank A or B (main tone or subtone) of a W-30 or S-550 Sound &
// Song disk, from the volume's buffers.
ToneEdit beginToneEdit(const Volume& volume, int slot);

// The editor's rows for a record: label and value as the screen shows them.
struct ToneFieldText {
  std::string_view label;
  std::string value;
};
std::array<ToneFieldText, kToneFieldCount> toneFieldTexts(const ToneRecord& record);

// The field whose label, without blanks and colon, is `name` ("Outlevel",
// "LoopTune", "P.LFO"), in any case; null when none is.
const ToneField* toneFieldNamed(std::string_view name);

enum class FieldSetProblem : uint8_t { None, OutOfRange, NotANumber };
// Sets a number field to `value` when it lies within the field's limits
// (those of the arrow keys); the name field takes the text (at most 8
// characters, code page 437). Nothing changes on a problem.
FieldSetProblem setToneField(ToneRecord& record, const ToneField& field, int32_t value);
FieldSetProblem setToneName(ToneRecord& record, std::string_view cp437);

struct SaveReport {
  enum class Status : uint8_t {
    Saved,           // both areas written, flushed and read back
    Discarded,       // nothing written; both areas read back
    WriteFailed,     // `outcome`; the disk keeps the catalogue it had
    ReadBackFailed,  // written (or discarded), but reading back stopped at `outcome`:
                     // the buffers keep what the disk is meant to hold
  };
  Status status = Status::Saved;
  SectorOutcome outcome;
  bool done() const { return status == Status::Saved || status == Status::Discarded; }
};

// Puts the edited record into the volume's catalogue (with its directory entry)
// and writes both areas, then reads them back.
SaveReport saveToneEdit(Volume& volume, const ToneEdit& edit);
// Leaves the disk alone and reads both areas back; where a read fails the
// buffers keep what they held when the edit began.
SaveReport discardToneEdit(Volume& volume, const ToneEdit& edit);

}  // namespace tonarc

#pragma once
// The tone editor's fields as show prints them and set takes them: each by
// its label without blanks and colon ("Outlevel", "P.LFO"), each value a
// number as the editor shows it (OUTAssig 1-8), or a word where the editor
// shows one (a loop mode, On/Off, a note).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "volume/tone_fields.h"

namespace tonarc::cli {

// "Pitchf." for "Pitch f.:": the name set takes and show --json keys by.
std::string fieldKey(const ToneField& field);
// "pitch_follow": the field's key in JSON, which set takes too.
std::string_view fieldJsonKey(const ToneField& field);
// The field set names: by its key (fieldKey, in any case) or its JSON key.
const ToneField* fieldNamed(std::string_view name);
// The label as the editor shows it, without the colon: "Pitch f.".
std::string fieldLabel(const ToneField& field);

// The value of a number field as set takes it: the stored number, and for
// OUTAssig the output as the editor shows it (stored value + 1).
int32_t fieldNumber(const ToneRecord& record, const ToneField& field);
// The value as the editor shows it, without its padding; a loop mode in
// words ("Forward").
std::string fieldText(const ToneRecord& record, const ToneField& field);

// What set makes of VALUE for a number field: the number to store, before
// the editor's limits are checked; none when VALUE is no value of the field.
std::optional<int32_t> parseFieldValue(const ToneField& field, std::string_view value);
// What a field takes, for a message: "takes 0-127".
std::string fieldTakes(const ToneField& field);

// Every field name, for a message: "Name, OrigTone, Start, ...".
std::string fieldNames();

}  // namespace tonarc::cli

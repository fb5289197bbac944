// tonarc show: every parameter of one tone, as the tone editor shows them.

#include "cli/command.h"
#include "cli/disk_summary.h"
#include "cli/field_values.h"
#include "cli/sound_support.h"
#include "cli/table.h"
#include "cli/tone_support.h"
#include "tones/tone_edit.h"

namespace tonarc::cli {

namespace {

// Prints one tone in one of three forms: a table of its editor fields, a JSON object, or a picture
// of its samples. All three share the same start: the disk is opened for reading, the tone
// argument resolved to a slot, and the edit record and the tone's entry fetched. The record
// supplies the field values, the entry supplies where the tone lies and what is damaged about it.
// A tone whose record is not ready fails before any form is chosen.
constexpr std::string_view kUsage = R"(
tonarc show IMAGE TONE [--json | --wave]

Shows where the tone lies (bank, units, main tone, rate) and every field of
the tone editor (Enter) by its name: Name, OrigTone, Start, End, Loop,
Loopmode, Outlevel, Pitch f., FineTune, P.LFO, LFO Rate, LoopTune and
OUTAssig. TONE is a slot number 1-32 or a tone name (trailing blanks
ignored, case counts). With --json the fields are keyed in snake_case
(out_level, pitch_follow, pitch_lfo, ...), names 'tonarc set' takes too,
each with the value set takes. With --wave it draws the tone's
samples from start to end instead, in braille (2 x 4 dots a character), with
S, L and E under the start, the loop point and the end, and for a looping
tone its loop seam: the samples just before the end beside those from the
loop point on, so that a click shows as a step at the joint.

  tonarc show strings.img 3
  tonarc show strings.img PIANO --json | jq .fields.out_level
  tonarc show strings.img PIANO --wave
)";

// The last unit is inclusive: first unit 4 with a count of 3 gives "units 4-6". A count of 0 is
// caught first, as the range would otherwise end before it starts (4-3).
std::string unitsText(const ToneEntry& tone) {
  if (tone.unitCount == 0) return "no units";
  if (tone.unitCount == 1) return "unit " + std::to_string(tone.firstUnit);
  return "units " + std::to_string(tone.firstUnit) + "-" +
         std::to_string(tone.firstUnit + tone.unitCount - 1);
}

class ShowCommand final : public Command {
 public:
  CLI::App* define(CLI::App& program) override {
    CLI::App* command = addCommand(program, "show", "every parameter of one tone", kUsage);
    takeImage(*command);
    command->add_option("TONE", tone_, "slot number 1-32 or tone name")->required();
    CLI::Option* json = takeJson(*command, "one JSON object");
    // Excluding json makes the parser refuse both flags together, so the order in which run tests
    // them does not matter.
    command->add_flag("--wave", wave_, "the samples and the loop seam in braille")->excludes(json);
    takeIgnoreBadSectors(*command);
    return command;
  }

  int run(Session& session) override {
    auto disk = openToneDisk(session, image_, DiskUse::Read);
    if (!disk) return kFailed;
    std::optional<int> slot = usedToneSlot(session, *disk, tone_);
    if (!slot) return kFailed;
    const Volume& volume = disk->volume();
    const ToneEdit edit = beginToneEdit(volume, *slot);
    // Fetched before the ready test because the failure message quotes its damage text.
    const ToneEntry tone = *toneEntry(volume, *slot);
    if (!edit.ready()) {
      return session.fail(
          image_, slotText(volume, *slot) + " holds no tone of bank A or B (" + tone.damage + ")");
    }
    if (wave_) return printWavePicture(session, *disk, *slot);
    const ToneRecord& record = edit.record;

    if (json_) {
      nlohmann::ordered_json j = jsonDocument();
      j["path"] = image_;
      // Merges the entry's keys into the top level, after "path"; the ordered JSON type keeps keys
      // in the order they are added. The editor fields go into an object of their own, so a key
      // there cannot overwrite one of these.
      j.update(toneJson(tone));
      nlohmann::ordered_json fields;
      for (const ToneField& field : kToneFields) {
        // The name is the one field written as text. The others go out as numbers, where the table
        // below prints the worded form from fieldText.
        if (field.form == FieldForm::Name) {
          fields[std::string(fieldJsonKey(field))] = fieldText(record, field);
        } else {
          fields[std::string(fieldJsonKey(field))] = fieldNumber(record, field);
        }
      }
      j["fields"] = fields;
      session.out() << jsonText(j) << '\n';
      return kSucceeded;
    }

    // Slots count from 0 inside and from 1 for the user: subtoneOf 0 is shown as slot 1.
    std::string place = tone.subtoneOf ? "subtone of slot " + std::to_string(*tone.subtoneOf + 1)
                                       : std::string("main tone");
    // Just two rates are told apart: 15000 is shown as 15kHz, any other value as 30kHz.
    place += ", bank " + bankLetter(tone.bank) + ", " + unitsText(tone) + ", " +
             (tone.sampleRate == 15000 ? "15kHz" : "30kHz");
    // The path goes through printable before emphasis is added; the other way round, the
    // terminal's own escape bytes would be turned into visible text.
    session.out() << emphasised(printable(image_) + " slot " + std::to_string(*slot + 1),
                                session.outIsTerminal())
                  << ": " << place << '\n';
    // A tone can be ready for editing and still carry a damage text; it is then shown as a remark,
    // and the command succeeds.
    if (!tone.damage.empty()) session.out() << "  (" << tone.damage << ")\n";
    Table table({{"field"}, {"value"}});
    for (const ToneField& field : kToneFields)
      table.add({fieldLabel(field), fieldText(record, field)});
    table.print(session.out(), session.outIsTerminal(), 2);
    return kSucceeded;
  }

 private:
  std::string tone_;
  bool wave_ = false;
};

}  // namespace

std::unique_ptr<Command> makeShowCommand() { return std::make_unique<ShowCommand>(); }

}  // namespace tonarc::cli

// tonarc set: parameters of one tone changed, with the tone editor's limits.

#include "cli/command.h"
#include "cli/field_values.h"
#include "cli/tone_support.h"
#include "terminal/cp437.h"
#include "tones/tone_edit.h"

namespace tonarc::cli {

namespace {

// Turns FIELD=VALUE arguments into changes of one tone record. The work runs in two passes: first
// each argument is parsed and held against its field's limits with no disk open, then the disk is
// opened, the slot found, the changes put into a record in memory, and that record saved and
// committed. A refused value ends the command in the first pass, before the image is opened. The
// check attached while the arguments are defined is what lets the run split them and look their
// fields up without testing again.
constexpr std::string_view kUsage = R"(
tonarc set IMAGE TONE FIELD=VALUE...

Changes fields of the tone as the tone editor (Enter) saves them. FIELD is a
field's name as 'tonarc show' shows it, without blanks, in any case: Name,
OrigTone, Start, End, Loop, Loopmode, Outlevel, Pitchf., FineTune, P.LFO,
LFORate, LoopTune, OUTAssig; or its key in 'show --json': name, orig_tone,
start, end, loop, loop_mode, out_level, pitch_follow, fine_tune, pitch_lfo,
lfo_rate, loop_tune, output_assign. Each VALUE must lie within the limits the
editor's arrow keys keep (show --json gives every value in the form set
takes). Name takes up to 8 characters; Loopmode forward, alternate,
one-shot, reverse or 0-3; Pitchf. on or off; OrigTone a note (A4, A-4, A#4,
Bb4, the editor's C#4; C4 is middle C) or its MIDI number; OUTAssig 1-8. The fields are set in the order given; a value
that is refused leaves the disk as it was.

  tonarc set strings.img 3 Outlevel=100 Loopmode=forward Loop=2000
  tonarc set strings.img PIANO "Name=GRAND" pitch_lfo=12
)";

struct Assignment {
  // Not null in the list run builds: the argument check has already found a field for the name.
  const ToneField* field = nullptr;
  // For a name field run replaces this with the CP437 bytes, the form setToneName is given.
  std::string text;    // as given, after the '='
  int32_t number = 0;  // for a number field
};

class SetCommand final : public Command {
 public:
  CLI::App* define(CLI::App& program) override {
    CLI::App* command = addCommand(program, "set", "change parameters of one tone", kUsage);
    takeImage(*command);
    command->add_option("TONE", tone_, "slot number 1-32 or tone name")->required();
    // The check runs while the command line is parsed; an empty string accepts the argument, any
    // other text is the usage error. It looks at the '=' and the field name only, the value is
    // left to run.
    command->add_option("FIELD=VALUE", assignments_, "a field and its new value")
        ->required()
        ->check([](const std::string& text) -> std::string {
          const size_t equals = text.find('=');
          if (equals == std::string::npos) return "FIELD=VALUE wanted, not '" + text + "'";
          if (!fieldNamed(text.substr(0, equals))) {
            return "no field is named '" + text.substr(0, equals) + "' (fields: " + fieldNames() +
                   ")";
          }
          return "";
        });
    takeIgnoreBadSectors(*command);
    return command;
  }

  int run(Session& session) override {
    std::vector<Assignment> changes;
    for (const std::string& given : assignments_) {
      // The first '=' splits, so a value may hold more of them: "Name=A=B" has it at 4 and gives
      // the value "A=B".
      const size_t equals = given.find('=');
      Assignment change{fieldNamed(given.substr(0, equals)), given.substr(equals + 1)};
      const ToneField& field = *change.field;
      auto refused = [&] {
        return session.fail(image_, given + ": " + fieldKey(field) + " " + fieldTakes(field));
      };
      if (field.form == FieldForm::Name) {
        const std::string cp437 = cp437FromUtf8(change.text);
        // A character with no CP437 form does not survive the way there and back, so a difference
        // means the name would be stored altered.
        if (utf8FromCp437(cp437) != change.text) {
          return session.fail(image_, given + ": the name holds a character the disk cannot store");
        }
        // Counted after conversion, one byte a character: "ü" is two bytes in UTF-8 but takes one
        // of the eight places.
        if (cp437.empty() || cp437.size() > 8) return refused();
        change.text = cp437;
      } else {
        std::optional<int32_t> number = parseFieldValue(field, change.text);
        // Both limits are themselves allowed. The number must be known to exist before it is
        // compared, hence the order of the tests.
        if (!number || *number < field.lower || *number > field.upper) return refused();
        change.number = *number;
      }
      changes.push_back(std::move(change));
    }

    auto disk = openToneDisk(session, image_, DiskUse::Write);
    if (!disk) return kFailed;
    std::optional<int> slot = usedToneSlot(session, *disk, tone_);
    if (!slot) return kFailed;
    Volume& volume = disk->volume();
    ToneEdit edit = beginToneEdit(volume, *slot);
    if (!edit.ready()) {
      return session.fail(image_, slotText(volume, *slot) + " holds no tone of bank A or B");
    }
    // Applied in the order given, so of two values for one field the later is set last.
    for (const Assignment& change : changes) {
      // Checked above against the same limits: nothing is refused here.
      if (change.field->form == FieldForm::Name) {
        setToneName(edit.record, change.text);
      } else {
        setToneField(edit.record, *change.field, change.number);
      }
    }
    SaveReport report = saveToneEdit(volume, edit);
    if (report.status == SaveReport::Status::WriteFailed) {
      return session.fail(image_, report.outcome.describe());
    }
    // Success is returned only after this: an image file whose writes are held back gets them
    // here, and a failure at this point must fail the command.
    if (auto problem = disk->commit()) return session.fail(image_, *problem);
    return kSucceeded;
  }

 private:
  std::string tone_;
  std::vector<std::string> assignments_;
};

}  // namespace

std::unique_ptr<Command> makeSetCommand() { return std::make_unique<SetCommand>(); }

}  // namespace tonarc::cli

#include "cli/sound_support.h"

#include "audio/note.h"
#include "audio/tone_sound.h"
#include "cli/tone_support.h"
#include "tones/listing.h"

namespace tonarc::cli {

std::optional<ToneWithSamples> readToneWithSamples(Session& session, Disk& disk, int slot) {
  Volume& volume = disk.volume();
  if (!holdsTone(volume, slot)) {
    session.fail(disk.name(), slotText(volume, slot) + " holds no tone of bank A or B");
    return std::nullopt;
  }
  ToneWithSamples tone;
  tone.slot = slot;
  tone.record = volume.tone(slot);
  ToneSamples read = readToneSamples(volume, tone.record);
  if (auto problem = disk.readProblem(read.outcome)) {
    session.fail(disk.name(), *problem);
    return std::nullopt;
  }
  tone.samples = std::make_shared<const std::vector<int16_t>>(std::move(read.samples));
  return tone;
}

CLI::Option* addKeyOption(CLI::App& command, std::string& key, const std::string& help) {
  return command.add_option("--key", key, help)
      ->type_name("NOTE")
      ->check(CLI::Validator(
          [](std::string& value) -> std::string {
            if (parseNote(value)) return {};
            return "'" + value + "' is no key: a MIDI number 0-127 or a name such as C4, A#3, Bb2";
          },
          "NOTE"));
}

}  // namespace tonarc::cli

// tonarc play: a tone as the instrument plays it at a key, a patch's key, or
// a sound file before it is imported, through the sound card or into a
// WAVE file.

#include <cmath>
#include <cstdio>
#include <map>

#include "audio/file_sound.h"
#include "audio/note.h"
#include "audio/player.h"
#include "audio/tone_sound.h"
#include "audio/wave_sink.h"
#include "cli/command.h"
#include "cli/disk_summary.h"
#include "cli/output_file.h"
#include "cli/sound_support.h"
#include "cli/tone_support.h"
#include "tones/listing.h"
#include "tones/patches.h"
#include "wave/sound_file.h"

namespace tonarc::cli {

namespace {

constexpr std::string_view kUsage = R"(
tonarc play IMAGE TONE [--key NOTE] [--velocity V] [--seconds S]
tonarc play IMAGE --patch P [--key NOTE] [--velocity V] [--seconds S]
tonarc play FILE [--seconds S]
  ... [--device NAME] [--output FILE.wav [--force]]

Plays a tone as the instrument would at a key: its samples from start to end
transposed by the semitones from its OrigTone to the key (none with Pitch f.
off), with its FineTune (64 steps a semitone) and Outlevel, then its loop
(forward, alternating; a one shot ends at its end, a reverse tone plays from
its end back to its start) for as long as the key is held: S seconds, by
default the sample once and two seconds of loop. NOTE is a MIDI number
0-127 or a name: C4 is 60, A#3, Bb2, or as the editor shows it, C-4; the
default key is the tone's OrigTone. V (1-127, default 127) scales the level.

With --patch P (a number 1-16 or a name) the key plays what patch P sounds
there: the tones its two layers name at the key, as its key mode (Normal,
V-Switch, X-Fade, V-Mix, Unison) and V choose and mix them; the default key
is C4. A FILE (WAVE, AIFF, FLAC, Ogg and whatever import reads) plays as it
is, at its own rate, every channel.

The sound goes to the ALSA device NAME (default 'default', which desktops
with PipeWire or PulseAudio pass on); with --output it is written to
FILE.wav instead (16-bit), the same samples that would have been played. An
existing FILE.wav is replaced only with --force.

  tonarc play strings.img PIANO --key A4
  tonarc play strings.img 3 --key 48 --seconds 4 --output piano-c3.wav
  tonarc play strings.img --patch 1 --key C4
  tonarc play WAVES/take.wav --device hw:1
)";

class PlayCommand final : public Command {
 public:
  CLI::App* define(CLI::App& program) override {
    CLI::App* command = addCommand(program, "play", "hear a tone, a patch or a sound file", kUsage);
    command->add_option("SOURCE", source_, "disk image file or floppy device, or a sound file")
        ->required()
        ->type_name("IMAGE|FILE");
    command->add_option("TONE", tone_, "slot number 1-32 or tone name");
    command->add_option("--patch", patch_, "play this patch (1-16 or its name)")->type_name("P");
    addKeyOption(*command, key_, "the key played (default the tone's OrigTone; C4 for a patch)");
    velocityOption_ = command->add_option("--velocity", velocity_, "1-127 (default 127)")
        ->type_name("V")
        ->check(CLI::Range(1, 127));
    command->add_option("--seconds", seconds_, "how long the key is held")
        ->type_name("S")
        ->check(CLI::Range(0.0, 3600.0));
    command->add_option("--device", device_, "the ALSA device (default 'default')")->type_name("NAME");
    command->add_option("--output", output_, "write the sound to this WAVE file instead")
        ->type_name("FILE.wav");
    takeForce(*command, "replace an existing --output file");
    takeIgnoreBadSectors(*command);
    return command;
  }

  int run(Session& session) override {
    if (!tone_.empty() && !patch_.empty()) {
      return session.fail("", "give a TONE or --patch, not both");
    }
    if (!output_.empty()) {
      if (auto problem = checkReplaceable(output_, overwrite())) {
        return session.fail(output_, *problem);
      }
    }
    std::unique_ptr<SoundStream> stream;
    std::string what;
    int status = kSucceeded;
    if (tone_.empty() && patch_.empty()) {
      status = fileSound(session, stream, what);
    } else {
      auto disk = openToneDisk(session, source_, DiskUse::Read);
      if (!disk) return kFailed;
      status = patch_.empty() ? toneSound(session, *disk, stream, what)
                              : patchSound(session, *disk, stream, what);
    }
    if (status != kSucceeded) return status;
    return sound(session, std::move(stream), what);
  }

 private:
  Note note(int defaultKey) const {
    Note n;
    n.key = key_.empty() ? defaultKey : *parseNote(key_);
    n.velocity = velocity_;
    n.seconds = seconds_;
    return n;
  }

  static std::string keyText(int key) {
    if (key < kLowestKey || key > kHighestKey) return "key " + std::to_string(key);
    return noteName(key) + " (" + std::to_string(key) + ")";
  }

  int fileSound(Session& session, std::unique_ptr<SoundStream>& stream, std::string& what) {
    if (!key_.empty() || velocityOption_->count() > 0) {
      return session.fail(source_, "--key and --velocity play a TONE or a --patch of an image");
    }
    auto opened = SoundFile::open(source_);
    if (auto* error = std::get_if<SoundError>(&opened)) {
      std::string message = error->message;
      if (error->kind == SoundError::Kind::NotSound) {
        message += " (an image plays a TONE or a --patch of it)";
      }
      return session.fail(source_, message);
    }
    auto file = std::make_unique<FileSound>(std::move(std::get<SoundFile>(opened)), seconds_);
    what = printable(source_);
    stream = std::move(file);
    return kSucceeded;
  }

  int toneSound(Session& session, Disk& disk, std::unique_ptr<SoundStream>& stream,
                std::string& what) {
    std::optional<int> slot = usedToneSlot(session, disk, tone_);
    if (!slot) return kFailed;
    std::optional<ToneWithSamples> tone = readToneWithSamples(session, disk, *slot);
    if (!tone) return kFailed;
    const Note n = note(tone->record.entry.origTone);
    stream = toneNote(tone->samples, tone->record, n);
    what = slotText(disk.volume(), *slot) + " at " + keyText(n.key);
    return kSucceeded;
  }

  std::optional<int> patchNumber(const Volume& volume) const {
    if (!patch_.empty() && patch_.find_first_not_of("0123456789") == std::string::npos &&
        patch_.size() <= 2) {
      const int number = std::stoi(patch_);
      if (number >= 1 && number <= kPatchCount) return number - 1;
      return std::nullopt;
    }
    std::string wanted = patch_;
    while (!wanted.empty() && wanted.back() == ' ') wanted.pop_back();
    for (int p = 0; p < kPatchCount; ++p) {
      std::string name = summarizePatch(volume, p).name;
      while (!name.empty() && name.back() == ' ') name.pop_back();
      if (!wanted.empty() && name == wanted) return p;
    }
    return std::nullopt;
  }

  int patchSound(Session& session, Disk& disk, std::unique_ptr<SoundStream>& stream,
                 std::string& what) {
    Volume& volume = disk.volume();
    if (auto problem = disk.readProblem(volume.readPatches())) {
      return session.fail(source_, *problem);
    }
    std::optional<int> number = patchNumber(volume);
    if (!number) {
      return session.fail(source_, "no patch is numbered or named \"" + printable(patch_) +
                                       "\" (patches are 1-16)");
    }
    const PatchRecord& patch = volume.patchArea[*number];
    const Note n = note(60);
    what = "patch " + std::to_string(*number + 1) + " at " + keyText(n.key);
    std::vector<Voice> voices;
    std::map<int, std::shared_ptr<const std::vector<int16_t>>> areas;  // by main tone
    for (const PatchPart& part : patchParts(patch, n.key, n.velocity)) {
      if (!holdsTone(volume, part.slot)) {
        session.warn(source_, what + " names " + slotText(volume, part.slot) +
                                  ", which holds no tone: left out");
        continue;
      }
      const ToneRecord& record = volume.tone(part.slot);
      const int area = record.entry.bank * kUnitsPerBank + record.entry.firstUnit;
      if (!areas.contains(area)) {
        std::optional<ToneWithSamples> tone = readToneWithSamples(session, disk, part.slot);
        if (!tone) return kFailed;
        areas[area] = tone->samples;
      }
      voices.push_back({areas[area], toneSoundOf(record), part.gain});
    }
    if (voices.empty()) return session.fail(source_, what + " sounds no tone");
    stream = std::make_unique<NoteStream>(std::move(voices), n);
    return kSucceeded;
  }

  int sound(Session& session, std::unique_ptr<SoundStream> stream, const std::string& what) {
    const uint32_t rate = stream->rate();
    const std::optional<uint64_t> frames = stream->length();
    char length[48] = "";
    if (frames) {
      std::snprintf(length, sizeof length, ": %.2f s", static_cast<double>(*frames) / rate);
    }
    const std::string line = what + length + ", " + std::to_string(rate) + " Hz";
    if (!output_.empty()) {
      if (auto problem = writeSoundFile(*stream, output_, session.fileOps())) {
        return session.fail(output_, *problem);
      }
      session.out() << printable(output_) << ": " << line << '\n';
      return kSucceeded;
    }
    Player player;
    if (std::optional<PlayError> error = player.play(std::move(stream), device_)) {
      return session.fail("", error->message);
    }
    session.out() << "playing " << line << " on " << printable(device_) << '\n';
    session.out().flush();
    player.wait();
    if (auto error = player.error()) return session.fail(device_, *error);
    return kSucceeded;
  }

  std::string source_;
  std::string tone_;
  std::string patch_;
  std::string key_;
  int velocity_ = 127;
  CLI::Option* velocityOption_ = nullptr;
  std::optional<double> seconds_;
  std::string device_ = kDefaultSoundDevice;
  std::string output_;
};

}  // namespace

std::unique_ptr<Command> makePlayCommand() { return std::make_unique<PlayCommand>(); }

}  // namespace tonarc::cli

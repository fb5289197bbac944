// tonarc plot: a picture of a tone, its waveform with start, loop and end
// and its loop seam, as PNG or SVG.

#include <sstream>

#include "audio/note.h"
#include "audio/plot.h"
#include "audio/tone_sound.h"
#include "cli/command.h"
#include "cli/disk_summary.h"
#include "cli/output_file.h"
#include "cli/sound_support.h"
#include "cli/tone_support.h"
#include "tones/listing.h"

namespace tonarc::cli {

namespace {

constexpr std::string_view kUsage = R"(
tonarc plot IMAGE TONE -o FILE.png|FILE.svg [--size WxH] [--force]

Draws the tone's samples from start to end (and a little of its area either
side, in grey) with a line at the start (green), the loop point (orange)
and the end (red), and beside it the loop seam: the samples just before the
end and those from the loop point on, joined as the loop plays them, so
that a click shows as a jump at the dashed line. The picture is PNG or SVG
by the name's ending, 1200 x 480 pixels unless --size says otherwise. An
existing file is replaced only with --force.

  tonarc plot strings.img PIANO -o piano.png
  tonarc plot strings.img 3 -o piano.svg --size 1600x600
)";

std::string loopWords(uint8_t mode) {
  switch (mode) {
    case 0: return "forward loop";
    case 1: return "alternating loop";
    case 2: return "one shot";
    case 3: return "reverse";
    default: return "loop mode " + std::to_string(mode);
  }
}

class PlotCommand final : public Command {
 public:
  CLI::App* define(CLI::App& program) override {
    CLI::App* command = addCommand(program, "plot", "a picture of a tone and its loop", kUsage);
    takeImage(*command);
    command->add_option("TONE", tone_, "slot number 1-32 or tone name")->required();
    command->add_option("-o,--output", output_, "the picture: FILE.png or FILE.svg")
        ->required()
        ->type_name("FILE");
    command->add_option("--size", size_, "width x height in pixels (default 1200x480)")
        ->type_name("WxH");
    takeForce(*command, "replace an existing FILE");
    takeIgnoreBadSectors(*command);
    return command;
  }

  int run(Session& session) override {
    const std::optional<PlotFormat> format = plotFormatOf(output_);
    if (!format) return session.fail(output_, "the picture's name ends in .png or .svg");
    PlotRequest request;
    if (!size_.empty()) {
      int w = 0, h = 0;
      char x = 0;
      std::istringstream in(size_);
      if (!(in >> w >> x >> h) || (x != 'x' && x != 'X') || !in.eof() || w < 200 || h < 120 ||
          w > 8000 || h > 8000) {
        return session.fail("--size", "'" + size_ + "' is no size: WxH, 200x120 to 8000x8000");
      }
      request.width = w;
      request.height = h;
    }
    if (auto problem = checkReplaceable(output_, overwrite())) {
      return session.fail(output_, *problem);
    }
    auto disk = openToneDisk(session, image_, DiskUse::Read);
    if (!disk) return kFailed;
    std::optional<int> slot = usedToneSlot(session, *disk, tone_);
    if (!slot) return kFailed;
    std::optional<ToneWithSamples> tone = readToneWithSamples(session, *disk, *slot);
    if (!tone) return kFailed;
    const ToneSound sound = toneSoundOf(tone->record);
    request.samples = *tone->samples;
    request.start = sound.start;
    request.end = sound.end;
    request.loop = sound.loop;
    request.loops = sound.loops();
    const Volume& volume = disk->volume();
    request.title = slotText(volume, *slot) + "  \xC2\xB7  " + std::to_string(sound.rate / 1000) +
                    " kHz  \xC2\xB7  " + loopWords(tone->record.loopMode) + "  \xC2\xB7  OrigTone " +
                    (sound.origTone <= kHighestKey ? noteName(sound.origTone)
                                                   : std::to_string(sound.origTone)) +
                    "  \xC2\xB7  " + printable(image_);
    if (auto problem = plotTone(request, *format, output_, session.fileOps())) {
      return session.fail(output_, *problem);
    }
    session.out() << printable(output_) << ": " << slotText(volume, *slot) << ", start "
                  << sound.start << ", loop " << sound.loop << ", end " << sound.end << '\n';
    return kSucceeded;
  }

 private:
  std::string tone_;
  std::string output_;
  std::string size_;
};

}  // namespace

std::unique_ptr<Command> makePlotCommand() { return std::make_unique<PlotCommand>(); }

}  // namespace tonarc::cli

// tonarc convert: a disk image from one file format into the other, raw
// sectors and HFE.

#include <span>
#include <variant>
#include <vector>

#include "cli/command.h"
#include "cli/output_file.h"
#include "media/journal_name.h"
#include "media/safe_file.h"
#include "volume/open_volume.h"

namespace tonarc::cli {

namespace {

constexpr std::string_view kUsage = R"(
tonarc convert IN OUT [--force] [--ignore-bad-sectors]

Writes the 1440 sectors of the disk image IN (raw or HFE, told by its
content) into a new image file OUT, whose format its name chooses: an HFE
image for a name ending in .hfe, a raw image of 737,280 bytes for any other.
A sector an HFE image lacks or holds damaged fails the conversion unless
--ignore-bad-sectors, which writes zeros for it and says so. OUT is replaced
only with --force; IN is never changed.

  tonarc convert DSKA0001.hfe strings.sdk
  tonarc convert strings.sdk /media/usb/DSKA0002.hfe
)";

class ConvertCommand final : public Command {
 public:
  CLI::App* define(CLI::App& program) override {
    CLI::App* command =
        addCommand(program, "convert", "convert an image between raw and HFE", kUsage);
    command->add_option("IN", in_, "the image file to read")->required();
    command->add_option("OUT", out_, "the image file to write")->required();
    takeForce(*command, "replace an existing OUT");
    takeIgnoreBadSectors(*command);
    return command;
  }

  int run(Session& session) override {
    if (auto problem = journalNameProblem(out_)) return session.fail(out_, *problem);
    if (auto problem = checkReplaceable(out_, overwrite())) return session.fail(out_, *problem);
    auto image = session.openOrFail(in_, Access::Read);
    if (!image) return kFailed;
    if (image->isFloppy()) {
      return session.fail(in_, "not an image file (read makes an image of a floppy)");
    }
    if (image->volume().source().isFile(out_)) {
      return session.fail(out_, "OUT is the image being read");
    }
    std::vector<uint8_t> raw(kDiskBytes);
    for (int first = 0; first < kDiskSectors; first += kSectorsPerTrack) {
      auto track = std::span(raw).subspan(static_cast<size_t>(first) * kSectorBytes);
      SectorOutcome read = image->volume().readSectors(kSectorsPerTrack, first, track);
      if (read == SectorOutcome::BadSectorIgnored) {
        // Only the bad sectors go as zeros, not the whole track.
        for (int s = first; s < first + kSectorsPerTrack; ++s) {
          auto sector = track.subspan(static_cast<size_t>(s - first) * kSectorBytes, kSectorBytes);
          SectorOutcome one = image->volume().readSectors(1, s, sector);
          if (auto problem = image->readProblem(one)) return session.fail(in_, *problem);
        }
      } else if (auto problem = image->readProblem(read)) {
        return session.fail(in_, *problem);
      }
    }
    // A raw image is written from the sectors as read, not from a copy.
    const ImageFormat format = imageFormatFor(out_);
    std::variant<std::vector<uint8_t>, std::string> encoded;
    if (format != ImageFormat::Raw) encoded = imageFileBytes(format, raw);
    if (auto* error = std::get_if<std::string>(&encoded)) return session.fail(out_, *error);
    const std::span<const uint8_t> bytes =
        format == ImageFormat::Raw ? std::span<const uint8_t>(raw)
                                   : std::span<const uint8_t>(std::get<std::vector<uint8_t>>(encoded));
    if (auto error = writeOutputFile(out_, bytes, overwrite())) {
      return session.fail(out_, *error);
    }
    session.note(out_, "written");
    return kSucceeded;
  }

 private:
  std::string in_;
  std::string out_;
};

}  // namespace

std::unique_ptr<Command> makeConvertCommand() { return std::make_unique<ConvertCommand>(); }

}  // namespace tonarc::cli
